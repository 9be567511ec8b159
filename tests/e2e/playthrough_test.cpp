// The real program, played from start to finish on the test display as a
// player would: the keys go through the X server (xdotool, so they arrive as
// real key events in the window that has the focus), each screen is read back
// from the window and saved as a PNG under <build>/pictures/e2e/, the mix is
// heard through openal-soft's wave output, and the profile the program writes
// in the folder it ran in is read back at the end.
//
// Every wait polls for what the player would see and is bounded generously,
// so a slow sanitizer build only makes the test slower, never flaky.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "framework/profile.h"
#include "framework/scores.h"
#include "framework/settings.h"
#include "framework/state.h"
#include "tests/framework/fixture.h"
#include "tests/support/process.h"
#include "tests/support/x11.h"

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

double Since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

void Sleep(double seconds) { std::this_thread::sleep_for(std::chrono::duration<double>(seconds)); }

struct Rgb {
    int r = 0, g = 0, b = 0;
};

int Distance(const Rgb &a, const Rgb &b) { return std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b); }

// One picture of the window's contents as the X server holds them.
class Shot {
public:
    Shot() = default;
    Shot(Display *display, Window window, int width, int height) {
        XImage *image = XGetImage(display, window, 0, 0, static_cast<unsigned>(width),
                                  static_cast<unsigned>(height), AllPlanes, ZPixmap);
        if (!image) return;
        w_ = width;
        h_ = height;
        pixels_.resize(static_cast<std::size_t>(w_ * h_));
        for (int y = 0; y < h_; ++y) {
            for (int x = 0; x < w_; ++x) {
                const unsigned long p = XGetPixel(image, x, y);
                pixels_[static_cast<std::size_t>(y * w_ + x)] = {static_cast<int>((p >> 16) & 255),
                                                                 static_cast<int>((p >> 8) & 255),
                                                                 static_cast<int>(p & 255)};
            }
        }
        XDestroyImage(image);
    }

    bool Valid() const { return !pixels_.empty(); }

    // The share of pixels within `tolerance` of a colour.
    double ShareLike(const Rgb &colour, int tolerance = 30) const {
        if (pixels_.empty()) return 0;
        std::size_t like = 0;
        for (const Rgb &p : pixels_) like += Distance(p, colour) <= tolerance;
        return static_cast<double>(like) / static_cast<double>(pixels_.size());
    }
    // The share of pixels darker than `level` in every channel.
    double ShareDark(int level = 24) const {
        if (pixels_.empty()) return 0;
        std::size_t dark = 0;
        for (const Rgb &p : pixels_) dark += p.r < level && p.g < level && p.b < level;
        return static_cast<double>(dark) / static_cast<double>(pixels_.size());
    }
    // Blank: one colour (give or take) covers nearly everything.
    bool Blank() const { return pixels_.empty() || ShareLike(pixels_[pixels_.size() / 2], 12) > 0.995; }
    // The share of pixels that differ clearly between two pictures.
    double DifferenceFrom(const Shot &other) const {
        if (pixels_.empty() || other.pixels_.size() != pixels_.size()) return 1;
        std::size_t differ = 0;
        for (std::size_t i = 0; i < pixels_.size(); ++i) differ += Distance(pixels_[i], other.pixels_[i]) > 48;
        return static_cast<double>(differ) / static_cast<double>(pixels_.size());
    }

    // The same within a rectangle of window pixels.
    double DifferenceIn(const Shot &other, int x0, int y0, int w, int h) const {
        if (pixels_.empty() || other.pixels_.size() != pixels_.size()) return 1;
        std::size_t differ = 0, total = 0;
        for (int y = std::max(0, y0); y < std::min(h_, y0 + h); ++y) {
            for (int x = std::max(0, x0); x < std::min(w_, x0 + w); ++x) {
                const std::size_t i = static_cast<std::size_t>(y * w_ + x);
                differ += Distance(pixels_[i], other.pixels_[i]) > 48;
                ++total;
            }
        }
        return total ? static_cast<double>(differ) / static_cast<double>(total) : 0;
    }

    bool Save(const fs::path &file) const {
        fs::create_directories(file.parent_path());
        const fs::path ppm = file.string() + ".ppm";
        {
            std::ofstream out(ppm, std::ios::binary);
            out << "P6\n" << w_ << " " << h_ << "\n255\n";
            for (const Rgb &p : pixels_) {
                const char bytes[3] = {static_cast<char>(p.r), static_cast<char>(p.g), static_cast<char>(p.b)};
                out.write(bytes, 3);
            }
        }
        const std::string command = "convert '" + ppm.string() + "' '" + file.string() + "'";
        const bool ok = std::system(command.c_str()) == 0;
        fs::remove(ppm);
        return ok;
    }

private:
    int w_ = 0, h_ = 0;
    std::vector<Rgb> pixels_;
};

// The mean square of the mix between two times, from openal-soft's wave
// file (16-bit or float samples, any channel count). The data chunk's size
// is trusted only when the writer has filled it in.
class Mix {
public:
    explicit Mix(const fs::path &file) {
        std::ifstream in(file, std::ios::binary);
        bytes_.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        if (bytes_.size() < 12 || std::memcmp(bytes_.data(), "RIFF", 4) != 0 ||
            std::memcmp(bytes_.data() + 8, "WAVE", 4) != 0)
            return;
        std::size_t at = 12;
        while (at + 8 <= bytes_.size()) {
            const std::uint32_t size = U32(at + 4);
            if (std::memcmp(bytes_.data() + at, "fmt ", 4) == 0 && at + 24 <= bytes_.size()) {
                format_ = U16(at + 8);
                channels_ = U16(at + 10);
                rate_ = U32(at + 12);
                bits_ = U16(at + 22);
                if (format_ == 0xFFFE && at + 34 <= bytes_.size()) format_ = U16(at + 32);
            } else if (std::memcmp(bytes_.data() + at, "data", 4) == 0) {
                data_ = at + 8;
                std::size_t end = bytes_.size();
                if (size != 0 && size != 0xFFFFFFFFu && data_ + size <= end) end = data_ + size;
                dataEnd_ = end;
                break;
            }
            at += 8 + size + (size & 1);
        }
    }

    bool Valid() const { return data_ && channels_ > 0 && rate_ > 0 && (bits_ == 16 || (format_ == 3 && bits_ == 32)); }
    double Seconds() const { return Valid() ? static_cast<double>(Frames()) / rate_ : 0; }

    // Mean square over [from, to) seconds, samples scaled to -1..1.
    double Energy(double from, double to) const {
        if (!Valid()) return 0;
        const std::size_t first = static_cast<std::size_t>(std::max(0.0, from) * rate_);
        const std::size_t last = std::min(Frames(), static_cast<std::size_t>(std::max(0.0, to) * rate_));
        double sum = 0;
        std::size_t n = 0;
        for (std::size_t f = first; f < last; ++f) {
            for (int c = 0; c < channels_; ++c) {
                const double s = Sample(f * channels_ + static_cast<std::size_t>(c));
                sum += s * s;
                ++n;
            }
        }
        return n ? sum / static_cast<double>(n) : 0;
    }

private:
    std::size_t Frames() const { return (dataEnd_ - data_) / (static_cast<std::size_t>(bits_ / 8) * channels_); }
    double Sample(std::size_t i) const {
        const std::size_t at = data_ + i * static_cast<std::size_t>(bits_ / 8);
        if (bits_ == 16) return static_cast<std::int16_t>(U16(at)) / 32768.0;
        float f;
        std::memcpy(&f, bytes_.data() + at, 4);
        return f;
    }
    std::uint16_t U16(std::size_t at) const {
        return static_cast<std::uint16_t>(static_cast<unsigned char>(bytes_[at]) |
                                          static_cast<unsigned char>(bytes_[at + 1]) << 8);
    }
    std::uint32_t U32(std::size_t at) const { return U16(at) | static_cast<std::uint32_t>(U16(at + 2)) << 16; }

    std::string bytes_;
    std::size_t data_ = 0, dataEnd_ = 0;
    int format_ = 0, channels_ = 0, bits_ = 0;
    std::uint32_t rate_ = 0;
};

const Rgb kLoadingBeige{180, 160, 120};

class Playthrough : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "this test needs an X display (scripts/test starts Xvfb)";
        ASSERT_TRUE(x_) << "cannot open the X display";
        dir_ = fs::temp_directory_path() / ("plim_e2e_" + std::to_string(getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        // The program reads this when it opens its audio device; the child
        // inherits it.
        std::ofstream(dir_ / "alsoft.conf") << "[general]\ndrivers=wave\n[wave]\nfile=" << (dir_ / "mix.wav").string()
                                            << "\n";
        setenv("ALSOFT_CONF", (dir_ / "alsoft.conf").c_str(), 1);
        unsetenv("ALSOFT_DRIVERS");
        pictures_ = fs::path(PLIM_BUILD_DIR) / "pictures" / "e2e";
        fs::create_directories(pictures_);
    }
    void TearDown() override {
        // The mix and the profile are kept beside the pictures for a person.
        std::error_code ignored;
        fs::copy_file(dir_ / "mix.wav", pictures_ / "playthrough.wav", fs::copy_options::overwrite_existing, ignored);
        fs::copy_file(dir_ / ".vantorstate", pictures_ / "playthrough.vantorstate",
                      fs::copy_options::overwrite_existing, ignored);
        fs::remove_all(dir_, ignored);
    }

    Shot Grab() { return Shot(x_.display(), window_, 640, 480); }

    // Polls the window until `wanted` holds for a picture, up to `seconds`;
    // the last picture taken is returned either way.
    Shot WaitFor(double seconds, const std::function<bool(const Shot &)> &wanted) {
        const auto end = Clock::now() + std::chrono::duration<double>(seconds);
        Shot shot;
        do {
            shot = Grab();
            if (shot.Valid() && wanted(shot)) {
                found_ = true;
                return shot;
            }
            Sleep(0.1);
        } while (Clock::now() < end);
        found_ = false;
        return shot;
    }

    // Saves a picture under its name and checks it is a real screen, unlike
    // the one before it.
    void Keep(const Shot &shot, const std::string &name, const Shot *before) {
        EXPECT_TRUE(shot.Save(pictures_ / (name + ".png"))) << name;
        EXPECT_FALSE(shot.Blank()) << name << " is blank";
        if (before) EXPECT_GT(shot.DifferenceFrom(*before), 0.05) << name << " looks like the screen before it";
    }

    bool Xdotool(const std::string &arguments) {
        const std::string command = "xdotool " + arguments;
        return std::system(command.c_str()) == 0;
    }
    void Focus() { ASSERT_TRUE(Xdotool("windowfocus --sync " + std::to_string(window_))); }
    // Held long enough for several updates to see it, released long enough
    // for the menu locks to open again.
    void Tap(const std::string &key) {
        ASSERT_TRUE(Xdotool("keydown " + key));
        Sleep(0.4);
        ASSERT_TRUE(Xdotool("keyup " + key));
        Sleep(0.4);
    }
    void Hold(const std::string &key, double seconds) {
        ASSERT_TRUE(Xdotool("keydown " + key));
        Sleep(seconds);
        ASSERT_TRUE(Xdotool("keyup " + key));
    }

    // The games-played setting of the profile written in the run folder, or
    // -1 while there is none. The record is "|"-separated: the header, then
    // the saved setting slots from field 1 on.
    int GamesPlayed() {
        std::ifstream in(dir_ / ".vantorstate", std::ios::binary);
        if (!in) return -1;
        std::string record((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::vector<std::string> fields;
        std::stringstream split(record);
        for (std::string field; std::getline(split, field, '|');) fields.push_back(field);
        constexpr int kGamesPlayedField = 1 + 5;
        if (fields.size() <= kGamesPlayedField || fields[0] != "UZAR_v2.0") return -1;
        return std::atoi(fields[kGamesPlayedField].c_str());
    }

    plimtest::XSession x_;
    Window window_ = 0;
    fs::path dir_, pictures_;
    bool found_ = false;
};

TEST_F(Playthrough, LoadingTitleNormalGamePauseQuitBannerTitleF4AndTheProfileOnASecondStart) {
    plimtest::Process game(std::string(PLIM_BUILD_DIR) + "/plimwick", dir_.string());
    ASSERT_TRUE(game.Started());
    window_ = x_.WaitForWindow("Plimwick", 60);
    ASSERT_NE(window_, 0u) << "no window titled Plimwick; output: " << game.Read(0.1);
    const auto started = Clock::now();

    // The loading screen: the beige background with the emblem building.
    const Shot loading = WaitFor(60, [](const Shot &s) { return s.ShareLike(kLoadingBeige) > 0.3; });
    ASSERT_TRUE(found_) << "no loading screen; output: " << game.Read(0.1);
    Keep(loading, "01_loading", nullptr);

    // The title: the beige is gone and something else fills the window. The
    // title art slides in for a moment; it is taken once it has settled.
    Shot title = WaitFor(60, [](const Shot &s) { return s.ShareLike(kLoadingBeige) < 0.05 && !s.Blank(); });
    ASSERT_TRUE(found_) << "the title never followed the loading screen";
    const double toTitle = Since(started);
    Sleep(2.0);
    title = Grab();
    Keep(title, "02_title", &loading);

    Focus();
    // "Start Game" is highlighted: fire opens the difficulty list.
    const double firstTap = Since(started);
    Tap("Return");
    const Shot difficulty = WaitFor(20, [&](const Shot &s) { return s.DifferenceFrom(title) > 0.1; });
    EXPECT_TRUE(found_) << "Start Game did not open the difficulty list";
    Sleep(1.0);  // the background halves slide apart
    const Shot difficultyShown = Grab();
    Keep(difficultyShown, "03_difficulty", &title);

    // "Normal" is highlighted in the difficulty list: fire starts the game.
    Tap("Return");
    const Shot playing = WaitFor(30, [&](const Shot &s) { return s.DifferenceFrom(difficultyShown) > 0.3; });
    EXPECT_TRUE(found_) << "choosing Normal did not start a game";
    Keep(playing, "04_play_start", &difficultyShown);
    const double playStart = Since(started);

    // Play a little: each arrow held, then released.
    for (const char *key : {"Left", "Up", "Right", "Down"}) Hold(key, 0.8);
    const Shot played = Grab();
    Keep(played, "05_play_moved", nullptr);
    EXPECT_GT(played.DifferenceFrom(difficultyShown), 0.3) << "the play screen is gone";

    // Escape pauses: the pause menu clears in black behind its backdrop.
    const double pauseStart = Since(started);
    Tap("Escape");
    Shot paused = WaitFor(20, [](const Shot &s) { return s.ShareDark() > 0.4; });
    EXPECT_TRUE(found_) << "Escape did not open the pause menu";
    Sleep(1.0);  // the button column slides in
    paused = Grab();
    Keep(paused, "06_paused", &played);

    // Resume is selected: up moves to quit, fire activates it. The banner
    // follows: the black clears away and the words slide in.
    Tap("Up");
    Tap("Return");
    const Shot banner = WaitFor(20, [](const Shot &s) { return s.ShareDark() < 0.2; });
    EXPECT_TRUE(found_) << "quitting from the pause menu did not leave the pause screen";
    Sleep(0.6);
    const Shot bannerIn = Grab();
    Keep(bannerIn, "07_game_over_banner", &paused);

    // Back at the menus the finished game is recorded in the profile.
    const auto end = Clock::now() + std::chrono::seconds(30);
    while (GamesPlayed() < 1 && Clock::now() < end) Sleep(0.1);
    EXPECT_EQ(GamesPlayed(), 1) << "the profile does not hold the game just played";
    Sleep(3.0);  // the banner slides out and the title art in
    const Shot after = Grab();
    Keep(after, "08_title_after_game", &bannerIn);
    EXPECT_LT(after.ShareDark(), 0.2);

    // F4 ends the program from any screen, in order.
    Focus();
    ASSERT_TRUE(Xdotool("key F4"));
    int status = -1;
    ASSERT_TRUE(game.Wait(60, status)) << "F4 did not end the program; output: " << game.Read(0.1);
    EXPECT_EQ(status, 0) << game.Text();

    // The profile loads back through the framework with its checks intact:
    // one game counted, and the game's score both the newest and the best of
    // the Normal table (the only game played).
    {
        std::ifstream in(dir_ / ".vantorstate", std::ios::binary);
        const std::string record((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        plimtest::TestGame clock;  // the load seeds a random generator from a clock
        bb_app_Init();
        bb_uzar_InitState();
        bb_uzar_UZAR_GameNum = 513;
        uzar::LoadProfileRecord(String(record.c_str()));
        EXPECT_EQ(bb_uzar_UZAR_Set[setGamesPlayed], 1);
        constexpr int normal = 2 * kTypeSlots;
        EXPECT_GT(bb_uzar_UZAR_Score[normal + tableBest], 0) << "the tiles painted in play scored nothing";
        EXPECT_EQ(bb_uzar_UZAR_Score[normal + tableRecent], bb_uzar_UZAR_Score[normal + tableBest]);
        EXPECT_EQ(bb_uzar_UZAR_Score[normal + tableBest + 1], 0);
        std::printf("profile: games played %d, Normal best %d\n", bb_uzar_UZAR_Set[setGamesPlayed],
                    bb_uzar_UZAR_Score[normal + tableBest]);
    }

    // The start-up jingle plays at the fifth loading step, and the menus
    // click as they are worked: the first seconds after the window opened are
    // not silent, and neither is the time the menus were worked.
    const Mix mix(dir_ / "mix.wav");
    ASSERT_TRUE(mix.Valid()) << "no readable wave capture";
    const double quiet = 1e-7;
    EXPECT_GT(mix.Energy(0, toTitle + 1.0), quiet) << "the start-up jingle was not heard";
    EXPECT_GT(mix.Energy(firstTap - 0.5, firstTap + 1.5), quiet) << "the menu sound was not heard";
    // The level's tune plays during the game and is paused with it (the pause
    // screen makes no sound of its own until a key is pressed or the toy's
    // ball is hit).
    const double tune = mix.Energy(playStart + 0.5, playStart + 3.0);
    const double pausedEnergy = mix.Energy(pauseStart + 0.6, pauseStart + 1.2);
    EXPECT_GT(tune, quiet) << "no tune during the game";
    EXPECT_LT(pausedEnergy, tune / 50) << "the tune went on while the game was paused";
    std::printf("energy: play %.3g (from %.1f s), paused %.3g (from %.1f s)\n", tune, playStart, pausedEnergy,
                pauseStart);
    std::printf("title after %.1f s, first key at %.1f s; mix %.1f s; energy: loading %.3g, title before the key %.3g, "
                "around the key %.3g\n",
                toTitle, firstTap, mix.Seconds(), mix.Energy(0, toTitle + 1.0), mix.Energy(firstTap - 1.5, firstTap - 0.5),
                mix.Energy(firstTap - 0.5, firstTap + 1.5));

    // A second start in the same folder finds that profile: the difficulty
    // list shows the game in its score panel, and after this run has loaded
    // and saved the profile again the game is still counted once.
    plimtest::Process again(std::string(PLIM_BUILD_DIR) + "/plimwick", dir_.string());
    ASSERT_TRUE(again.Started());
    window_ = x_.WaitForWindow("Plimwick", 60);
    ASSERT_NE(window_, 0u) << "no window on the second start; output: " << again.Read(0.1);
    WaitFor(60, [](const Shot &s) { return s.ShareLike(kLoadingBeige) > 0.3; });
    ASSERT_TRUE(found_) << "no loading screen on the second start";
    WaitFor(60, [](const Shot &s) { return s.ShareLike(kLoadingBeige) < 0.05 && !s.Blank(); });
    ASSERT_TRUE(found_) << "no title on the second start";
    Sleep(1.0);
    Focus();
    Tap("Return");
    Sleep(1.5);
    const Shot secondList = Grab();
    Keep(secondList, "09_second_start_difficulty", nullptr);
    // The top place of the score panel, empty on the first start, now holds
    // the score.
    const double topPlace = secondList.DifferenceIn(difficultyShown, 598, 274, 40, 20);
    EXPECT_GT(topPlace, 0.02) << "the score panel's top place looks as it did before any game";
    std::printf("score panel top place: %.3f of its pixels changed\n", topPlace);
    ASSERT_TRUE(Xdotool("key F4"));
    ASSERT_TRUE(again.Wait(60, status)) << "F4 did not end the second run";
    EXPECT_EQ(status, 0) << again.Text();
    EXPECT_EQ(GamesPlayed(), 1) << "the second start lost or added a game";
}

}  // namespace
