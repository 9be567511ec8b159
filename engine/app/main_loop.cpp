#include "engine/app/main_loop.h"

void RunLoopPass(LoopHost &host) {
    host.RenderAndPresent();
    if (host.NextUpdate() != 0) {
        double delay = host.NextUpdate() - host.GetTime();
        if (delay > 0) host.Sleep(delay);
    }
    host.UpdateEvents();
    if (host.Suspended()) return;
    if (host.UpdateRate() == 0) {
        host.UpdateGame();
        return;
    }
    if (host.NextUpdate() == 0) host.NextUpdate() = host.GetTime();
    for (int i = 0; i < 4; ++i) {
        host.UpdateGame();
        if (host.NextUpdate() == 0) return;  // the update restarted the schedule
        host.NextUpdate() += host.UpdatePeriod();
        if (host.NextUpdate() > host.GetTime()) return;
    }
    // Four updates behind and still late: drop the backlog and start afresh.
    host.NextUpdate() = 0;
}
