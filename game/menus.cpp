// Not built yet: the title menus replaces these.
#include "game/my_game.h"

int c_MyGame::p_MainMenu() { return 0; }
int c_MyGame::p_Menu_A() { return 0; }
int c_MyGame::p_Menu_A_Plus() { return 0; }
int c_MyGame::p_Menu_Basic(Array<String>) { return -1; }
int c_MyGame::p_TBut(float, float, String, int, int) { return 0; }
