#include "game/replay_recorder.h"

#include <deque>
#include <memory>
#include <optional>
#include <utility>

#include "engine/net/http.h"
#include "framework/profile.h"
#include "framework/uzar.h"
#include "game/my_game.h"
#include "game/online_client.h"
#include "game/replay_play.h"
#include "game/replay_watch.h"
#include "game/tower.h"

namespace replay {

namespace {

const char kUnnamed[] = "Enter Name   ";
// Each game type owns 20 slots of the score area; its best score and that
// score's events sit at the first slot and ten further on.
constexpr int kTypeSlots = 20;
constexpr int kEventsOffset = 10;
// Replays waiting to be sent beyond this many are dropped, oldest first.
constexpr std::size_t kMaxPending = 4;
// A failed send is tried again this many times, the first after a pause.
constexpr int kSendAttempts = 3;
constexpr int kRetryUpdates = 600;
constexpr int kReplyBodyLimit = 4096;
constexpr int kSendDeadlineMs = 30000;

std::uint8_t Directions() {
    std::uint8_t d = 0;
    if (bb_uzar_PlayKey(ctlUp) != 0) d |= kUp;
    if (bb_uzar_PlayKey(ctlLeft) != 0) d |= kLeft;
    if (bb_uzar_PlayKey(ctlRight) != 0) d |= kRight;
    if (bb_uzar_PlayKey(ctlDown) != 0) d |= kDown;
    return d;
}

Screen CurrentScreen() { return Screen{bb_uzar_jscrw, bb_uzar_jscrh}; }

struct Pending {
    std::vector<std::uint8_t> bytes;
    int difficulty = 0;
    std::int32_t score = 0, events = 0;
    bool afterReport = false;  // the game's score has been recorded (and reported when due)
    int attempts = 0;
    int wait = 0;              // updates before the next attempt
};

class Uploader : public c_IOnHttpRequestComplete {
public:
    ~Uploader() override {
        // A request still in flight at exit belongs to the socket layer,
        // which outlives this; it is left to the process's end.
        if (request_ && request_->p_Idle()) delete request_;
        if (done_ && done_->p_Idle()) delete done_;
    }

    void Add(Pending pending) {
        pending_.push_back(std::move(pending));
        while (pending_.size() > kMaxPending) pending_.pop_front();
    }

    // The game has recorded its scores: waiting replays may go after the
    // report (if one went out) has had its reply.
    void ScoresRecorded() {
        for (Pending &p : pending_) p.afterReport = true;
    }

    void Pump() {
        if (done_ && done_->p_Idle()) {
            delete done_;
            done_ = nullptr;
        }
        if (request_ || done_ || pending_.empty()) return;
        Pending &p = pending_.front();
        if (!p.afterReport) return;
        if (p.wait > 0) {
            --p.wait;
            return;
        }
        // One exchange at a time: never beside a score report.
        if (bb_uzar_UZAR_AllowName == 0 || bb_uzar_UZAR_CanSend != 1) return;
        if (!bb_game_App || bb_game_App->m__webRequest) return;
        // Only the score the report carried is worth proving: the best of
        // its game type.
        const int first = kTypeSlots * p.difficulty;
        if (first + kEventsOffset >= bb_uzar_UZAR_Score.Length() || bb_uzar_UZAR_Score[first] != p.score ||
            bb_uzar_UZAR_Score[first + kEventsOffset] != p.events || p.score <= 0) {
            pending_.pop_front();
            return;
        }
        if (bb_uzar_MyName() == kUnnamed) return;
        const String server = bb_game_ScoreServer();
        if (server.Empty()) return;
        bb_uzar_UZAR_CanSend = 0;
        request_ = (new c_HttpRequest)->m_new2("POST", server + "/replays", this);
        request_->p_SetLimits(kReplyBodyLimit, kSendDeadlineMs);
        request_->p_Send2(String::FromBytes(p.bytes.data(), p.bytes.size()), "application/octet-stream", "ascii");
    }

    int p_OnHttpRequestComplete(c_HttpRequest *request) override {
        if (!request || request != request_) return 0;
        request_ = nullptr;
        done_ = request;
        bb_uzar_UZAR_CanSend = 1;
        const int status = request->p_Status();
        if (pending_.empty()) return 0;
        Pending &p = pending_.front();
        // Accepted, or refused for good (too large, not a replay): done with
        // it. A failed exchange or a busy server: later, a few times.
        if (status == 202 || status == 400 || status == 413 || ++p.attempts >= kSendAttempts) {
            sent_ += status == 202 ? 1 : 0;
            pending_.pop_front();
        } else {
            p.wait = kRetryUpdates;
        }
        return 0;
    }

    std::size_t Size() const { return pending_.size(); }

private:
    std::deque<Pending> pending_;
    c_HttpRequest *request_ = nullptr;
    c_HttpRequest *done_ = nullptr;
    int sent_ = 0;
};

class Recorder {
public:
    void AfterControls() {
        mode_ = bb_uzar_UZAR_GameMode;
        ended_ = bb_uzar_UZAR_EndofGame > 0;
        ran_ = mode_ == kModePlaying && bb_uzar_UZAR_OptCred == kOverlayNone &&
               (ended_ || bb_uzar_UZAR_Paused == 0);
        dirs_ = Directions();
        screen_ = CurrentScreen();
        // While the play does not run, nothing that runs instead (the pause
        // menu, an overlay) may move the generator the game draws from.
        kept_ = (mode_ == kModePlaying && !ran_) ? std::optional<int>(bb_random_Seed) : std::nullopt;
    }

    void AfterScreens() {
        if (kept_) bb_random_Seed = *kept_;
        kept_.reset();
        if (mode_ == kModeStartGame && bb_uzar_UZAR_GameMode == kModePlaying) Start();
        if (mode_ == kModePlaying && game_) Add();
        if (mode_ == kModePlaying && game_ && bb_uzar_UZAR_GameMode != kModePlaying) Finish();
        if (mode_ == kModeLeaveToMenus) uploader_.ScoresRecorded();
        uploader_.Pump();
    }

    std::size_t Updates() const { return game_ ? game_->inputs.size() : 0; }

    Shelf shelf;
    std::vector<std::uint8_t> last;
    Uploader uploader_;

private:
    void Start() {
        game_ = std::make_unique<Replay>();
        game_->rules = RulesDigest();
        game_->difficulty = bb_uzar_UZAR_GameType;
        game_->seed = bb_uzar_UZAR_Seed;
        game_->playerId = bb_uzar_MyUserID().ToUtf8();
        game_->name = bb_uzar_MyName().ToUtf8();
        game_->screen = screen_;
        lastScreen_ = screen_;
    }

    void Add() {
        if (game_->inputs.size() >= kMaxUpdates) return;  // longer games are not kept
        if (!(screen_ == lastScreen_)) {
            game_->screens.push_back(ScreenChange{static_cast<std::uint32_t>(game_->inputs.size()), screen_});
            lastScreen_ = screen_;
        }
        const bool quit = !ran_ && !ended_ && bb_uzar_UZAR_EndofGame > 0;
        game_->inputs.push_back(Input{ran_, ran_ ? dirs_ : std::uint8_t{0}, quit});
    }

    void Finish() {
        std::unique_ptr<Replay> game = std::move(game_);
        if (game->inputs.size() >= kMaxUpdates) return;
        const Final f = ReadFinal();
        game->score = f.score;
        game->events = f.events;
        game->levels = f.levels;
        game->endReason = f.endReason;
        if (game->difficulty < 1 || game->difficulty > 3) return;
        last = Encode(*game);
        if (shelf) shelf(*game, last);
        uploader_.Add(Pending{last, game->difficulty, game->score, game->events, false, 0, 0});
    }

    int mode_ = 0;
    bool ended_ = false, ran_ = false;
    std::uint8_t dirs_ = 0;
    Screen screen_, lastScreen_;
    std::optional<int> kept_;
    std::unique_ptr<Replay> game_;
};

Recorder &TheRecorder() {
    static Recorder recorder;
    return recorder;
}

}  // namespace

void SetShelf(Shelf shelf) { TheRecorder().shelf = std::move(shelf); }

const std::vector<std::uint8_t> &LastRecorded() { return TheRecorder().last; }

std::size_t RecordingUpdates() { return TheRecorder().Updates(); }

std::size_t PendingUploads() { return TheRecorder().uploader_.Size(); }

}  // namespace replay

void bb_game_ReplayAfterControls() {
    if (!replay::IsWatching()) replay::TheRecorder().AfterControls();
}

void bb_game_ReplayAfterScreens() {
    if (!replay::IsWatching()) replay::TheRecorder().AfterScreens();
}
