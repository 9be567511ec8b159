// Not built yet: online scores replaces these.
#include "game/my_game.h"

// Each of these does nothing and returns 0, so no report is sent and no reply is handled.
int c_MyGame::p_SendScores(int) { return 0; }
int c_MyGame::p_GetURL(String, String, int) { return 0; }
int c_MyGame::p_ManageOnline(String) { return 0; }
int c_MyGame::p_OnHttpRequestComplete(c_HttpRequest *) { return 0; }
#include "game/online.h"
// Both return an empty string, which callers read as online scores being off.
String bb_game_ScoreKeyword() { return String(); }
String bb_game_ScoreServer() { return String(); }
