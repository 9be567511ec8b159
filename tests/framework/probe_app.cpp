// A small application on the real engine whose update is the framework's
// per-update input work and whose render is the replay, for tests that press
// the function keys from outside. It reports its process id once created, then a
// "state" line whenever the window size, the full-screen flag or the right
// arrow's held state changes.
#include <unistd.h>

#include "engine/app/app.h"
#include "engine/app/glfwgame.h"
#include "engine/app/std_main.h"
#include "engine/input/input.h"
#include "framework/uzar.h"

namespace {

class ProbeApp : public c_App {
public:
    int p_OnCreate() override {
        bb_app_SetUpdateRate(60);
        bbPrint("created " + String(static_cast<int>(getpid())));
        return 0;
    }
    int p_OnUpdate() override {
        bb_uzar_Sprtup = 0;
        bb_uzar_ResetDraw();
        bb_uzar_UpdateWorld();
        String state = "state " + String(bb_app_DeviceWidth()) + " " + String(bb_app_DeviceHeight()) + " " +
                       String(bb_uzar_UZAR_Fullscreen) + " " + String(bb_input_KeyDown(39) ? 1 : 0);
        if (!(state == last_)) {
            bbPrint(state);
            last_ = state;
        }
        bb_uzar_Buffer();
        return 0;
    }
    int p_OnRender() override {
        bb_uzar_RenderWorld();
        return 0;
    }

private:
    String last_;
};

}  // namespace

int bbInit() {
    bb_uzar_InitState();
    return 0;
}

int bbMain() {
    (new ProbeApp)->m_new();
    return 0;
}

int main(int argc, const char *argv[]) {
    BBVantorGame::Main(argc, argv);
    return 0;
}
