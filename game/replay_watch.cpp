/*
 * Runs watching a replay in place of the game's own update. TheWatch holds one Watching state,
 * which starts in Fetching (when the browser build fetches from the score server) or straight in
 * Playing, and may move to Failed. Each update, bb_game_ReplayWatchUpdate shows the loader until
 * it is done. After that it steps a Playback by the chosen speed's count of recorded updates and
 * keeps the last game picture. It then draws a panel and the control bar over that picture and
 * hands the draw list to the renderer. Report prints once whether the result matches the file, and
 * the recorder's hooks check IsWatching to stand aside.
 */
#include "game/replay_watch.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <utility>

#include "engine/input/input.h"
#include "engine/runtime/bberror.h"
#include "engine/runtime/keycodes.h"
#include "framework/uzar.h"
#include "game/my_game.h"
#include "game/replay_play.h"

#ifdef __EMSCRIPTEN__
#include <emscripten.h>

#include <cstdlib>

// The page's side (web/library_fetch.js): the score server's origin the page
// names, empty for its own.
extern "C" char *plim_web_score_origin();
#endif

namespace replay {

namespace {

#ifndef __EMSCRIPTEN__
// Updates the last picture of a watched game stays up before the desktop
// program ends.
constexpr int kWatchLinger = 120;
#endif
// How long the page waits for the server's answer before saying so.
constexpr int kFetchDeadline = 20 * 60;
// Recorded updates stepped per watch update. kSpeedCount must equal the array's length, because
// speed indexes kSpeeds.
constexpr int kSpeeds[] = {1, 2, 4};
constexpr int kSpeedCount = 3;

// The control bar along the bottom of the window's virtual screen.
constexpr float kBarHeight = 48;
constexpr float kIconScale = 0.3f;  // the 128-unit icons to 38 units
constexpr float kIconReach = 22;
constexpr int kSetIcons = 90;
constexpr int kIconPause = 0;
constexpr int kIconPlay = 3;
constexpr int kIconAgain = 11;
// The speed buttons start at x 104 and are 44 wide with a gap of 4, so they span 104, 152 and 200,
// ending at 244. The track starts at 252.
constexpr float kSpeedX = 104, kSpeedW = 44, kSpeedH = 30;
constexpr float kTrackX = 252, kTrackH = 10, kTimeW = 128;

// Index 0 is used for any difficulty outside 1..3.
const char *const kDifficulties[] = {"", "Easy", "Normal", "Hard"};

enum class Stage { Fetching, Failed, Playing };

// The one watch in progress. A non-null TheWatch is what IsWatching reports.
struct Watching {
    Stage stage = Stage::Playing;
    std::string id;        // fetched from the server: its replay id
    std::string failure;   // why it cannot be watched
    // Counted against kFetchDeadline while the stage is Fetching.
    int waited = 0;        // updates spent fetching
    Replay replay;
    std::unique_ptr<Playback> playback;
    // Copied back into the draw list every update, so a paused, finished or failed watch still
    // shows the game's picture.
    std::vector<float> frame;  // the game's last picture, for a paused bar
    int speed = 0;             // index into kSpeeds
    bool paused = false;
    // Lets a press act only on the update the pointer goes down.
    bool pointerWasDown = false;
    bool reported = false;
    // Counts the updates spent after the replay is over; only the desktop program uses it.
    int linger = 0;
};

// Set by Watch or WatchFromServer, which replace any earlier watch. Nothing here resets it.
std::unique_ptr<Watching> &TheWatch() {
    static std::unique_ptr<Watching> watch;
    return watch;
}

bool Hit(int key) { return bb_input_KeyHit(key) != 0; }
// Reads both the top row and the keypad, taking their key codes as consecutive from KEY_0 and
// KEY_NUM0. Letter takes uppercase letters only.
bool Digit(int d) { return Hit(KEY_0 + d) || Hit(KEY_NUM0 + d); }
bool Letter(char c) { return Hit(KEY_A + (c - 'A')); }

// Counts 60 updates to a second: 3725 updates are 62 seconds, giving "1:02".
std::string Clock(std::size_t updates) {
    const std::size_t seconds = updates / 60;
    char text[32];
    std::snprintf(text, sizeof text, "%zu:%02zu", seconds / 60, seconds % 60);
    return text;
}

// The recorded name as the bitmap font can draw it.
std::string Printable(const std::string &name) {
    // Characters outside 32..126 become spaces. The padding spaces at the end are then trimmed,
    // and a name left empty reads "Someone".
    std::string out;
    for (char c : name) out += (c >= 32 && c <= 126) ? c : ' ';
    while (!out.empty() && out.back() == ' ') out.pop_back();
    return out.empty() ? "Someone" : out;
}

// Printed so a person or a script learns why. The id is empty when the replay did not come from
// the server.
void Fail(Watching &w, std::string why) {
    w.stage = Stage::Failed;
    w.failure = std::move(why);
    std::printf("replay %s cannot be watched: %s\n", w.id.c_str(), w.failure.c_str());
    std::fflush(stdout);
}

#ifdef __EMSCRIPTEN__
void Received(Watching &w, const std::uint8_t *data, std::size_t size) {
    // After the deadline has failed the fetch, a late answer is dropped here.
    if (w.stage != Stage::Fetching) return;  // too late: the page has said so
    // A file too large to be a game is refused before it is copied.
    if (size > kMaxFileBytes) return Fail(w, "the file is larger than any game");
    const std::vector<std::uint8_t> bytes(data, data + size);
    std::string why = CheckForWatching(bytes, w.replay);
    if (!why.empty()) return Fail(w, why);
    w.stage = Stage::Playing;
}

void OnFetched(unsigned, void *, void *data, unsigned size) {
    // An answer that arrives when no watch is set is dropped.
    if (TheWatch()) Received(*TheWatch(), static_cast<const std::uint8_t *>(data), size);
}

void OnFetchFailed(unsigned, void *, int status, const char *) {
    Watching *w = TheWatch().get();
    if (!w || w->stage != Stage::Fetching) return;
    if (status == 404) return Fail(*w, "the server has no replay " + w->id);
    // A status of zero or less is taken as no answer at all.
    if (status <= 0) return Fail(*w, "the server could not be reached");
    Fail(*w, "the server answered " + std::to_string(status));
}

void StartFetch(Watching &w) {
    // The score server's origin when the page names one, else its own.
    char *origin = plim_web_score_origin();
    const std::string path = (origin ? std::string(origin) : std::string()) + "/replays/" + w.id;
    // free does nothing when origin is null.
    std::free(origin);
    emscripten_async_wget2_data(path.c_str(), "GET", "", nullptr, 1, OnFetched, OnFetchFailed, nullptr);
}

// The page without its query: the game itself.
void LeaveToGame() { emscripten_run_script("location.href = location.pathname;"); }
#else
// Desktop builds never fetch, so a server watch fails at once.
void StartFetch(Watching &w) { Fail(w, "only the browser build fetches replays"); }
// Ends the desktop program, as Escape does.
void LeaveToGame() { bbError(""); }
#endif

void Restart(Watching &w) {
    // Starts again from the first recorded update with a new Playback. Begin needs the loader
    // finished, which is why the update calls this only after the load screen is over.
    w.playback = std::make_unique<Playback>(w.replay);
    w.playback->Begin();
    // Captures the starting picture, so something shows before the first step.
    w.frame.assign(bb_uzar_UZAR_Draw.Data(), bb_uzar_UZAR_Draw.Data() + bb_uzar_Sprtup * kEntrySize);
    w.paused = false;
    w.linger = 0;
}

// Acts only on a change, so every pause of the tune is followed by at most one resume.
void SetPaused(Watching &w, bool paused) {
    if (w.paused == paused) return;
    w.paused = paused;
    if (paused) bb_uzar_PauseTune();  // only when it plays
    else bb_uzar_ResumeTune();
}

// The list handed to the renderer as bb_uzar_Buffer hands it, without
// running the particles again: they move only with the game.
void HandOver() {
    // With nothing drawn, the buffer handed over earlier is left as it was.
    if (bb_uzar_Sprtup <= 0) return;
    const float *from = bb_uzar_UZAR_Draw.Data();
    std::copy(from, from + bb_uzar_Sprtup * kEntrySize, bb_uzar_UZAR_Buffer.Data());
    bb_uzar_Bufferup = bb_uzar_Sprtup;
    bb_uzar_Sprtup = 0;
}

// Built from the window's own virtual screen, not the recorded one.
struct Layout {
    float w = 800, h = 600;
    float Top() const { return h - kBarHeight; }
    float Mid() const { return h - kBarHeight / 2; }
    // At least 40 wide. With an 800-wide window the track is 800 - 252 - 128 - 16 = 404.
    float TrackW() const { return std::max(40.0f, w - kTrackX - kTimeW - 16); }
};

enum class Button { None, Pause, Again, Speed0, Speed1, Speed2, Track, Picture };

// Anything above the bar is the picture. Pause and Again are centred at x 28 and 72, each reaching
// 22 either side. For example, x 160 falls in the second speed button (152..196), giving Speed1;
// this relies on Speed0..Speed2 being consecutive in Button.
Button ButtonAt(const Layout &l, float x, float y) {
    if (y < l.Top()) return Button::Picture;
    if (std::abs(x - 28) <= kIconReach) return Button::Pause;
    if (std::abs(x - 72) <= kIconReach) return Button::Again;
    for (int i = 0; i < kSpeedCount; ++i) {
        const float left = kSpeedX + static_cast<float>(i) * (kSpeedW + 4);
        if (x >= left && x < left + kSpeedW) return static_cast<Button>(static_cast<int>(Button::Speed0) + i);
    }
    if (x >= kTrackX && x < kTrackX + l.TrackW()) return Button::Track;
    return Button::None;
}

void Controls(Watching &w, const Layout &l, bool finished) {
    const bool playing = w.stage == Stage::Playing && w.playback;
    // Escape ends the desktop program; in the browser it does nothing.
    if (Hit(KEY_ESCAPE)) {
#ifndef __EMSCRIPTEN__
        bbError("");
#endif
    }
    // From a failed watch, Enter or Space leaves for the game: the browser loads the page without
    // its query, and the desktop program ends.
    if (w.stage == Stage::Failed && (Hit(KEY_ENTER) || Hit(KEY_SPACE))) LeaveToGame();
    if (!playing) return;
    bool toggle = Hit(KEY_SPACE) || Hit(KEY_ENTER) || Letter('P') || Letter('K');
    bool again = Letter('R') || Hit(KEY_HOME);
    if (Digit(1)) w.speed = 0;
    if (Digit(2)) w.speed = 1;
    // Both 3 and 4 choose the fastest speed, 4x.
    if (Digit(4) || Digit(3)) w.speed = 2;
    if (Hit(KEY_RIGHT) || Hit(KEY_EQUALS) || Hit(KEY_NUMADD)) w.speed = std::min(w.speed + 1, kSpeedCount - 1);
    if (Hit(KEY_LEFT) || Hit(KEY_MINUS) || Hit(KEY_NUMSUBTRACT)) w.speed = std::max(w.speed - 1, 0);

    // A press of the pointer or a finger acts once, where it went down.
    const float *touch = bb_uzar_UZAR_Touch.Data();
    // Only a value of exactly 1 counts as down.
    const bool down = touch[touchPointerDown] == 1;
    if (down && !w.pointerWasDown) {
        switch (ButtonAt(l, touch[touchPointerX], touch[touchPointerY])) {
            case Button::Pause: case Button::Picture: toggle = true; break;
            case Button::Again: again = true; break;
            case Button::Speed0: w.speed = 0; break;
            case Button::Speed1: w.speed = 1; break;
            case Button::Speed2: w.speed = 2; break;
            default: break;
        }
    }
    w.pointerWasDown = down;

    // Once the replay is over, pause and again both restart it rather than pausing a game that no
    // longer steps.
    if (finished && (toggle || again)) {
        Restart(w);
    } else if (again) {
        Restart(w);
    } else if (toggle) {
        SetPaused(w, !w.paused);
    }
}

void Label(float x, float y, const std::string &text, float scale, float alignX, float alignY) {
    bb_uzar_SetSize(scale, kSameScale);
    bb_uzar_Text(x, y, String(text.c_str()), alignX, alignY);
}

// Text on a dark panel across the window: in the middle, or low (clear of
// the game-over banner).
void Panel(const Layout &l, const std::vector<std::string> &lines, bool low = false) {
    bb_uzar_ResetDraw();
    const float lineH = 34, height = lineH * static_cast<float>(lines.size()) + 24;
    // A low panel sits 16 units above the bar. Otherwise it is centred above the bar: in a
    // 600-high window, three lines are 126 high, so the panel starts at (552 - 126) / 2 = 213.
    const float top = low ? l.Top() - height - 16 : (l.Top() - height) / 2;
    bb_uzar_SetCol(0, 0, 0, 0.7f);
    // At most 680 wide, and 24 narrower than the window.
    bb_uzar_Rect(l.w / 2, top, std::min(l.w - 24, 680.0f), height, 1, 0);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i == 0) bb_uzar_SetCol(255, 220, 90, 1);
        else bb_uzar_SetCol(235, 235, 235, 1);
        Label(l.w / 2, top + 12 + lineH * static_cast<float>(i), lines[i], i == 0 ? 0.5f : 0.36f, 1, 0);
    }
}

void Bar(const Watching &w, const Layout &l, bool finished) {
    bb_uzar_ResetDraw();
    bb_uzar_SetCol(0, 0, 0, 0.6f);
    bb_uzar_Rect(0, l.Top(), l.w, kBarHeight, 0, 0);
    bb_uzar_SetCol(255, 255, 255, 1);
    bb_uzar_SetSize(kIconScale, kSameScale);
    // The icon offers Play whenever the game is not moving: paused or over.
    bb_uzar_DrawImg(kSetIcons, 28, l.Mid(), (w.paused || finished) ? kIconPlay : kIconPause);
    bb_uzar_SetSize(kIconScale, kSameScale);
    bb_uzar_DrawImg(kSetIcons, 72, l.Mid(), kIconAgain);
    for (int i = 0; i < kSpeedCount; ++i) {
        const float left = kSpeedX + static_cast<float>(i) * (kSpeedW + 4);
        const bool on = i == w.speed;
        if (on) bb_uzar_SetCol(255, 200, 60, 1);
        else bb_uzar_SetCol(80, 80, 96, 0.9f);
        bb_uzar_Rect(left, l.Mid(), kSpeedW, kSpeedH, 0, 1);
        if (on) bb_uzar_SetCol(20, 20, 20, 1);
        else bb_uzar_SetCol(230, 230, 230, 1);
        Label(left + kSpeedW / 2, l.Mid(), std::to_string(kSpeeds[i]) + "x", 0.32f, 1, 1);
    }
    const std::size_t total = w.replay.inputs.size();
    const std::size_t played = w.playback ? std::min(w.playback->Played(), total) : 0;
    // Part played: 1800 of 7200 updates gives 0.25, filling 101 of a 404-unit track, with the knob
    // at x 353.
    const float share = total > 0 ? static_cast<float>(played) / static_cast<float>(total) : 0;
    bb_uzar_SetCol(70, 70, 80, 1);
    bb_uzar_Rect(kTrackX, l.Mid(), l.TrackW(), kTrackH, 0, 1);
    bb_uzar_SetCol(90, 210, 110, 1);
    if (share > 0) bb_uzar_Rect(kTrackX, l.Mid(), l.TrackW() * share, kTrackH, 0, 1);
    bb_uzar_SetCol(255, 255, 255, 1);
    bb_uzar_Oval(kTrackX + l.TrackW() * share, l.Mid(), 16, 16, 1, 1);
    bb_uzar_SetCol(230, 230, 230, 1);
    Label(l.w - 10, l.Mid(), Clock(played) + " / " + Clock(total), 0.3f, 2, 1);
}

std::string Whose(const Replay &r) {
    const int d = (r.difficulty >= 1 && r.difficulty <= 3) ? r.difficulty : 0;
    return Printable(r.name) + " - " + kDifficulties[d];
}

// Says once, on standard output, whether the watched game came out as its
// file says (the desktop program's answer to a person or a script).
void Report(Watching &w) {
    // Runs once per watch; Restart does not reset reported, so watching again prints nothing new.
    if (w.reported) return;
    w.reported = true;
    const Final f = ReadFinal();
    const Playback &p = *w.playback;
    // Any fault counts as not reproducing. Levels are printed but not compared.
    const bool same = p.Fault().empty() && f.score == w.replay.score && f.events == w.replay.events &&
                      f.endReason == w.replay.endReason;
    std::printf("%s: score %d events %d end %d levels %d\n", same ? "reproduces" : "does not reproduce", f.score,
                f.events, f.endReason, f.levels);
    std::fflush(stdout);
}

}  // namespace

// An empty answer means the replay can be played. Otherwise it gives the reason for a person to
// read, and out is then unspecified.
std::string CheckForWatching(const std::vector<std::uint8_t> &bytes, Replay &out) {
    const ReadError error = Decode(bytes, out);
    if (error != ReadError::None) return std::string("the file is damaged: ") + Describe(error);
    // A replay whose rules digest differs from these rules cannot be checked here, so it is
    // refused.
    if (out.rules != RulesDigest()) return "it was recorded with rules this game does not know";
    return "";
}

void Watch(const Replay &r) {
    TheWatch() = std::make_unique<Watching>();
    // Left in Playing with no Playback, so the first update after loading calls Restart.
    TheWatch()->replay = r;
}

void WatchFromServer(const std::string &id) {
    TheWatch() = std::make_unique<Watching>();
    Watching &w = *TheWatch();
    w.id = id;
    w.stage = Stage::Fetching;
    StartFetch(w);
}

bool IsWatching() { return TheWatch() != nullptr; }

}  // namespace replay

// False when no watch is set, so the caller runs the game's own update instead.
bool bb_game_ReplayWatchUpdate() {
    using namespace replay;
    auto &watch = TheWatch();
    if (!watch) return false;
    Watching &w = *watch;
    bb_uzar_Sprtup = 0;
    bb_uzar_ResetDraw();
    bb_uzar_UpdateWorld();
    // Until the loader is done, only the load screen is shown.
    if (bb_uzar_UZAR_Loader > 0) {
        bb_game_App->p_LoadScreen();
        bb_uzar_Buffer();
        return true;
    }
    // The window's own virtual screen (the render laid it out); the game
    // steps on the recorded one.
    Layout layout{static_cast<float>(bb_uzar_jscrw), static_cast<float>(bb_uzar_jscrh)};

    // 20 * 60 updates: twenty seconds at the 60 updates a second that Clock counts.
    if (w.stage == Stage::Fetching && ++w.waited > kFetchDeadline) Fail(w, "the server did not answer");
    if (w.stage == Stage::Playing && !w.playback) Restart(w);
    // Taken before Controls, so a press on a finished or faulted replay restarts it.
    const bool finished = w.playback && (w.playback->Finished() || !w.playback->Fault().empty());
    Controls(w, layout, finished);

    if (w.stage == Stage::Playing && w.playback && !w.paused) {
        Playback &p = *w.playback;
        bool stepped = false;
        // Steps up to the speed's count, stopping early at the end or a fault. stepped keeps only
        // the last Step's result, so the picture is kept only when the last step succeeded.
        for (int i = 0; i < kSpeeds[w.speed] && !p.Finished() && p.Fault().empty(); ++i) stepped = p.Step(false);
        if (stepped) w.frame.assign(bb_uzar_UZAR_Draw.Data(), bb_uzar_UZAR_Draw.Data() + bb_uzar_Sprtup * kEntrySize);
        // Step sets the recorded screen size; the window's own size is put back for the render.
        bb_uzar_jscrw = static_cast<int>(layout.w);
        bb_uzar_jscrh = static_cast<int>(layout.h);
    }
    const bool over = w.playback && (w.playback->Finished() || !w.playback->Fault().empty());
    if (over) Report(w);

    // The game's picture, then the watch's own over it.
    const std::size_t entries = std::min(w.frame.size(), static_cast<std::size_t>(kLastRecorded * kEntrySize));
    // The kept picture is drawn first, capped at kLastRecorded entries, and the watch's panel and
    // bar go over it.
    std::copy(w.frame.begin(), w.frame.begin() + static_cast<std::ptrdiff_t>(entries), bb_uzar_UZAR_Draw.Data());
    bb_uzar_Sprtup = static_cast<int>(entries / kEntrySize);
    switch (w.stage) {
        case Stage::Fetching:
            Panel(layout, {"Replay " + w.id, "Fetching it from the server..."});
            break;
        case Stage::Failed:
            Panel(layout, {"This replay cannot be watched", w.failure,
#ifdef __EMSCRIPTEN__
                           "Enter or Space: play Plimwick"
#else
                           "Escape: leave"
#endif
                          });
            break;
        case Stage::Playing:
            // The end panel sits low, clear of the game-over banner.
            if (over) {
                const Final f = ReadFinal();
                Panel(layout, {"End of the replay", Whose(w.replay) + " - score " + std::to_string(f.score),
                               "Space or R: watch again"},
                      true);
            } else if (w.paused) {
                Panel(layout, {"Paused", Whose(w.replay), "Space: go on - 1 2 4: speed - R: from the start"});
            }
            Bar(w, layout, over);
            break;
    }
    // Hands the draw list to the renderer without running the particles, so they move only when
    // the game steps.
    HandOver();

#ifndef __EMSCRIPTEN__
    // The desktop program ends a little after the last picture; the page
    // stays, offering to watch again.
    if (over && ++w.linger > kWatchLinger) bbError("");
#endif
    // True whenever a watch is set, so the game's own update does not run.
    return true;
}
