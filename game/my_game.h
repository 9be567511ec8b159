// The game's application object. It keeps no game state of its own: the
// state lives in the framework's module globals. Its methods are spread over
// one file per screen or mechanism:
//   flow.cpp     start-up, staged loader and loading screen, update dispatch,
//                starting a game and returning to the menus
//   title_menus.cpp the title menus
//   level_setup.cpp level set-up
//   play.cpp     the play update: tower, hopper, clock, level completion
//   enemies.cpp  enemies and bonus items (free functions used by play.cpp)
//   online_client.cpp online score reports and replies
#pragma once

#include "engine/app/app.h"
#include "engine/net/http.h"

class c_MyGame : public c_App, public c_IOnHttpRequestComplete {
public:
    c_MyGame *m_new();
    int p_OnCreate() override;
    int p_OnResume() override;
    int p_OnUpdate() override;
    int p_OnRender() override;
    int p_OnHttpRequestComplete(c_HttpRequest *request) override;

    // Flow (flow.cpp).
    int p_LoadScreen();
    int p_GotoGame();
    int p_GotoMenu();

    // Levels and play (level_setup.cpp, play.cpp, enemies.cpp).
    int p_GetLev();
    int p_Game();

    // Title menus (title_menus.cpp).
    int p_MainMenu();
    int p_Menu_A();
    int p_Menu_A_Plus();
    int p_Menu_Basic(Array<String> entries);
    int p_TBut(float x, float y, String text, int state, int height);

    // Online scores (online_client.cpp).
    int p_SendScores(int mode);
    int p_GetURL(String prefix, String text, int escape);
    int p_ManageOnline(String reply);

    // The score request in flight; owned here and freed once it is idle.
    c_HttpRequest *m__webRequest = nullptr;
};

// The one application object, once bbMain has run.
extern c_MyGame *bb_game_App;
