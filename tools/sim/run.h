// A headless run of whole games played by the bot, one line per level.
#pragma once

#include <ostream>
#include <string>

namespace plimsim {

struct RunOptions {
    int difficulty = 1;         // 1 "Easy", 2 "Normal", 3 "Hard"
    int seed = 1;               // the millisecond clock at the first update
    int levels = 30;            // levels to play; a game that ends early is followed by another
    std::string dataDir;        // the data folder; empty for the one beside the executable
    bool residentSize = false;  // add the process's resident size to every line
    bool lookAhead = true;      // the bot plays its way ahead before taking it
};

// One level's line: "level L layout N theme T updates U tiles K score S
// lives V end E", where E is "complete" for a painted-out level and
// otherwise the game's end reason (0 lives, 2 quit, 4 time).
// Plays until options.levels levels have ended; returns the number of games
// started.
int Run(const RunOptions &options, std::ostream &out);

}  // namespace plimsim
