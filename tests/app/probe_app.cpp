// A minimal application on the real engine that reports its lifecycle on
// standard output, for tests that watch the main loop from outside.
#include "engine/app/app.h"
#include "engine/app/glfwgame.h"
#include "engine/app/std_main.h"

namespace {

class ProbeApp : public c_App {
public:
    int p_OnCreate() override {
        bb_app_SetUpdateRate(60);
        bbPrint("created");
        return 0;
    }
    int p_OnUpdate() override {
        bbPrint("update " + String(++updates_));
        return 0;
    }
    int p_OnResume() override {
        bbPrint("resumed");
        return 0;
    }

private:
    int updates_ = 0;
};

}  // namespace

int bbInit() { return 0; }

int bbMain() {
    (new ProbeApp)->m_new();
    return 0;
}

int main(int argc, const char *argv[]) {
    BBVantorGame::Main(argc, argv);
    return 0;
}
