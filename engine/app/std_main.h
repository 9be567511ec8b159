// Program start-up hooks. bbInit gives every global of the framework and the
// game its initial value; bbMain creates the application object. Both are
// provided by the program that links the engine.
#pragma once

class BBGlfwGame;

int bb_std_main(int argc, const char *argv[]);
int bbInit();
int bbMain();

// The start-up every game object goes through, on the desktop and in the
// browser alike: the windowing library first (before the game object, which
// asks it about the desktop), then bb_std_main for that game object. A
// throwable that escapes the start-up ends the program through the game.
// Returns whether the program made its application (the game has a
// delegate), that is, whether there is anything to run.
void bbStartWindowing();
bool bbStartProgram(BBGlfwGame *game, int argc, const char *argv[]);
