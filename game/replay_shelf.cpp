/*
 * Keeps finished games as files in one folder: each game is written as recent-N.plwr, with N one
 * past the highest number already there, and the oldest recent files beyond kRecentKept are
 * removed. best-D.plwr is rewritten when the new score is higher than the stored one, or when the
 * stored one cannot be opened or decoded. Every write goes through WriteFileAtomically.
 */
#include "game/replay_shelf.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "engine/files/files.h"

namespace replay {

namespace fs = std::filesystem;

namespace {

// The number of a "recent-N.plwr" name, or -1.
long RecentNumber(const std::string &name) {
    // "recent-.plwr", with no digits between head and tail, fails the size test.
    const std::string head = "recent-", tail = ".plwr";
    if (name.size() <= head.size() + tail.size() || name.rfind(head, 0) != 0 ||
        name.compare(name.size() - tail.size(), tail.size(), tail) != 0)
        return -1;
    const std::string digits = name.substr(head.size(), name.size() - head.size() - tail.size());
    // At most nine digits, so stol always fits a long, even a 32-bit one. Leading zeros are
    // accepted: "recent-007.plwr" gives 7.
    if (digits.size() > 9 || !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return -1;
    return std::stol(digits);
}

}  // namespace

std::string DefaultShelfFolder() {
    const fs::path profile(bbStateFilePath(bbExecutableFolder()).ToUtf8());
    return (profile.parent_path() / "replays").string();
}

bool WriteFileAtomically(const std::string &path, const std::vector<std::uint8_t> &bytes) {
    // The bytes go to a temporary file first. If a write, flush, close or rename fails, the
    // temporary file is removed and the file at path is left untouched.
    const std::string temp = path + ".writing";
    std::FILE *file = std::fopen(temp.c_str(), "wb");
    if (!file) return false;
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size() && std::fflush(file) == 0;
    if (std::fclose(file) != 0 || !written) {
        std::remove(temp.c_str());
        return false;
    }
    std::error_code error;
    fs::rename(temp, path, error);
    if (error) {
        std::remove(temp.c_str());
        return false;
    }
    return true;
}

bool ReadFileBounded(const std::string &path, std::size_t maxBytes, std::vector<std::uint8_t> &bytes) {
    std::FILE *file = std::fopen(path.c_str(), "rb");
    if (!file) return false;
    // One byte beyond maxBytes is requested, so a file longer than maxBytes comes back with
    // maxBytes + 1 bytes. A failed read still returns true, with fewer bytes than the file holds.
    bytes.assign(maxBytes + 1, 0);
    bytes.resize(std::fread(bytes.data(), 1, bytes.size(), file));
    std::fclose(file);
    return true;
}

bool KeepOnShelf(const std::string &folder, const Replay &replay, const std::vector<std::uint8_t> &bytes) {
    std::error_code error;
    fs::create_directories(folder, error);
    if (error) return false;
    std::vector<long> recent;
    for (const auto &entry : fs::directory_iterator(folder, error)) {
        const long n = RecentNumber(entry.path().filename().string());
        if (n >= 0) recent.push_back(n);
    }
    std::sort(recent.begin(), recent.end());
    // Numbers are never reused: with 3 and 7 present, the next file is recent-8.plwr.
    const long next = recent.empty() ? 1 : recent.back() + 1;
    bool ok = WriteFileAtomically((fs::path(folder) / ("recent-" + std::to_string(next) + ".plwr")).string(), bytes);
    if (ok) {
        recent.push_back(next);
        // The oldest go once more than kRecentKept are there.
        for (std::size_t i = 0; i + kRecentKept < recent.size(); ++i)
            fs::remove(fs::path(folder) / ("recent-" + std::to_string(recent[i]) + ".plwr"), error);
    }

    // The best of its difficulty when it beats the one kept (or none is, or
    // the kept one cannot be read).
    const std::string best = (fs::path(folder) / ("best-" + std::to_string(replay.difficulty) + ".plwr")).string();
    std::vector<std::uint8_t> old;
    Replay kept;
    // The || stops at the first true test, so Decode runs only on a file that could be opened. The
    // new game's score is compared only against a best file that decoded.
    if (!ReadFileBounded(best, kMaxFileBytes, old) || Decode(old, kept) != ReadError::None || replay.score > kept.score)
        ok = WriteFileAtomically(best, bytes) && ok;
    return ok;
}

}  // namespace replay
