// Program start-up hooks. bbInit gives every global of the framework and the
// game its initial value; bbMain creates the application object. Both are
// provided by the program that links the engine.
#pragma once

int bb_std_main(int argc, const char *argv[]);
int bbInit();
int bbMain();
