// The replay files the desktop program keeps beside the stored profile, in a
// folder "replays" next to it: the last 20 games ("recent-N.plwr", N rising)
// and the best game of each difficulty ("best-D.plwr"). Every file is
// written whole to a temporary name and renamed into place, so a crash never
// leaves half a replay under a real name.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "game/replay_format.h"

namespace replay {

constexpr int kRecentKept = 20;

// The folder beside the profile file the program uses.
std::string DefaultShelfFolder();

// Writes bytes to path through path + ".writing"; false on any failure (the
// old file, if any, is then untouched).
bool WriteFileAtomically(const std::string &path, const std::vector<std::uint8_t> &bytes);
// Reads at most maxBytes + 1 bytes (so a caller can tell a file that is too
// large); false if it cannot be opened.
bool ReadFileBounded(const std::string &path, std::size_t maxBytes, std::vector<std::uint8_t> &bytes);

// Keeps one finished game in folder (made if missing). False if a file could
// not be written.
bool KeepOnShelf(const std::string &folder, const Replay &replay, const std::vector<std::uint8_t> &bytes);

}  // namespace replay
