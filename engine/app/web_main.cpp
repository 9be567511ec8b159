// Program entry in a browser page. The page has already loaded the data
// folder and the stored profile before main runs (web/pre.js); main sets the
// game up and hands its loop to the page.
#include <GLFW/glfw3.h>

#include <clocale>

#include "engine/app/app.h"
#include "engine/app/std_main.h"
#include "engine/app/web_game.h"

int bb_std_main(int, const char *[]) {
    bbInstallSignalHandlers();
    if (!std::setlocale(LC_CTYPE, "C.UTF-8")) std::setlocale(LC_CTYPE, "");
    bb_app_Init();
    bbInit();
    bbMain();
    return 0;
}

int BBVantorGame::Main(int argc, const char *argv[]) {
    glfwSetErrorCallback(onGlfwError);
    if (!glfwInit()) bbFatal("glfwInit failed", bbFatalEnd::ExitMinusOne);
    auto *game = new BBWebGame();
    bb_std_main(argc, argv);
    if (game->Delegate()) game->RunInPage();
    return 0;
}
