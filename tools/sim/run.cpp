/*
 * Plays whole games on a headless host whose clock starts at the seed, asking the bot for a key
 * before each update and printing one line per level as it ends. After each update the checks go
 * in a fixed order: a changed level number prints "complete" and starts a new level record, an
 * ended game prints its end reason, and a level past the update limit prints "stuck" and ends the
 * whole run. `ended` counts lines across games, so a game that ends early is followed by another
 * until enough levels have ended.
 */
#include "tools/sim/run.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "framework/uzar.h"
#include "game/layouts.h"
#include "game/tower.h"
#include "tools/sim/bot.h"
#include "tools/sim/host.h"

namespace plimsim {

namespace {

using tower::Cell;
using tower::Plr;

// A game that no longer moves towards its end is given up after this many
// updates (far beyond a level's clock plus its pay-out).
constexpr long long kLevelUpdateLimit = 20000;
// Bounds the walk back to the menus; if they are not reached in time, the next game is still
// chosen over whatever mode the game is in.
constexpr long long kMenuUpdateLimit = 1000;

// Which of the compiled-in layouts the grid holds, -1 if none.
int LayoutInGrid() {
    // A cell matches when "has a tile" (tile value above 0) agrees with the layout's character
    // being '1'; the first layout whose every cell agrees is returned, so two identical layouts
    // always report the lower number.
    for (int n = 0; n < bb_levs_Count; ++n) {
        const String cells = bb_levs_GetLevDat(n);
        bool same = true;
        for (int y = 0; y < kTowerRows && same; ++y)
            for (int x = 0; x < kTowerColumns && same; ++x)
                same = (Cell(x, y, cellTile) > 0) == (cells[x + kTowerColumns * y] == '1');
        if (same) return n;
    }
    return -1;
}

int TileCount() {
    int tiles = 0;
    for (int y = 0; y < kTowerRows; ++y)
        for (int x = 0; x < kTowerColumns; ++x)
            if (Cell(x, y, cellTile) > 0) ++tiles;
    return tiles;
}

// The second field of statm is resident pages, counted here as 4 kB each; if the file cannot be
// read both stay 0 and 0 is printed.
long long ResidentKb() {
    std::ifstream statm("/proc/self/statm");
    long long pages = 0, resident = 0;
    statm >> pages >> resident;
    return resident * 4;
}

struct Level {
    int number = 0;
    int layout = -1;
    int theme = 0;
    int tiles = 0;
    long long startUpdate = 0;
};

// Taken right after the update that started the level, so the printed updates count only this
// level's updates.
Level Begin(const Host &host) {
    Level level;
    level.number = static_cast<int>(Plr(plrLevel));
    level.layout = LayoutInGrid();
    level.theme = static_cast<int>(Plr(plrTower));
    level.tiles = TileCount();
    level.startUpdate = host.Updates();
    return level;
}

void Print(std::ostream &out, const Level &level, const Host &host, const std::string &end, bool resident) {
    out << "level " << level.number << " layout " << level.layout << " theme " << level.theme << " updates "
        << host.Updates() - level.startUpdate << " tiles " << level.tiles << " score "
        << static_cast<long long>(Plr(plrScore)) << " lives " << static_cast<int>(Plr(plrLives)) << " end " << end;
    if (resident) out << " rss_kb " << ResidentKb();
    out << "\n";
    out.flush();
}

}  // namespace

int Run(const RunOptions &options, std::ostream &out) {
    Host host(options.dataDir.empty() ? Host::DataBesideExecutable() : options.dataDir, options.seed);
    host.Start();
    host.FinishLoading();

    Bot bot(options.lookAhead);
    int held = 0;
    // Key events go to the host only on a change: holding Left and choosing Left again sends
    // nothing; choosing Up sends KeyUp(Left) then KeyDown(Up); choosing 0 only releases.
    auto hold = [&](int key) {
        if (key == held) return;
        if (held) host.KeyUp(held);
        if (key) host.KeyDown(key);
        held = key;
    };

    int ended = 0;
    int games = 0;
    while (ended < options.levels) {
        ++games;
        host.ChooseDifficulty(options.difficulty);
        host.Update();
        // If one update after the choice the game is not playing, the run stops and the count
        // includes this unstarted game.
        if (bb_uzar_UZAR_GameMode != kModePlaying) break;
        Level level = Begin(host);
        while (ended < options.levels) {
            hold(bot.Choose());
            const float livesBefore = Plr(plrLives);
            host.Update();
            if (Plr(plrLives) < livesBefore && std::getenv("PLIM_BOT_DEBUG")) std::fprintf(stderr, "LIFE LOST at update %lld\n", host.Updates());
            // The level change is checked before the end of the game, so an update that does both
            // prints "complete" and the end is seen on a later update.
            if (static_cast<int>(Plr(plrLevel)) != level.number) {
                Print(out, level, host, "complete", options.residentSize);
                ++ended;
                level = Begin(host);
                continue;
            }
            if (bb_uzar_UZAR_EndofGame > 0) {
                Print(out, level, host, std::to_string(bb_uzar_UZAR_EndReason), options.residentSize);
                ++ended;
                break;
            }
            // Returns at once, skipping the walk to the menus, so the run ends with fewer lines
            // than asked.
            if (host.Updates() - level.startUpdate > kLevelUpdateLimit) {
                Print(out, level, host, "stuck", options.residentSize);
                return games;
            }
        }
        // Back through the game-over banner to the menus, where the next
        // game is chosen.
        hold(0);
        if (std::getenv("PLIM_BOT_DEBUG")) std::fprintf(stderr, "IMAGINED %lld REAL %lld\n", bot.Imagined(), host.Updates());
        for (long long i = 0; i < kMenuUpdateLimit && bb_uzar_UZAR_GameMode != kModeMenus; ++i) host.Update();
    }
    return games;
}

}  // namespace plimsim
