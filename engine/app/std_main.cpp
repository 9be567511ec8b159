/*
 * Runs the desktop start-up. bbStartWindowing sets up GLFW before any game object exists,
 * bbStartProgram runs bb_std_main and hands any escaping throwable to the game's Die, and Main
 * runs the game only when that start-up left it a delegate.
 */
#include "engine/app/std_main.h"

#include <GLFW/glfw3.h>

#include <clocale>
#include <cstdlib>

#include "engine/app/app.h"
#include "engine/app/glfwgame.h"

namespace {
int g_argc = 0;
const char **g_argv = nullptr;
}  // namespace

int bb_std_main(int argc, const char *argv[]) {
    // Kept for completeness; the program takes no command-line arguments.
    g_argc = argc;
    g_argv = argv;
    bbInstallSignalHandlers();
    // If en_US.UTF-8 is unavailable, character classification falls back to the locale the
    // environment names.
    if (!std::setlocale(LC_CTYPE, "en_US.UTF-8")) std::setlocale(LC_CTYPE, "");
    bb_app_Init();
    bbInit();
    bbMain();
    return 0;
}

void bbStartWindowing() {
    glfwSetErrorCallback(onGlfwError);
    if (!glfwInit()) bbFatal("glfwInit failed", bbFatalEnd::ExitMinusOne);
}

bool bbStartProgram(BBGlfwGame *game, int argc, const char *argv[]) {
    try {
        bb_std_main(argc, argv);
    } catch (ThrowableObject *exception) {
        glfwTerminate();
        game->Die(exception);
    } catch (ThrowableObject &exception) {
        glfwTerminate();
        game->Die(&exception);
    }
    return game->Delegate() != nullptr;
}

// The browser's entry is engine/app/web_main.cpp: the page drives its loop.
#ifndef __EMSCRIPTEN__
int BBVantorGame::Main(int argc, const char *argv[]) {
    bbStartWindowing();
    auto *game = new BBVantorGame();
    if (bbStartProgram(game, argc, argv)) game->Run();
    glfwTerminate();
    return 0;
}
#endif
