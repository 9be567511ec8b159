/*
 * A minimal application object: creation sets 60 updates per second, the resume, update and render
 * callbacks do nothing, bbInit sets up graphics and framework state, and bbMain creates the one
 * instance.
 */
#include "game/my_game.h"

#include "engine/app/std_main.h"
#include "engine/graphics/graphics.h"
#include "framework/state.h"

c_MyGame *c_MyGame::m_new() {
    c_App::m_new();
    return this;
}

int c_MyGame::p_OnCreate() {
    bb_app_SetUpdateRate(60);
    return 0;
}

int c_MyGame::p_OnResume() { return 0; }
int c_MyGame::p_OnUpdate() { return 0; }
int c_MyGame::p_OnRender() { return 0; }

int bbInit() {
    bb_graphics_Init();
    bb_uzar_InitState();
    return 0;
}

c_MyGame *bb_game_App = nullptr;

int bbMain() {
    bb_game_App = (new c_MyGame)->m_new();
    return 0;
}
