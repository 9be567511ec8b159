// Program entry in a browser page. The page has already loaded the data
// folder and the stored profile before main runs (web/pre.js); main goes
// through the desktop's start-up (engine/app/std_main.cpp) with the
// browser's game object and hands its loop to the page.
#include "engine/app/std_main.h"
#include "engine/app/web_game.h"

int BBVantorGame::Main(int argc, const char *argv[]) {
    bbStartWindowing();
    auto *game = new BBWebGame();
    if (bbStartProgram(game, argc, argv)) game->RunInPage();
    return 0;
}
