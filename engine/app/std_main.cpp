#include <GLFW/glfw3.h>

#include <clocale>
#include <cstdlib>

#include "engine/app/app.h"
#include "engine/app/glfwgame.h"
#include "engine/app/std_main.h"

namespace {
int g_argc = 0;
const char **g_argv = nullptr;
}  // namespace

int bb_std_main(int argc, const char *argv[]) {
    // Kept for completeness; the program takes no command-line arguments.
    g_argc = argc;
    g_argv = argv;
    bbInstallSignalHandlers();
    if (!std::setlocale(LC_CTYPE, "en_US.UTF-8")) std::setlocale(LC_CTYPE, "");
    bb_app_Init();
    bbInit();
    bbMain();
    return 0;
}

int BBVantorGame::Main(int argc, const char *argv[]) {
    glfwSetErrorCallback(onGlfwError);
    if (!glfwInit()) bbFatal("glfwInit failed", bbFatalEnd::ExitMinusOne);
    auto *game = new BBVantorGame();
    try {
        bb_std_main(argc, argv);
    } catch (ThrowableObject *exception) {
        glfwTerminate();
        game->Die(exception);
    } catch (ThrowableObject &exception) {
        glfwTerminate();
        game->Die(&exception);
    }
    if (game->Delegate()) game->Run();
    glfwTerminate();
    return 0;
}
