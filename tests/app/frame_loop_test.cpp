// The once-per-frame loop of the browser host against a scripted clock: the
// clock advances between frames as a display of some refresh rate would.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

#include "engine/app/frame_loop.h"

namespace {

class FrameHost : public LoopHost {
public:
    double now = 50.0;
    double period = 1.0 / 60;
    double next = 0;
    int rate = 60;
    bool suspended = false;
    int updates = 0, renders = 0, events = 0;
    std::vector<double> updateTimes;  // the clock at each update
    std::vector<int> updatesAtRender;  // updates run before each render
    std::function<void(FrameHost &)> onUpdate;

    double GetTime() override { return now; }
    void Sleep(double) override { ADD_FAILURE() << "a frame host never sleeps"; }
    void RenderAndPresent() override {
        ++renders;
        updatesAtRender.push_back(updates);
    }
    void UpdateEvents() override { ++events; }
    bool Suspended() override { return suspended; }
    int UpdateRate() override { return rate; }
    void UpdateGame() override {
        ++updates;
        updateTimes.push_back(now);
        if (onUpdate) onUpdate(*this);
    }
    double UpdatePeriod() override { return period; }
    double &NextUpdate() override { return next; }
};

struct DisplayCase {
    double hertz;
    int frames;
};

class FrameLoopDisplays : public ::testing::TestWithParam<DisplayCase> {};

// Over two seconds of frames the game gets its 120 updates whatever the
// display's rate, each one only once its time has come, and a frame that
// falls between two due times runs none.
TEST_P(FrameLoopDisplays, RunsOnlyTheUpdatesThatAreDue) {
    const DisplayCase c = GetParam();
    FrameHost host;
    const double start = host.now;
    for (int i = 0; i < c.frames; ++i) {
        RunFramePass(host);
        host.now = start + (i + 1) / c.hertz;
    }
    EXPECT_EQ(host.renders, c.frames);
    EXPECT_EQ(host.events, c.frames);
    // The first update is due at once; the k-th at start + k / 60.
    const double elapsed = (c.frames - 1) / c.hertz;
    const int due = static_cast<int>(std::floor(elapsed * 60 + 1e-9)) + 1;
    EXPECT_EQ(host.updates, due);
    for (std::size_t k = 0; k < host.updateTimes.size(); ++k)
        EXPECT_GE(host.updateTimes[k] + 1e-9, start + static_cast<double>(k) / 60) << "update " << k << " ran early";
    // Never more than the updates that fell due since the last frame.
    int most = 0;
    for (std::size_t i = 1; i < host.updatesAtRender.size(); ++i)
        most = std::max(most, host.updatesAtRender[i] - host.updatesAtRender[i - 1]);
    EXPECT_LE(most, static_cast<int>(std::ceil(60 / c.hertz)));
}

INSTANTIATE_TEST_SUITE_P(Rates, FrameLoopDisplays,
                         ::testing::Values(DisplayCase{60, 121}, DisplayCase{144, 289}, DisplayCase{30, 61},
                                           DisplayCase{75, 151}, DisplayCase{59.94, 120}));

TEST(FrameLoop, ALongStallRunsFourUpdatesThenDropsTheBacklog) {
    FrameHost host;
    RunFramePass(host);
    ASSERT_EQ(host.updates, 1);
    host.now += 0.5;  // the tab was busy for 30 update periods
    RunFramePass(host);
    EXPECT_EQ(host.updates, 5);
    EXPECT_EQ(host.next, 0);
    host.now += 0.001;
    RunFramePass(host);  // a new schedule starts at once
    EXPECT_EQ(host.updates, 6);
    EXPECT_NEAR(host.next - host.now, host.period, 1e-9);
}

TEST(FrameLoop, SuspendedRendersButDoesNotUpdate) {
    FrameHost host;
    host.suspended = true;
    for (int i = 0; i < 5; ++i) {
        RunFramePass(host);
        host.now += 0.1;
    }
    EXPECT_EQ(host.renders, 5);
    EXPECT_EQ(host.updates, 0);
}

TEST(FrameLoop, RateZeroRunsOneUpdatePerFrame) {
    FrameHost host;
    host.rate = 0;
    for (int i = 0; i < 7; ++i) RunFramePass(host);
    EXPECT_EQ(host.updates, 7);
    EXPECT_EQ(host.renders, 7);
}

TEST(FrameLoop, ARateChangeInsideAnUpdateEndsTheFramesUpdates) {
    FrameHost host;
    RunFramePass(host);
    host.now += 3.5 * host.period;  // three updates due
    host.onUpdate = [](FrameHost &h) {
        if (h.updates == 2) {  // as SetUpdateRate does
            h.period = 1.0 / 30;
            h.next = 0;
        }
    };
    RunFramePass(host);
    EXPECT_EQ(host.updates, 2);
    EXPECT_EQ(host.next, 0);
    host.onUpdate = nullptr;
    RunFramePass(host);  // the next frame starts the new schedule
    EXPECT_EQ(host.updates, 3);
    EXPECT_NEAR(host.next - host.now, 1.0 / 30, 1e-9);
}

}  // namespace
