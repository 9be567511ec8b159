/*
 * Turns a replay into one byte buffer and back. The buffer holds a fixed header of little-endian
 * fields, then a token stream of the per-update inputs and screen changes, then a CRC-32 of every
 * byte before it. Encode writes the header, has EncodeInputs pack the inputs into a separate
 * Writer, and prefixes that stream with its length. Decode runs the same steps in reverse. It
 * checks sizes before each read and the checksum before any field, and it refuses streams whose
 * lengths, counts or values fall outside the limits.
 */
#include "game/replay_format.h"

#include <cstring>


namespace replay {

namespace {

// Token tags sit in the high nibble. A short run is any byte with the high bit clear. A long run
// carries the directions in its low nibble, and the other three tags need a zero low nibble.
constexpr std::uint8_t kLongRun = 0x80;
constexpr std::uint8_t kPausedRun = 0x90;
constexpr std::uint8_t kQuit = 0xA0;
constexpr std::uint8_t kScreen = 0xB0;
// One to eight updates fit as count minus one in bits 4 to 6 of a short-run byte.
constexpr int kShortRunMax = 8;
// Four 7-bit groups cap a decoded varint at 2^28 - 1.
constexpr int kVarintBytes = 4;

// Appends values least significant byte first.
class Writer {
public:
    void U8(std::uint8_t v) { bytes.push_back(v); }
    void U16(std::uint16_t v) {
        for (int i = 0; i < 2; ++i) U8(static_cast<std::uint8_t>(v >> (8 * i)));
    }
    void U32(std::uint32_t v) {
        for (int i = 0; i < 4; ++i) U8(static_cast<std::uint8_t>(v >> (8 * i)));
    }
    void U64(std::uint64_t v) {
        for (int i = 0; i < 8; ++i) U8(static_cast<std::uint8_t>(v >> (8 * i)));
    }
    // Writes exactly length bytes, cutting a longer text or filling a shorter one with pad.
    void Text(const std::string &text, std::size_t length, char pad) {
        for (std::size_t i = 0; i < length; ++i) U8(static_cast<std::uint8_t>(i < text.size() ? text[i] : pad));
    }
    // Seven low bits per byte, lowest first, with the high bit set while more follow; 300 becomes
    // 0xAC 0x02.
    void Varint(std::uint32_t v) {
        do {
            std::uint8_t b = v & 0x7F;
            v >>= 7;
            if (v) b |= 0x80;
            U8(b);
        } while (v);
    }
    std::vector<std::uint8_t> bytes;
};

// The reads do not check bounds, so callers first confirm with Has or with the stream's end that
// the bytes are there.
class Reader {
public:
    Reader(const std::uint8_t *data, std::size_t size) : data_(data), size_(size) {}
    // Holds only while at_ never passes size_, since the subtraction is unsigned.
    bool Has(std::size_t n) const { return size_ - at_ >= n; }
    std::uint8_t U8() { return data_[at_++]; }
    std::uint16_t U16() {
        std::uint16_t v = 0;
        for (int i = 0; i < 2; ++i) v = static_cast<std::uint16_t>(v | (U8() << (8 * i)));
        return v;
    }
    std::uint32_t U32() {
        std::uint32_t v = 0;
        for (int i = 0; i < 4; ++i) v |= static_cast<std::uint32_t>(U8()) << (8 * i);
        return v;
    }
    std::uint64_t U64() {
        std::uint64_t v = 0;
        for (int i = 0; i < 8; ++i) v |= static_cast<std::uint64_t>(U8()) << (8 * i);
        return v;
    }
    std::string Text(std::size_t n) {
        std::string s(reinterpret_cast<const char *>(data_ + at_), n);
        at_ += n;
        return s;
    }
    // False when the stream ends inside it or it runs past kVarintBytes.
    bool Varint(std::uint32_t &v) {
        v = 0;
        for (int i = 0; i < kVarintBytes; ++i) {
            if (!Has(1)) return false;
            const std::uint8_t b = U8();
            v |= static_cast<std::uint32_t>(b & 0x7F) << (7 * i);
            if (!(b & 0x80)) return true;
        }
        return false;
    }
    std::size_t At() const { return at_; }

private:
    const std::uint8_t *data_;
    std::size_t size_;
    std::size_t at_ = 0;
};

bool Digits(const std::string &s) {
    for (char c : s)
        if (c < '0' || c > '9') return false;
    return true;
}

bool Printable(const std::string &s) {
    for (char c : s)
        if (c < 32 || c > 126) return false;
    return true;
}

// The virtual screen's longer side is always 800 units.
bool ValidScreen(int w, int h) { return w >= 1 && h >= 1 && w <= 800 && h <= 800 && (w == 800 || h == 800); }

// Screen changes are written just before the first input they apply to. A quit is always its own
// one-update token. Every other stretch of equal inputs becomes a paused, short or long run.
void EncodeInputs(const Replay &r, Writer &w) {
    std::size_t nextScreen = 0;
    const std::size_t n = r.inputs.size();
    std::size_t i = 0;
    while (i < n) {
        while (nextScreen < r.screens.size() && r.screens[nextScreen].from <= i) {
            w.U8(kScreen);
            w.U16(static_cast<std::uint16_t>(r.screens[nextScreen].screen.width));
            w.U16(static_cast<std::uint16_t>(r.screens[nextScreen].screen.height));
            ++nextScreen;
        }
        const Input &in = r.inputs[i];
        if (in.quit) {
            w.U8(kQuit);
            ++i;
            continue;
        }
        // A run ends at the next different input or the next screen change.
        const std::size_t limit = nextScreen < r.screens.size() ? r.screens[nextScreen].from : n;
        std::size_t j = i + 1;
        while (j < limit && j < n && r.inputs[j] == in) ++j;
        const auto count = static_cast<std::uint32_t>(j - i);
        if (!in.ran) {
            w.U8(kPausedRun);
            w.Varint(count - 1);
        } else if (count <= kShortRunMax) {
            // Three updates with directions 5 give ((3 - 1) << 4) | 5 = 0x25.
            w.U8(static_cast<std::uint8_t>(((count - 1) << 4) | (in.dirs & 0x0F)));
        } else {
            // Twenty updates with directions 2 give 0x82, then varint 20 - 9 = 11.
            w.U8(static_cast<std::uint8_t>(kLongRun | (in.dirs & 0x0F)));
            w.Varint(count - kShortRunMax - 1);
        }
        i = j;
    }
    // A change after the last update still belongs to the game's record.
    for (; nextScreen < r.screens.size(); ++nextScreen) {
        w.U8(kScreen);
        w.U16(static_cast<std::uint16_t>(r.screens[nextScreen].screen.width));
        w.U16(static_cast<std::uint16_t>(r.screens[nextScreen].screen.height));
    }
}

// Reads tokens up to end and appends inputs until exactly promised updates are stored. Each
// failure returns at once, leaving what was decoded so far in out.
ReadError DecodeInputs(Reader &rd, std::size_t end, std::uint32_t promised, Replay &out) {
    auto push = [&](Input in, std::uint32_t count) {
        // Counted before anything is stored: a run claiming billions of
        // updates is refused, not allocated.
        if (count > promised - static_cast<std::uint32_t>(out.inputs.size())) return false;
        out.inputs.insert(out.inputs.end(), count, in);
        return true;
    };
    while (rd.At() < end) {
        const std::uint8_t t = rd.U8();
        std::uint32_t v = 0;
        // High bit clear: a short run whose count is bits 4 to 6 plus one.
        if (!(t & 0x80)) {
            if (!push(Input{true, static_cast<std::uint8_t>(t & 0x0F), false}, ((t >> 4) & 0x07) + 1u))
                return ReadError::TooLong;
            continue;
        }
        switch (t & 0xF0) {
            case kLongRun:
                // The varint may read into the checksum bytes past end, so the position is checked
                // after it.
                if (!rd.Varint(v) || rd.At() > end) return ReadError::Malformed;
                // The count mirrors the writer, v plus nine, and v is bounded first so the sum
                // stays small.
                if (v > kMaxUpdates || !push(Input{true, static_cast<std::uint8_t>(t & 0x0F), false}, v + kShortRunMax + 1))
                    return ReadError::TooLong;
                break;
            case kPausedRun:
                // Any other byte in the 0x90 row is refused, and so is a paused run of more than
                // kMaxUpdates updates.
                if (t != kPausedRun || !rd.Varint(v) || rd.At() > end) return ReadError::Malformed;
                if (v >= kMaxUpdates || !push(Input{false, 0, false}, v + 1)) return ReadError::TooLong;
                break;
            case kQuit:
                if (t != kQuit) return ReadError::Malformed;
                if (!push(Input{false, 0, true}, 1)) return ReadError::TooLong;
                break;
            case kScreen: {
                if (t != kScreen || end - rd.At() < 4) return ReadError::Malformed;
                ScreenChange change;
                // The change takes effect from the next update decoded.
                change.from = static_cast<std::uint32_t>(out.inputs.size());
                change.screen.width = rd.U16();
                change.screen.height = rd.U16();
                if (!ValidScreen(change.screen.width, change.screen.height)) return ReadError::Malformed;
                // No more changes than updates: each needs one to matter.
                if (out.screens.size() > out.inputs.size()) return ReadError::Malformed;
                out.screens.push_back(change);
                break;
            }
            default: return ReadError::Malformed;
        }
    }
    // A stream that ends with fewer updates than the header promised is cut short.
    if (out.inputs.size() != promised) return ReadError::CutShort;
    return ReadError::None;
}

}  // namespace

const char *Describe(ReadError error) {
    switch (error) {
        case ReadError::None: return "ok";
        case ReadError::Empty: return "empty";
        case ReadError::TooLarge: return "too large";
        case ReadError::NotAReplay: return "not a replay";
        case ReadError::Version: return "format version unknown";
        case ReadError::CutShort: return "cut short";
        case ReadError::Checksum: return "checksum does not match";
        case ReadError::Malformed: return "malformed";
        case ReadError::TooLong: return "longer than a replay may be";
    }
    return "unknown";
}

// The common reflected CRC-32 with polynomial 0xEDB88320, the one used by zlib and PNG. Its lookup
// table is built once, on the first call.
std::uint32_t Crc32(const std::uint8_t *data, std::size_t size) {
    static const auto table = [] {
        std::vector<std::uint32_t> t(256);
        for (std::uint32_t i = 0; i < 256; ++i) {
            std::uint32_t c = i;
            for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[i] = c;
        }
        return t;
    }();
    std::uint32_t c = 0xFFFFFFFFu;
    for (std::size_t i = 0; i < size; ++i) c = table[(c ^ data[i]) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

// The header fields are fixed width, so negative or oversized values are cast and wrap rather than
// fail. The stream length and checksum let Decode find the stream's end and verify the whole.
std::vector<std::uint8_t> Encode(const Replay &r) {
    Writer w;
    for (char c : kMagic) w.U8(static_cast<std::uint8_t>(c));
    w.U16(kFormatVersion);
    w.U64(r.rules);
    w.U8(static_cast<std::uint8_t>(r.difficulty));
    w.U32(static_cast<std::uint32_t>(r.seed));
    w.Text(r.playerId, kIdLength, '0');
    w.Text(r.name, kNameLength, ' ');
    w.U32(static_cast<std::uint32_t>(r.inputs.size()));
    w.U32(static_cast<std::uint32_t>(r.score));
    w.U32(static_cast<std::uint32_t>(r.events));
    w.U8(static_cast<std::uint8_t>(r.endReason));
    w.U32(static_cast<std::uint32_t>(r.levels));
    w.U16(static_cast<std::uint16_t>(r.screen.width));
    w.U16(static_cast<std::uint16_t>(r.screen.height));
    Writer stream;
    EncodeInputs(r, stream);
    w.U32(static_cast<std::uint32_t>(stream.bytes.size()));
    w.bytes.insert(w.bytes.end(), stream.bytes.begin(), stream.bytes.end());
    // Covers every byte written so far, including the magic and the stream.
    w.U32(Crc32(w.bytes.data(), w.bytes.size()));
    return std::move(w.bytes);
}

// out is reset first, but header fields are stored as they are read, so on a later failure out
// holds them. The checks run in order: size, magic, header length, version, stream length,
// checksum, field values, then the stream.
ReadError Decode(const std::uint8_t *data, std::size_t size, Replay &out) {
    out = Replay();
    if (size == 0 || !data) return ReadError::Empty;
    if (size > kMaxFileBytes) return ReadError::TooLarge;
    if (size < sizeof kMagic || std::memcmp(data, kMagic, sizeof kMagic) != 0) return ReadError::NotAReplay;
    Reader rd(data, size);
    // With the header and checksum known to be present, every unchecked header read below stays in
    // bounds.
    if (!rd.Has(kHeaderBytes + 4)) return ReadError::CutShort;
    rd.Text(sizeof kMagic);
    if (rd.U16() != kFormatVersion) return ReadError::Version;
    out.rules = rd.U64();
    out.difficulty = rd.U8();
    out.seed = static_cast<std::int32_t>(rd.U32());
    out.playerId = rd.Text(kIdLength);
    out.name = rd.Text(kNameLength);
    const std::uint32_t updates = rd.U32();
    out.score = static_cast<std::int32_t>(rd.U32());
    out.events = static_cast<std::int32_t>(rd.U32());
    out.endReason = rd.U8();
    out.levels = static_cast<std::int32_t>(rd.U32());
    out.screen.width = rd.U16();
    out.screen.height = rd.U16();
    const std::uint32_t streamBytes = rd.U32();
    // The Has check above keeps this subtraction from going below zero.
    if (streamBytes > size - kHeaderBytes - 4) return ReadError::CutShort;
    // Bytes beyond the checksum make the file malformed.
    if (size != kHeaderBytes + streamBytes + 4) return ReadError::Malformed;
    const std::size_t end = kHeaderBytes + streamBytes;
    std::uint32_t crc = 0;
    for (int i = 0; i < 4; ++i) crc |= static_cast<std::uint32_t>(data[end + i]) << (8 * i);
    // The stored checksum is read little-endian from the four bytes after the stream. A mismatch
    // is reported before any field value is judged.
    if (crc != Crc32(data, end)) return ReadError::Checksum;

    if (out.difficulty < 1 || out.difficulty > 3) return ReadError::Malformed;
    if (!Digits(out.playerId) || !Printable(out.name)) return ReadError::Malformed;
    if (out.score < 0 || out.events < 0 || out.levels < 0) return ReadError::Malformed;
    if (out.endReason < 0 || out.endReason > 4) return ReadError::Malformed;
    if (!ValidScreen(out.screen.width, out.screen.height)) return ReadError::Malformed;
    if (updates == 0) return ReadError::CutShort;
    if (updates > kMaxUpdates) return ReadError::TooLong;
    // Every token stands for at least one update or one screen change; a
    // stream longer than that allows is padding.
    if (streamBytes > 6ull * updates + 64) return ReadError::Malformed;
    return DecodeInputs(rd, end, updates, out);
}

}  // namespace replay
