// A recorded game: what the play update read on every update of one game,
// with the seed it started from, and what it reached. The file is small and
// self-checking:
//
//   offset size
//   0      8    magic "PLWKRPLY"
//   8      2    format version (1)
//   10     8    rules digest (the rules version and the 300 layouts)
//   18     1    difficulty 1..3
//   19     4    seed the game's generator started from
//   23     17   player ID (digits)
//   40     13   player name (characters 32..126)
//   53     4    updates recorded
//   57     4    score reached
//   61     4    scoring events
//   65     1    end reason
//   66     4    levels started
//   70     2    virtual screen width at the start
//   72     2    virtual screen height at the start
//   74     4    bytes of the input stream that follows
//   78     n    input stream
//   78+n   4    CRC-32 of everything before it
//
// Numbers are little-endian. The input stream is a list of tokens, one byte
// each plus what a token says follows:
//   0LLLDDDD  L+1 updates (1..8) in which the play ran with directions D held
//   1000DDDD  a varint n: n+9 updates in which the play ran with D held
//   10010000  a varint n: n+1 updates in which the play did not run (paused,
//             or an overlay open)
//   10100000  one update in which the play did not run and the player quit
//   10110000  two 16-bit numbers: the virtual screen from the next update on
// D is bit 0 up, bit 1 left, bit 2 right, bit 3 down. A varint is 7 bits a
// byte, low first, at most 4 bytes. Anything else is damage.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace replay {

constexpr char kMagic[8] = {'P', 'L', 'W', 'K', 'R', 'P', 'L', 'Y'};
constexpr std::uint16_t kFormatVersion = 1;
constexpr std::size_t kHeaderBytes = 78;
constexpr std::size_t kIdLength = 17;
constexpr std::size_t kNameLength = 13;

// Longest game a replay may hold: eight hours of updates. Nothing longer is
// read, let alone run.
constexpr std::uint32_t kMaxUpdates = 8u * 60 * 60 * 60;
// No real game comes near this; a larger file is refused unread.
constexpr std::size_t kMaxFileBytes = 1u << 20;

// Directions as the play reads them.
constexpr std::uint8_t kUp = 1, kLeft = 2, kRight = 4, kDown = 8;

// One update's input.
struct Input {
    bool ran = true;        // the play update ran (not paused, no overlay)
    std::uint8_t dirs = 0;  // directions held, when it ran
    bool quit = false;      // the player quit from the pause menu
    bool operator==(const Input &) const = default;
};

struct Screen {
    int width = 800, height = 600;
    bool operator==(const Screen &) const = default;
};

// A screen size that applies from update `from` on.
struct ScreenChange {
    std::uint32_t from = 0;
    Screen screen;
    bool operator==(const ScreenChange &) const = default;
};

struct Replay {
    std::uint64_t rules = 0;
    int difficulty = 1;
    std::int32_t seed = 0;
    std::string playerId;  // 17 digits
    std::string name;      // 13 characters, space padded
    std::int32_t score = 0;
    std::int32_t events = 0;
    int endReason = 0;
    std::int32_t levels = 0;
    Screen screen;
    std::vector<Input> inputs;  // one per update
    std::vector<ScreenChange> screens;
};

enum class ReadError {
    None,
    Empty,
    TooLarge,
    NotAReplay,     // wrong magic
    Version,        // a format version this program does not read
    CutShort,       // ends before what its header promises
    Checksum,       // the bytes were changed after writing
    Malformed,      // a field or token out of its range
    TooLong,        // more updates than a replay may hold
};

const char *Describe(ReadError error);

// The digest of the rules this program plays by: their version and the 300
// layouts. A replay made by other rules cannot be checked by these.
std::uint64_t RulesDigest();

// The file's bytes. The inputs are run-length coded; a ten-minute game takes
// a few kilobytes.
std::vector<std::uint8_t> Encode(const Replay &replay);

// Reads a file, checking everything; on any fault `out` is left unspecified.
// Reads at most kMaxUpdates inputs, whatever the tokens claim.
ReadError Decode(const std::uint8_t *data, std::size_t size, Replay &out);
inline ReadError Decode(const std::vector<std::uint8_t> &bytes, Replay &out) {
    return Decode(bytes.data(), bytes.size(), out);
}

std::uint32_t Crc32(const std::uint8_t *data, std::size_t size);

}  // namespace replay
