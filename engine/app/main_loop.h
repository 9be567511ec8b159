// One pass of the fixed-rate main loop, written against a small host
// interface so that its scheduling can be driven by a scripted clock.
#pragma once

class LoopHost {
public:
    virtual ~LoopHost() = default;
    virtual double GetTime() = 0;
    virtual void Sleep(double seconds) = 0;
    virtual void RenderAndPresent() = 0;
    virtual void UpdateEvents() = 0;
    virtual bool Suspended() = 0;
    virtual int UpdateRate() = 0;
    virtual void UpdateGame() = 0;
    // Seconds between updates and the time the next one is due (0: none
    // scheduled). An update may set the rate, which zeroes NextUpdate.
    virtual double UpdatePeriod() = 0;
    virtual double &NextUpdate() = 0;
};

// Renders one frame, sleeps until the next update is due, pumps events and
// runs the due updates: at most four, after which the backlog is dropped.
void RunLoopPass(LoopHost &host);
