// Scheduling of the main loop against a scripted clock: no real sleeping.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/app/main_loop.h"

namespace {

class ScriptedHost : public LoopHost {
public:
    double now = 100.0;
    double period = 1.0 / 60;
    double next = 0;
    int rate = 60;
    bool suspended = false;
    double frameCost = 0;   // time a render takes
    double updateCost = 0;  // time an update takes
    int updates = 0, renders = 0;
    std::vector<double> sleeps;
    std::function<void(ScriptedHost &)> onUpdate;

    double GetTime() override { return now; }
    void Sleep(double seconds) override {
        sleeps.push_back(seconds);
        now += static_cast<long long>(seconds * 1000.0) / 1000.0;  // whole milliseconds, truncated
    }
    void RenderAndPresent() override {
        ++renders;
        now += frameCost;
    }
    void UpdateEvents() override {}
    bool Suspended() override { return suspended; }
    int UpdateRate() override { return rate; }
    void UpdateGame() override {
        ++updates;
        now += updateCost;
        if (onUpdate) onUpdate(*this);
    }
    double UpdatePeriod() override { return period; }
    double &NextUpdate() override { return next; }
};

TEST(MainLoop, RateZeroRunsOneUpdatePerFrameWithoutSleeping) {
    ScriptedHost host;
    host.rate = 0;
    host.frameCost = 0.001;
    for (int i = 0; i < 10; ++i) RunLoopPass(host);
    EXPECT_EQ(host.renders, 10);
    EXPECT_EQ(host.updates, 10);
    EXPECT_TRUE(host.sleeps.empty());
}

TEST(MainLoop, SteadyFramesRunOneUpdateEachAndSleepTheRest) {
    ScriptedHost host;
    host.frameCost = 0.004;
    RunLoopPass(host);  // first pass: schedule starts now, one update
    EXPECT_EQ(host.updates, 1);
    for (int i = 0; i < 59; ++i) RunLoopPass(host);
    EXPECT_EQ(host.renders, 60);
    EXPECT_EQ(host.updates, 60);
    ASSERT_FALSE(host.sleeps.empty());
    for (double s : host.sleeps) EXPECT_LT(s, host.period);
}

TEST(MainLoop, SlowFrameRunsFourUpdatesThenDropsTheBacklog) {
    ScriptedHost host;
    RunLoopPass(host);
    ASSERT_EQ(host.updates, 1);
    host.frameCost = 0.5;  // a frame of 30 update periods
    RunLoopPass(host);
    EXPECT_EQ(host.updates, 5);
    EXPECT_EQ(host.next, 0);  // schedule dropped
    std::size_t sleepsBefore = host.sleeps.size();
    host.frameCost = 0.001;
    RunLoopPass(host);  // rendered at once, without a sleep; a new schedule starts
    EXPECT_EQ(host.sleeps.size(), sleepsBefore);
    EXPECT_EQ(host.updates, 6);
    EXPECT_GT(host.next, host.now);
}

TEST(MainLoop, ALateFrameCatchesUpWithoutDroppingTheSchedule) {
    ScriptedHost host;
    RunLoopPass(host);
    host.frameCost = 2.5 * host.period;
    RunLoopPass(host);
    EXPECT_EQ(host.updates, 3);  // 1 + the two that fell due during the frame
    EXPECT_NE(host.next, 0);
}

TEST(MainLoop, RateChangeInsideAnUpdateEndsThePass) {
    ScriptedHost host;
    RunLoopPass(host);
    host.frameCost = 0.5;
    host.onUpdate = [](ScriptedHost &h) {
        if (h.updates == 3) {  // as SetUpdateRate does
            h.period = 1.0 / 30;
            h.next = 0;
        }
    };
    RunLoopPass(host);
    EXPECT_EQ(host.updates, 3);
    EXPECT_EQ(host.next, 0);
    host.onUpdate = nullptr;
    host.frameCost = 0;
    RunLoopPass(host);  // the next pass starts the new schedule
    EXPECT_EQ(host.updates, 4);
    EXPECT_NEAR(host.next - host.now, 1.0 / 30, 1e-9);
}

TEST(MainLoop, SuspendedRendersButDoesNotUpdate) {
    ScriptedHost host;
    host.suspended = true;
    for (int i = 0; i < 5; ++i) RunLoopPass(host);
    EXPECT_EQ(host.renders, 5);
    EXPECT_EQ(host.updates, 0);
}

}  // namespace
