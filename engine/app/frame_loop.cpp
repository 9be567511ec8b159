/*
 * Drives one displayed frame through a LoopHost: events, then the due fixed-rate updates, then a
 * render.
 */
#include "engine/app/frame_loop.h"

void RunFramePass(LoopHost &host) {
    host.UpdateEvents();
    if (!host.Suspended()) {
        if (host.UpdateRate() == 0) {
            host.UpdateGame();
        } else {
            // A zero NextUpdate marks no schedule, so the first update is due now.
            if (host.NextUpdate() == 0) host.NextUpdate() = host.GetTime();
            int ran = 0;
            // At 60 Hz and 0.05 s behind, four updates run and the next then falls due after now,
            // so nothing is dropped.
            while (host.NextUpdate() != 0 && host.NextUpdate() <= host.GetTime()) {
                if (ran == 4) {
                    // Four updates behind and still late: start afresh.
                    host.NextUpdate() = 0;
                    break;
                }
                host.UpdateGame();
                ++ran;
                if (host.NextUpdate() == 0) break;  // the update restarted the schedule
                host.NextUpdate() += host.UpdatePeriod();
            }
        }
    }
    host.RenderAndPresent();
}
