// The real program, played from start to finish on the test display as a
// player would: a game with a pause, a visit to the options and a quit from
// the pause menu, then a name spelled in the name entry, a switch to full
// screen and back, F4, and a second start closed by a close request. The
// keys go through the X server (xdotool, so they arrive as real key events
// in the window that has the focus), each screen is read back from the
// window and saved as a PNG under <build>/pictures/e2e/, the mix is heard
// through openal-soft's wave output, the profile the program writes in the
// folder it ran in is read back, and what the program writes to standard
// error is searched for sanitizer reports (the test build runs it under
// ASan and UBSan, whose reports do not always change the exit status).
//
// Every wait polls for what the player would see and is bounded generously,
// so a slow sanitizer build only makes the test slower, never flaky.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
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

// The name the keys below spell, and how: the stored placeholder is "Name"
// and nine spaces ("Enter Name" is only how the menu shows it), so box 0
// starts at N. Left from box 0 wraps to box 12, where up turns the space
// into A; right wraps back to box 0, where two ups step N to P. Three rights
// reach box 3 (e); the advance button twice copies the e into the spaces
// of boxes 4 and 5; delete blanks box 5 and steps back to box 4, where up
// turns the e into f. Up is held for a fraction of the 30 updates after
// which a held direction steps again, so each press steps one letter.
struct NameKey {
    const char *key;
    double hold;
};
constexpr double kStepHold = 0.2;
constexpr double kButtonHold = 0.4;
const NameKey kNameKeys[] = {
    {"Left", kButtonHold},  {"Up", kStepHold},     {"Right", kButtonHold}, {"Up", kStepHold},
    {"Up", kStepHold},      {"Right", kButtonHold}, {"Right", kButtonHold}, {"Right", kButtonHold},
    {"space", kButtonHold}, {"space", kButtonHold}, {"x", kButtonHold},     {"Up", kStepHold},
};
const std::string kEnteredName = "Pamef       A";

// What a sanitizer prints when it finds something (ASan, LSan and UBSan
// alike); anything else on the program's standard error is not ours to judge.
bool HasSanitizerReport(const std::string &errors) {
    return errors.find("Sanitizer") != std::string::npos || errors.find("runtime error:") != std::string::npos;
}

std::string ReadFile(const fs::path &file) {
    std::ifstream in(file, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

class Playthrough : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "this test needs an X display (scripts/test starts Xvfb)";
        ASSERT_TRUE(x_) << "cannot open the X display";
        // The game replaces its window on every switch to and from full
        // screen; a read of the old one must not end this process.
        plimtest::XSession::TolerateVanishedWindows();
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
        // The mix, the profile and what the program wrote to standard error
        // are kept beside the pictures for a person.
        std::error_code ignored;
        fs::copy_file(dir_ / "mix.wav", pictures_ / "playthrough.wav", fs::copy_options::overwrite_existing, ignored);
        fs::copy_file(dir_ / ".vantorstate", pictures_ / "playthrough.vantorstate",
                      fs::copy_options::overwrite_existing, ignored);
        for (const char *run : {"first.stderr", "second.stderr"})
            fs::copy_file(dir_ / run, pictures_ / run, fs::copy_options::overwrite_existing, ignored);
        fs::remove_all(dir_, ignored);
    }

    // The program started in the run folder, its standard error kept in a
    // file of the folder so that a sanitizer's report can be read back.
    std::unique_ptr<plimtest::Process> Start(const std::string &errors) {
        return std::make_unique<plimtest::Process>(std::string(PLIM_BUILD_DIR) + "/plimwick", dir_.string(),
                                                   std::vector<std::string>{}, (dir_ / errors).string());
    }
    // Waits for the end and checks it was a clean one: exit status 0 and not
    // a word from the sanitizers (a leak, an overflow or undefined behaviour
    // anywhere in the run, the exit included).
    void ExpectCleanExit(plimtest::Process &game, const std::string &errors, const std::string &how) {
        int status = -1;
        const bool exited = game.Wait(60, status);
        const std::string report = ReadFile(dir_ / errors);
        EXPECT_TRUE(exited) << how << " did not end the program; output: " << game.Text() << "\n" << report;
        EXPECT_EQ(status, 0) << how << ": " << game.Text() << "\n" << report;
        EXPECT_FALSE(HasSanitizerReport(report)) << how << ": the sanitizers reported:\n" << report;
    }

    Shot Grab() {
        const plimtest::XSession::Geometry g = x_.GeometryOf(window_);
        if (g.width <= 0 || g.height <= 0) return Shot();
        return Shot(x_.display(), window_, g.width, g.height);
    }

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

    // From the window's appearance to the settled title: the loading screen
    // (the beige background with the emblem building), then the title once
    // the beige is gone and its art has slid in. Returns both pictures.
    std::pair<Shot, Shot> LoadingAndTitle(plimtest::Process &game) {
        window_ = x_.WaitForWindow("Plimwick", 60);
        EXPECT_NE(window_, 0u) << "no window titled Plimwick; output: " << game.Read(0.1);
        // The program opens its audio device as its window appears: the
        // mix's time counts from here.
        started_ = Clock::now();
        const Shot loading = WaitFor(60, [](const Shot &s) { return s.ShareLike(kLoadingBeige) > 0.3; });
        EXPECT_TRUE(found_) << "no loading screen; output: " << game.Read(0.1);
        WaitFor(60, [](const Shot &s) { return s.ShareLike(kLoadingBeige) < 0.05 && !s.Blank(); });
        EXPECT_TRUE(found_) << "the title never followed the loading screen";
        titleAt_ = Since(started_);
        Sleep(2.0);
        return {loading, Grab()};
    }

    // Saves a picture under its name and checks it is a real screen, unlike
    // the one before it.
    void Keep(const Shot &shot, const std::string &name, const Shot *before) {
        EXPECT_TRUE(shot.Save(pictures_ / (name + ".png"))) << name;
        EXPECT_FALSE(shot.Blank()) << name << " is blank";
        if (before) { EXPECT_GT(shot.DifferenceFrom(*before), 0.05) << name << " looks like the screen before it"; }
    }

    // Presses the keys in turn, waits for the screen they lead to, gives it
    // `settle` seconds to finish sliding in, and keeps the settled picture
    // as `name`, checked unlike `before`.
    Shot Step(std::initializer_list<const char *> keys, const std::function<bool(const Shot &)> &wanted,
              const std::string &failure, double settle, const std::string &name, const Shot &before) {
        for (const char *key : keys) Tap(key);
        WaitFor(30, wanted);
        EXPECT_TRUE(found_) << failure;
        Sleep(settle);
        const Shot shot = Grab();
        Keep(shot, name, &before);
        return shot;
    }
    static std::function<bool(const Shot &)> Unlike(const Shot &before, double share) {
        return [&before, share](const Shot &s) { return s.DifferenceFrom(before) > share; };
    }
    // The pause menu clears in black behind its backdrop.
    static bool PauseMenu(const Shot &s) { return s.ShareDark() > 0.4; }

    bool Xdotool(const std::string &arguments) {
        const std::string command = "xdotool " + arguments;
        return std::system(command.c_str()) == 0;
    }
    void Focus() { ASSERT_TRUE(Xdotool("windowfocus --sync " + std::to_string(window_))); }
    // Held long enough for several updates to see it, released long enough
    // for the menu locks to open again.
    void Tap(const std::string &key, double hold = kButtonHold) {
        ASSERT_TRUE(Xdotool("keydown " + key));
        Sleep(hold);
        ASSERT_TRUE(Xdotool("keyup " + key));
        Sleep(0.4);
    }
    void Hold(const std::string &key, double seconds) {
        ASSERT_TRUE(Xdotool("keydown " + key));
        Sleep(seconds);
        ASSERT_TRUE(Xdotool("keyup " + key));
    }

    // F11 from a focused window: the program replaces its window with one
    // of the wanted size, which gets the focus back (the game holds still
    // while it has none). Returns the new window's geometry.
    plimtest::XSession::Geometry SwitchScreen(int width, int height) {
        const Window old = window_;
        EXPECT_TRUE(Xdotool("key F11"));
        const auto end = Clock::now() + std::chrono::seconds(30);
        plimtest::XSession::Geometry g;
        do {
            window_ = x_.WaitForNewWindow("Plimwick", 1, old);
            if (window_) g = x_.GeometryOf(window_);
        } while ((g.width != width || g.height != height) && Clock::now() < end);
        if (window_) Focus();
        return g;
    }

    // The "|"-separated fields of the profile written in the run folder,
    // empty while there is none or it is not a profile of ours.
    std::vector<std::string> ProfileFields() {
        std::stringstream split(ReadFile(dir_ / ".vantorstate"));
        std::vector<std::string> fields;
        for (std::string field; std::getline(split, field, '|');) fields.push_back(field);
        if (fields.size() <= fieldName + kNameSlots || fields[0] != kProfileHeader) fields.clear();
        return fields;
    }
    // The games-played setting, or -1 while there is no profile.
    int GamesPlayed() {
        const std::vector<std::string> fields = ProfileFields();
        return fields.empty() ? -1 : std::atoi(fields[fieldSettings + setGamesPlayed].c_str());
    }
    // The 13 shown characters of the stored name, each field a character
    // code minus 32; empty while there is no profile.
    std::string StoredName() {
        const std::vector<std::string> fields = ProfileFields();
        std::string name;
        if (!fields.empty())
            for (int i = 0; i < 13; ++i) name += static_cast<char>(std::atoi(fields[fieldName + i].c_str()) + 32);
        return name;
    }

    plimtest::XSession x_;
    Window window_ = 0;
    fs::path dir_, pictures_;
    bool found_ = false;
    Clock::time_point started_;
    double titleAt_ = 0;
};

TEST_F(Playthrough, EveryScreenAPlayerMeetsThenFullScreenAndBothWaysOut) {
    std::unique_ptr<plimtest::Process> game = Start("first.stderr");
    ASSERT_TRUE(game->Started());
    const std::pair<Shot, Shot> first = LoadingAndTitle(*game);
    const Shot &loading = first.first, &title = first.second;
    ASSERT_TRUE(found_);
    const double toTitle = titleAt_;
    Keep(loading, "01_loading", nullptr);
    Keep(title, "02_title", &loading);

    Focus();
    // "Start Game" is highlighted: fire opens the difficulty list.
    const double firstTap = Since(started_);
    // The background halves slide apart.
    const Shot difficultyShown =
        Step({"Return"}, Unlike(title, 0.1), "Start Game did not open the difficulty list", 1.0, "03_difficulty", title);

    // "Normal" is highlighted in the difficulty list: fire starts the game.
    Step({"Return"}, Unlike(difficultyShown, 0.3), "choosing Normal did not start a game", 0, "04_play_start",
         difficultyShown);
    const double playStart = Since(started_);

    // Play a little: each arrow held, then released.
    for (const char *key : {"Left", "Up", "Right", "Down"}) Hold(key, 0.8);
    const Shot played = Grab();
    Keep(played, "05_play_moved", nullptr);
    EXPECT_GT(played.DifferenceFrom(difficultyShown), 0.3) << "the play screen is gone";

    // Escape pauses; the button column slides in.
    const double pauseStart = Since(started_);
    const Shot paused = Step({"Escape"}, PauseMenu, "Escape did not open the pause menu", 1.0, "06_paused", played);

    // Resume is selected: down moves to the options, fire opens them over
    // the paused game (their rows glide into place), and escape goes back
    // to the pause menu.
    const Shot options = Step({"Down", "Return"}, Unlike(paused, 0.3), "the options did not open from the pause menu",
                              1.5, "07_options_from_pause", paused);
    const Shot pausedAgain = Step({"Escape"}, PauseMenu, "leaving the options did not return to the pause menu", 1.0,
                                  "08_paused_after_options", options);

    // The selection stayed on the options: up twice reaches quit, fire
    // activates it. The banner follows: the black clears away and the words
    // slide in.
    const Shot bannerIn = Step({"Up", "Up", "Return"}, [](const Shot &s) { return s.ShareDark() < 0.2; },
                               "quitting from the pause menu did not leave the pause screen", 0.6,
                               "09_game_over_banner", pausedAgain);

    // Back at the menus the finished game is recorded in the profile.
    auto end = Clock::now() + std::chrono::seconds(30);
    while (GamesPlayed() < 1 && Clock::now() < end) Sleep(0.1);
    EXPECT_EQ(GamesPlayed(), 1) << "the profile does not hold the game just played";
    Sleep(3.0);  // the banner slides out and the title art in
    const Shot after = Grab();
    Keep(after, "10_title_after_game", &bannerIn);
    EXPECT_LT(after.ShareDark(), 0.2);

    // The menus came back on the difficulty list: escape returns to the
    // main list, where down highlights the name and fire opens name entry.
    // (The background halves close again.)
    Focus();
    const Shot mainList =
        Step({"Escape"}, Unlike(after, 0.1), "escape did not leave the difficulty list", 1.5, "11_main_list", after);
    Step({"Down", "Return"}, Unlike(mainList, 0.3), "the name entry did not open", 0.5, "12_name_entry", mainList);

    for (const NameKey &k : kNameKeys) Tap(k.key, k.hold);
    // (The backdrop's colour cycles, so the picture is kept for a person;
    // the name itself is checked in the profile.)
    const Shot spelled = Grab();
    Keep(spelled, "13_name_spelled", nullptr);
    EXPECT_EQ(StoredName(), "Name         ") << "the name was stored before it was finished";

    // Enter finishes: the name is saved at once and the menu shows it.
    const Shot named = Step({"Return"}, Unlike(spelled, 0.3), "finishing did not close the name entry", 1.0,
                            "14_main_list_named", spelled);
    end = Clock::now() + std::chrono::seconds(20);
    while (StoredName() != kEnteredName && Clock::now() < end) Sleep(0.1);
    EXPECT_EQ(StoredName(), kEnteredName) << "finishing the name entry did not store the name spelled";
    // Only the name's row of the main list changed.
    const double nameRow = named.DifferenceIn(mainList, 150, 330, 450, 40);
    EXPECT_GT(nameRow, 0.01) << "the main list does not show the new name";
    std::printf("main list: %.3f of the name row's pixels changed\n", nameRow);

    // F11 switches to full screen at the display's size and back to the
    // 640 × 480 window; each switch replaces the window.
    Display *display = x_.display();
    const int screenW = DisplayWidth(display, DefaultScreen(display));
    const int screenH = DisplayHeight(display, DefaultScreen(display));
    const plimtest::XSession::Geometry full = SwitchScreen(screenW, screenH);
    EXPECT_EQ(full.width, screenW) << "F11 did not fill the screen";
    EXPECT_EQ(full.height, screenH);
    const Shot fullShot = WaitFor(20, [](const Shot &s) { return !s.Blank(); });
    EXPECT_TRUE(found_) << "nothing drawn in full screen";
    Keep(fullShot, "15_full_screen", &named);
    const plimtest::XSession::Geometry windowed = SwitchScreen(640, 480);
    EXPECT_EQ(windowed.width, 640) << "F11 did not bring the window back";
    EXPECT_EQ(windowed.height, 480);
    const Shot back = WaitFor(20, [&](const Shot &s) { return !s.Blank() && s.DifferenceFrom(named) < 0.1; });
    EXPECT_TRUE(found_) << "the window came back without the main list it showed";
    Keep(back, "16_windowed_again", &fullShot);
    std::printf("full screen %dx%d, back to %dx%d; %d reads of a replaced window ignored\n", full.width,
                full.height, windowed.width, windowed.height, plimtest::XSession::VanishedErrors());

    // F4 ends the program from any screen, in order.
    ASSERT_TRUE(Xdotool("key F4"));
    ExpectCleanExit(*game, "first.stderr", "F4");

    // The profile loads back through the framework with its checks intact:
    // one game counted, the game's score both the newest and the best of the
    // Normal table (the only game played), and the name as spelled.
    {
        plimtest::TestGame clock;  // the load seeds a random generator from a clock
        bb_app_Init();
        bb_uzar_InitState();
        bb_uzar_UZAR_GameNum = 513;
        uzar::LoadProfileRecord(String(ReadFile(dir_ / ".vantorstate").c_str()));
        EXPECT_EQ(bb_uzar_UZAR_Set[setGamesPlayed], 1);
        constexpr int normal = 2 * kTypeSlots;
        EXPECT_GT(bb_uzar_UZAR_Score[normal + tableBest], 0) << "the tiles painted in play scored nothing";
        EXPECT_EQ(bb_uzar_UZAR_Score[normal + tableRecent], bb_uzar_UZAR_Score[normal + tableBest]);
        EXPECT_EQ(bb_uzar_UZAR_Score[normal + tableBest + 1], 0);
        EXPECT_EQ(bb_uzar_MyName().ToUtf8(), kEnteredName);
        std::printf("profile: games played %d, Normal best %d, name \"%s\"\n", bb_uzar_UZAR_Set[setGamesPlayed],
                    bb_uzar_UZAR_Score[normal + tableBest], bb_uzar_MyName().ToUtf8().c_str());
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

    // A second start in the same folder finds that profile: the main list
    // shows the name and the difficulty list the game in its score panel.
    // This time the window is closed the way a window manager's close
    // button does it. Closing saves nothing of its own (nothing changed since
    // the last save), so the profile must come through it unchanged.
    const std::string saved = ReadFile(dir_ / ".vantorstate");
    std::unique_ptr<plimtest::Process> again = Start("second.stderr");
    ASSERT_TRUE(again->Started());
    const std::pair<Shot, Shot> second = LoadingAndTitle(*again);
    const Shot &loadingAgain = second.first, &titleAgain = second.second;
    ASSERT_TRUE(found_) << "no title on the second start";
    Keep(titleAgain, "17_second_start_title", &loadingAgain);
    // The name after "Name - " in the main list (not highlighted in either).
    const double storedNameRow = titleAgain.DifferenceIn(title, 255, 335, 230, 35);
    EXPECT_GT(storedNameRow, 0.02) << "the second start shows the name it showed before any was entered";
    Focus();
    Tap("Return");
    Sleep(1.5);
    const Shot secondList = Grab();
    Keep(secondList, "18_second_start_difficulty", &titleAgain);
    // The top place of the score panel, empty on the first start, now holds
    // the score.
    const double topPlace = secondList.DifferenceIn(difficultyShown, 598, 274, 40, 20);
    EXPECT_GT(topPlace, 0.02) << "the score panel's top place looks as it did before any game";
    std::printf("second start: name row %.3f, score panel top place %.3f of their pixels changed\n", storedNameRow,
                topPlace);
    x_.RequestClose(window_);
    ExpectCleanExit(*again, "second.stderr", "the close request");
    EXPECT_EQ(ReadFile(dir_ / ".vantorstate"), saved) << "closing the window changed the profile";
    EXPECT_EQ(GamesPlayed(), 1) << "the second start lost or added a game";
    EXPECT_EQ(StoredName(), kEnteredName) << "the second start lost the name";
}

}  // namespace
