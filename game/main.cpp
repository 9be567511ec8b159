#include "engine/app/glfwgame.h"

int main(int argc, const char *argv[]) {
    BBVantorGame::Main(argc, argv);
    return 0;
}
