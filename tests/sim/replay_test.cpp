// Recorded games played back: whole games played through the real update
// path (bot at the arrows, pauses with the pause menu's toy and sounds, a
// quit, a screen that changes shape) are recorded, then judged by the
// verifier, which must reach exactly the score, events, end and level the
// real game reached. Replays that were edited, cut, padded or inflated are
// refused or found not to reproduce.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "framework/uzar.h"
#include "game/replay_format.h"
#include "game/replay_play.h"
#include "game/replay_recorder.h"
#include "game/tower.h"
#include "tools/sim/bot.h"
#include "tools/sim/host.h"
#include "tools/sim/verify.h"

namespace {

using plimsim::VerdictKind;
using replay::Replay;

constexpr int kEscape = 27;
constexpr int kButton = 90;  // Z
constexpr int kUpKey = 38;

// A value of -1 means "never", since the update counter starts at 0 and only counts up.
struct Script {
    int difficulty = 1;
    int seed = 1;
    int pauseAt = -1, pauseFor = 0;      // a pause, held arrows moving the menu
    int squeezeAt = -1, squeezeFor = 0;  // the window turned 16:9 for a while
    int quitAt = -1;                     // quit from the pause menu
    // Reaching the cap quits through the pause menu, so such a game ends by quitting, not
    // naturally.
    int cap = 9000;                      // updates of play before quitting anyway
};

struct Played {
    std::vector<std::uint8_t> bytes;
    replay::Final real;
    long long updates = 0;
};

// Plays one scripted game through the host with the bot at the arrows and returns the recorded
// bytes with the final state the real game reached.
Played PlayRecorded(const Script &s) {
    Played out;
    plimsim::Host host(std::string(PLIM_BUILD_DIR) + "/data", s.seed);
    host.Start();
    host.FinishLoading();
    plimsim::Bot bot(false);
    int held = 0;
    // Key events are sent only when the held key changes, so holding the same key over many
    // updates sends one key-down.
    auto hold = [&](int key) {
        if (key == held) return;
        if (held) host.KeyUp(held);
        if (key) host.KeyDown(key);
        held = key;
    };
    // A tap releases any held key, then presses and releases across two updates, so the game sees
    // the press and the release on separate updates.
    auto tap = [&](int key) {
        hold(0);
        host.KeyDown(key);
        host.Update();
        host.KeyUp(key);
        host.Update();
    };
    auto quit = [&] {
        tap(kEscape);
        tap(kUpKey);
        tap(kButton);
    };
    host.ChooseDifficulty(s.difficulty);
    host.Update();
    EXPECT_EQ(bb_uzar_UZAR_GameMode, kModePlaying);
    long long n = 0;
    const int fullHeight = bb_uzar_jscrh;
    // The 200,000-update guard stops the loop even if the game never leaves play.
    while (bb_uzar_UZAR_GameMode == kModePlaying && n < 200000) {
        if (n == s.pauseAt) {
            tap(kEscape);
            for (int i = 0; i < s.pauseFor; ++i) {
                // During the pause the held key alternates every 20 updates between kUpKey and key
                // code 40, so the menu moves while no play update runs.
                hold(i % 40 < 20 ? kUpKey : 40);
                host.Update();
            }
            tap(kEscape);
        }
        // What the renderer does when the window changes shape.
        if (n == s.squeezeAt) bb_uzar_jscrh = 450;
        if (n == s.squeezeAt + s.squeezeFor) bb_uzar_jscrh = fullHeight;
        // Quitting is skipped once the game has ended by itself, so a natural end is never turned
        // into a quit.
        if ((n == s.quitAt || n == s.cap) && bb_uzar_UZAR_EndofGame == 0) quit();
        if (bb_uzar_UZAR_EndofGame == 0) hold(bot.Choose());
        else hold(0);
        // Checked before the update, since the quit taps just above may already have left play.
        if (bb_uzar_UZAR_GameMode != kModePlaying) break;
        host.Update();
        ++n;
    }
    // The final state is read before the menus run, so it is the real game's end as the verifier
    // must reproduce it.
    out.real = replay::ReadFinal();
    out.updates = n;
    // Back to the menus, where the game is recorded.
    for (int i = 0; i < 10 && bb_uzar_UZAR_GameMode != kModeMenus; ++i) host.Update();
    out.bytes = replay::LastRecorded();
    return out;
}

// The cap defaults to the most updates a replay may hold; the hours-long test passes a smaller
// one.
plimsim::Verdict Judge(const std::vector<std::uint8_t> &bytes, std::uint32_t cap = replay::kMaxUpdates) {
    return plimsim::Verify(bytes, cap);
}

TEST(Replay, RecordedGamesReproduceExactly) {
    // Each row is difficulty, seed, pause at and for, squeeze at and for, quit at, cap; for
    // example the fourth pauses 90 updates at 400, squeezes from 900 for 600 updates and quits at
    // 1500.
    const Script scripts[] = {
        {1, 11, -1, 0, -1, 0, -1, 9000},
        {2, 2026, 300, 240, -1, 0, -1, 9000},
        {3, 77, -1, 0, 200, 1500, -1, 9000},
        {2, 5, 400, 90, 900, 600, 1500, 9000},
        {3, 123456, 150, 30, -1, 0, -1, 9000},
        {1, -99, -1, 0, -1, 0, 20, 9000},
    };
    int quits = 0, natural = 0;
    for (const Script &s : scripts) {
        SCOPED_TRACE("difficulty " + std::to_string(s.difficulty) + " seed " + std::to_string(s.seed));
        const Played played = PlayRecorded(s);
        ASSERT_FALSE(played.bytes.empty());
        const plimsim::Verdict v = Judge(played.bytes);
        EXPECT_EQ(v.kind, VerdictKind::Reproduces) << v.detail;
        EXPECT_EQ(v.final.score, played.real.score);
        EXPECT_EQ(v.final.events, played.real.events);
        EXPECT_EQ(v.final.endReason, played.real.endReason);
        EXPECT_EQ(v.final.levels, played.real.levels);
        EXPECT_EQ(v.replay.score, played.real.score);
        EXPECT_EQ(v.replay.difficulty, s.difficulty);
        EXPECT_GT(played.real.score, 0);
        (played.real.endReason == kEndQuit ? quits : natural) += 1;
        if (s.pauseAt >= 0) {
            std::size_t paused = 0;
            // Inputs marked as not run are updates spent paused, so there must be at least as many
            // as the script held the pause.
            for (const replay::Input &in : v.replay.inputs) paused += in.ran ? 0 : 1;
            EXPECT_GE(paused, static_cast<std::size_t>(s.pauseFor));
        }
        if (s.squeezeAt >= 0) {
            ASSERT_GE(v.replay.screens.size(), 2u);
            EXPECT_EQ(v.replay.screens[0].screen.height, 450);
        }
    }
    EXPECT_GT(quits, 0);
    EXPECT_GT(natural, 0);
}

// The first update from `from` on at which the recorded game started a hop.
std::size_t FirstHopAfter(const Replay &r, std::size_t from) {
    plimsim::Host host("/nonexistent", 0);
    host.Start();
    host.FinishLoading();
    replay::Playback playback(r);
    playback.Begin();
    while (playback.Step(false)) {
        // Played() counts the updates already stepped, so the input that led to this state is at
        // Played() - 1.
        if (playback.Played() > from && tower::Plr(plrHop) == 180) return playback.Played() - 1;
    }
    return r.inputs.size();
}

class Tampered : public ::testing::Test {
protected:
    // The game is recorded once for the whole suite, since every test here starts from the same
    // recording.
    static void SetUpTestSuite() {
        Script s;
        s.difficulty = 3;
        s.seed = 4242;
        s.pauseAt = 200;
        s.pauseFor = 60;
        game_ = new Played(PlayRecorded(s));
        // original_ already points at a Replay from its static initializer, so Decode has
        // somewhere to write.
        ASSERT_EQ(replay::Decode(game_->bytes, *original_), replay::ReadError::None);
    }
    static void TearDownTestSuite() {
        delete game_;
        game_ = nullptr;
    }
    static Played *game_;
    static std::unique_ptr<Replay> original_;
};
Played *Tampered::game_ = nullptr;
std::unique_ptr<Replay> Tampered::original_ = std::make_unique<Replay>();

TEST_F(Tampered, EditsWithAFreshChecksumDoNotReproduce) {
    struct Case {
        const char *what;
        void (*edit)(Replay &);
        VerdictKind expected;
    };
    const Case cases[] = {
        {"seed", [](Replay &r) { r.seed += 1; }, VerdictKind::DoesNotReproduce},
        {"score", [](Replay &r) { r.score += 10; }, VerdictKind::DoesNotReproduce},
        {"events", [](Replay &r) { r.events -= 1; }, VerdictKind::DoesNotReproduce},
        {"end reason", [](Replay &r) { r.endReason = r.endReason == 4 ? 0 : 4; }, VerdictKind::DoesNotReproduce},
        {"difficulty", [](Replay &r) { r.difficulty = 1; }, VerdictKind::DoesNotReproduce},
        {"rules digest", [](Replay &r) { r.rules ^= 1; }, VerdictKind::RulesUnknown},
        {"cut short", [](Replay &r) { r.inputs.resize(r.inputs.size() - 50); }, VerdictKind::DoesNotReproduce},
        {"updates after the end", [](Replay &r) { r.inputs.insert(r.inputs.end(), 30, replay::Input{}); },
         VerdictKind::DoesNotReproduce},
        {"a pause once the game is over", [](Replay &r) { r.inputs.back() = replay::Input{false, 0, false}; },
         VerdictKind::DoesNotReproduce},
        {"a quit while playing", [](Replay &r) { r.inputs[150] = replay::Input{true, 0, true}; },
         VerdictKind::DoesNotReproduce},
    };
    // Each edit is encoded again, so its checksum fits and the verifier has to play the game to
    // find the mismatch; only a changed rules digest is caught without playing.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Replay edited = *original_;
        c.edit(edited);
        const plimsim::Verdict v = Judge(replay::Encode(edited));
        EXPECT_EQ(v.kind, c.expected) << v.detail;
    }
    // One update's input changed: the update at which the hopper started a
    // hop now holds nothing, so the hop starts later.
    {
        // Searching from update 300 lands after the pause, which starts at 200 and lasts 60
        // updates.
        const std::size_t k = FirstHopAfter(*original_, 300);
        ASSERT_LT(k, original_->inputs.size());
        Replay edited = *original_;
        ASSERT_NE(edited.inputs[k].dirs, 0);
        edited.inputs[k].dirs = 0;
        const plimsim::Verdict v = Judge(replay::Encode(edited));
        EXPECT_EQ(v.kind, VerdictKind::DoesNotReproduce) << v.detail;
    }
    // The untouched file still reproduces.
    EXPECT_EQ(Judge(replay::Encode(*original_)).kind, VerdictKind::Reproduces);
}

TEST_F(Tampered, DamagedBytesAreRefusedUnplayed) {
    const std::vector<std::uint8_t> &good = game_->bytes;
    struct Case {
        const char *what;
        std::vector<std::uint8_t> bytes;
    };
    std::vector<Case> cases;
    cases.push_back({"empty", {}});
    cases.push_back({"magic only", std::vector<std::uint8_t>(good.begin(), good.begin() + 8)});
    cases.push_back({"cut in the stream", std::vector<std::uint8_t>(good.begin(), good.end() - 7)});
    cases.push_back({"cut in the header", std::vector<std::uint8_t>(good.begin(), good.begin() + 40)});
    std::vector<std::uint8_t> flipped = good;
    // The checksum is left unchanged, so any flipped byte must be caught without playing any
    // update.
    flipped[19] ^= 0x01;  // the seed, checksum left as it was
    cases.push_back({"seed edited, old checksum", flipped});
    std::vector<std::uint8_t> score = good;
    score[57] ^= 0x40;
    cases.push_back({"score edited, old checksum", score});
    // 3 << 20 is 3,145,728 bytes of one repeated value.
    std::vector<std::uint8_t> huge(3u << 20, 0x41);
    cases.push_back({"enormous", huge});
    std::vector<std::uint8_t> text = {'O', 'n', 'l', 'i', 'n', 'e', 'S', 'c', 'o', 'r', 'e', 's'};
    cases.push_back({"not a replay", text});
    std::vector<std::uint8_t> version = good;
    version[8] = 9;
    cases.push_back({"future format", version});
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const plimsim::Verdict v = Judge(c.bytes);
        EXPECT_EQ(v.kind, VerdictKind::Damaged) << v.detail;
        // Damaged files are refused before play, so no update is ever run for them.
        EXPECT_EQ(v.updatesPlayed, 0u);
    }
}

// A stream whose runs add up to more updates than a replay may hold: every
// long run claims the most a varint can say.
std::vector<std::uint8_t> Inflated(std::uint32_t promised, int runs) {
    Replay r;
    r.rules = replay::RulesDigest();
    r.playerId = std::string(17, '1');
    r.name = "Inflated     ";
    r.inputs.assign(1, replay::Input{});
    std::vector<std::uint8_t> bytes = replay::Encode(r);
    // Keeps only the header of a valid encoding and replaces its input stream with the long runs.
    bytes.resize(replay::kHeaderBytes);
    for (int i = 0; i < runs; ++i) {
        for (std::uint8_t b : {0x80, 0xFF, 0xFF, 0xFF, 0x7F}) bytes.push_back(b);
    }
    const std::uint32_t stream = static_cast<std::uint32_t>(bytes.size() - replay::kHeaderBytes);
    for (int i = 0; i < 4; ++i) {
        // The promised count and the new stream length are written into the header four bytes
        // each, low byte first.
        bytes[53 + i] = static_cast<std::uint8_t>(promised >> (8 * i));
        bytes[74 + i] = static_cast<std::uint8_t>(stream >> (8 * i));
    }
    // The checksum covers every byte before it and is appended, so the file is refused for its
    // runs rather than for a stale checksum.
    const std::uint32_t crc = replay::Crc32(bytes.data(), bytes.size());
    for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<std::uint8_t>(crc >> (8 * i)));
    return bytes;
}

TEST(ReplayLimits, RunLengthsPastTheCapAreRefused) {
    // Promises from 1 up to 0xFFFFFFFF all give Damaged, so the refusal does not hang on what the
    // header promises.
    for (std::uint32_t promised : {1u, 1000u, replay::kMaxUpdates, 0xFFFFFFFFu}) {
        SCOPED_TRACE(promised);
        const plimsim::Verdict v = Judge(Inflated(promised, 3));
        EXPECT_EQ(v.kind, VerdictKind::Damaged) << v.detail;
        EXPECT_EQ(v.updatesPlayed, 0u);
    }
}

TEST(ReplayLimits, AGameThatWouldRunForHoursIsStoppedByTheCap) {
    // Seven hours paused: a well-formed file, read whole, but longer than
    // the verifier is asked to play.
    Replay r;
    r.rules = replay::RulesDigest();
    r.playerId = std::string(17, '2');
    r.name = "Patient      ";
    // 7 × 60 × 60 × 60 = 1,512,000 identical paused updates, seven hours at the 60 updates per
    // second the comment counts; equal inputs pack into runs, hence under 200 bytes.
    r.inputs.assign(7u * 60 * 60 * 60, replay::Input{false, 0, false});
    const std::vector<std::uint8_t> bytes = replay::Encode(r);
    EXPECT_LT(bytes.size(), 200u);
    // The cap of 216,000 updates is one hour, so the file is refused before any update is played.
    const plimsim::Verdict v = Judge(bytes, 60 * 60 * 60);
    EXPECT_EQ(v.kind, VerdictKind::Damaged) << v.detail;
    EXPECT_EQ(v.updatesPlayed, 0u);
}

TEST(ReplayFormat, EncodeAndDecodeAgree) {
    Replay r;
    r.rules = replay::RulesDigest();
    r.difficulty = 2;
    r.seed = -123456;
    r.playerId = "20261214123456789";
    r.name = "Somebody     ";
    r.score = 4321;
    r.events = 400;
    r.endReason = 4;
    r.levels = 3;
    r.screen = {800, 450};
    // In every 700 updates the first 650 run with directions changing every 13 updates and the
    // last 50 are paused; for example i = 1000 gives 300 < 650, so it runs with (1000 / 13) % 16 =
    // 12.
    for (int i = 0; i < 5000; ++i)
        r.inputs.push_back(replay::Input{i % 700 < 650, static_cast<std::uint8_t>(i % 700 < 650 ? (i / 13) % 16 : 0), false});
    // Index 4000 falls at 500 within its block of 700, a running update, and is replaced by one
    // with the last flag set.
    r.inputs[4000] = replay::Input{false, 0, true};
    r.screens = {{10, {800, 600}}, {2000, {600, 800}}};
    const std::vector<std::uint8_t> bytes = replay::Encode(r);
    Replay back;
    ASSERT_EQ(replay::Decode(bytes, back), replay::ReadError::None);
    EXPECT_EQ(back.inputs, r.inputs);
    EXPECT_EQ(back.screens, r.screens);
    EXPECT_EQ(back.seed, r.seed);
    EXPECT_EQ(back.name, r.name);
    EXPECT_EQ(back.playerId, r.playerId);
    EXPECT_EQ(back.screen, r.screen);
    EXPECT_EQ(back.score, r.score);
    EXPECT_EQ(back.levels, r.levels);
}

TEST(ReplayFormat, ATenMinuteGameFitsIn64KiBEvenWithAChangeEveryUpdate) {
    Replay r;
    r.rules = replay::RulesDigest();
    r.playerId = std::string(17, '3');
    r.name = "Twitchy      ";
    // Directions change on every one of the 36,000 updates, so no two neighbouring inputs are
    // equal; 64 KiB is 65,536 bytes, about 1.8 bytes per update.
    for (int i = 0; i < 10 * 60 * 60; ++i) r.inputs.push_back(replay::Input{true, static_cast<std::uint8_t>(i % 16), false});
    EXPECT_LE(replay::Encode(r).size(), 64u * 1024);
}

}  // namespace
