// The game's application object.
#pragma once

#include "engine/app/app.h"

class c_MyGame : public c_App {
public:
    c_MyGame *m_new();
    int p_OnCreate() override;
    int p_OnResume() override;
    int p_OnUpdate() override;
    int p_OnRender() override;
};
