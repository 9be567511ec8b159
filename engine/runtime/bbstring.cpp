/*
 * Implements the text type over one shared, immutable buffer of 16-bit units. Every empty result
 * becomes the single static empty buffer through MakeRep, and operations that change nothing hand
 * back their operand, so no copy is made. Bytes come in through bbDecodeUtf8, with a fallback of
 * one unit per byte (Utf8OrBytes); DecodeText adds byte-order marks on top of that for whole
 * files. Every edit builds a fresh u16string and wraps it, and nothing writes into an existing
 * buffer, so copies can share one.
 */
#include "engine/runtime/bbstring.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <vector>

#include "engine/runtime/bbarray.h"
#include "engine/runtime/bberror.h"

namespace {

// Built on the first call and kept for the program's life; every empty String points here.
const std::shared_ptr<const std::u16string> &EmptyRep() {
    static const std::shared_ptr<const std::u16string> empty = std::make_shared<const std::u16string>();
    return empty;
}

// All new buffers pass through here, so an empty result always becomes the shared empty buffer
// instead of a fresh allocation.
std::shared_ptr<const std::u16string> MakeRep(std::u16string units) {
    if (units.empty()) return EmptyRep();
    return std::make_shared<const std::u16string>(std::move(units));
}

// Widens each byte to the unit of the same value: byte 0xE9 becomes U+00E9, so no byte is ever
// rejected.
std::u16string BytesToUnits(const unsigned char *p, std::size_t n) {
    std::u16string out(n, u'\0');
    for (std::size_t i = 0; i < n; ++i) out[i] = p[i];
    return out;
}

// Decodes as UTF-8 only when the whole input is valid; one bad byte anywhere switches the entire
// input to one unit per byte.
std::u16string Utf8OrBytes(const unsigned char *p, std::size_t n) {
    std::u16string out;
    if (bbDecodeUtf8(p, n, out)) return out;
    return BytesToUnits(p, n);
}

bool IsSpaceUnit(int c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// Negative indexes count from the end, then the result is pinned to 0..length: with length 5, -2
// gives 3, -9 gives 0 and 7 gives 5.
int ClampIndex(int i, int length) {
    if (i < 0) i += length;
    return std::clamp(i, 0, length);
}

}  // namespace

// On failure, out holds a partial decoding that the callers discard. The two bytes C3 A9 give
// (0x03 << 6) | 0x29 = 0xE9.
bool bbDecodeUtf8(const unsigned char *p, std::size_t n, std::u16string &out) {
    out.clear();
    out.reserve(n);
    std::size_t i = 0;
    while (i < n) {
        unsigned c = p[i];
        if (c < 0x80) {
            out.push_back(static_cast<char16_t>(c));
            i += 1;
        } else if ((c & 0xE0) == 0xC0) {
            // i + 1 >= n catches a lead byte with no room left for its continuation byte.
            if (i + 1 >= n || (p[i + 1] & 0xC0) != 0x80) return false;
            out.push_back(static_cast<char16_t>(((c & 0x1F) << 6) | (p[i + 1] & 0x3F)));
            i += 2;
        } else if ((c & 0xF0) == 0xE0) {
            if (i + 2 >= n || (p[i + 1] & 0xC0) != 0x80 || (p[i + 2] & 0xC0) != 0x80) return false;
            // The mask drops the lead byte's marker bits, which the shift moves above 16 bits: E2
            // 82 AC gives 0xE20AC, masked to 0x20AC.
            out.push_back(static_cast<char16_t>(((c << 12) | ((p[i + 1] & 0x3F) << 6) | (p[i + 2] & 0x3F)) & 0xFFFF));
            i += 3;
        } else {
            // Four-byte leads and stray continuation bytes (10xxxxxx) both end up here.
            return false;
        }
    }
    return true;
}

// Inverse of the decoder for one unit: 0xE9 gives C3 A9 and 0x20AC gives E2 82 AC.
void AppendUtf8(std::string &out, char16_t unit) {
    unsigned u = unit;
    if (u < 0x80) {
        out.push_back(static_cast<char>(u));
    } else if (u < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (u >> 6)));
        out.push_back(static_cast<char>(0x80 | (u & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xE0 | (u >> 12)));
        out.push_back(static_cast<char>(0x80 | ((u >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (u & 0x3F)));
    }
}

String::String() : rep_(EmptyRep()) {}

// Null and the empty C string both keep the shared empty buffer without decoding anything.
String::String(const char *utf8) : rep_(EmptyRep()) {
    if (utf8 && *utf8) {
        const auto *p = reinterpret_cast<const unsigned char *>(utf8);
        rep_ = MakeRep(Utf8OrBytes(p, std::char_traits<char>::length(utf8)));
    }
}

String::String(const char16_t *units, int count)
    : rep_(count > 0 && units ? MakeRep(std::u16string(units, static_cast<std::size_t>(count))) : EmptyRep()) {}

String::String(std::u16string units) : rep_(MakeRep(std::move(units))) {}

// std::to_string yields only ASCII digits and '-', so widening each char gives the right units.
String::String(int value) : rep_(EmptyRep()) {
    std::string digits = std::to_string(value);
    rep_ = MakeRep(std::u16string(digits.begin(), digits.end()));
}

// Only the low 16 bits are kept: 0x1F600 becomes 0xF600.
String String::FromChar(int unit) { return String(std::u16string(1, static_cast<char16_t>(unit & 0xFFFF))); }

String String::FromBytes(const unsigned char *bytes, std::size_t count) {
    if (!bytes || count == 0) return String();
    return String(BytesToUnits(bytes, count));
}

String String::DecodeText(const unsigned char *p, std::size_t n) {
    if (!p || n == 0) return String();
    // FE FF marks big-endian and FF FE little-endian. FF FE 41 00 gives count (4 - 2) / 2 = 1 and
    // the unit (0x00 << 8) | 0x41, which is 'A'.
    if (n >= 2 && ((p[0] == 0xFE && p[1] == 0xFF) || (p[0] == 0xFF && p[1] == 0xFE))) {
        const bool big = p[0] == 0xFE;
        std::size_t count = (n - 2) / 2;  // a trailing odd byte is ignored
        std::u16string out(count, u'\0');
        for (std::size_t i = 0; i < count; ++i) {
            unsigned a = p[2 + 2 * i], b = p[3 + 2 * i];
            out[i] = static_cast<char16_t>(big ? (a << 8) | b : (b << 8) | a);
        }
        return String(std::move(out));
    }
    // A file that consists only of the mark decodes to the empty text.
    if (n > 2 && p[0] == 0xEF && p[1] == 0xBB && p[2] == 0xBF) {
        // A marked file that is not UTF-8 after its mark falls back over the
        // bytes after the mark only: the mark itself is never text.
        return String(Utf8OrBytes(p + 3, n - 3));
    }
    return String(Utf8OrBytes(p, n));
}

// A short read ends the loop, whether it comes from end of file or from a read error. The size is
// checked after each append: another block is read only while the size is at most INT_MAX - 4096,
// so the result never exceeds INT_MAX bytes.
std::string ReadWholeStream(std::FILE *stream) {
    std::string bytes;
    if (!stream) return bytes;
    char block[4096];
    for (;;) {
        std::size_t got = std::fread(block, 1, sizeof block, stream);
        bytes.append(block, got);
        if (got < sizeof block) break;
        if (bytes.size() > static_cast<std::size_t>(INT_MAX) - sizeof block) break;
    }
    return bytes;
}

String String::Load(std::FILE *stream) {
    if (!stream) return String();
    std::string bytes = ReadWholeStream(stream);
    return DecodeText(reinterpret_cast<const unsigned char *>(bytes.data()), bytes.size());
}

int String::operator[](int i) const {
    if (i < 0 || i >= Length()) bbError("String index out of range");
    return (*rep_)[static_cast<std::size_t>(i)];
}

// When one operand is empty, the other is returned as it is and shares its buffer.
String String::operator+(const String &other) const {
    if (other.Empty()) return *this;
    if (Empty()) return other;
    return String(*rep_ + *other.rep_);
}

// Builds a new text and rebinds this one to it; other copies of the old value keep the old buffer.
String &String::operator+=(const String &other) { return *this = *this + other; }

// Compares unit by unit by numeric value, so 'B' (0x42) sorts before 'a' (0x61), and a prefix
// sorts before the longer text.
std::strong_ordering String::operator<=>(const String &other) const {
    int c = rep_->compare(*other.rep_);
    return c < 0 ? std::strong_ordering::less : c > 0 ? std::strong_ordering::greater : std::strong_ordering::equal;
}

String operator+(const char *left, const String &right) { return String(left) + right; }

String String::Slice(int from) const { return Slice(from, Length()); }

// The full range returns this text itself. "hello".Slice(-3) clamps to 2..5 and gives "llo"; a
// reversed range such as Slice(3, 1) gives the empty text.
String String::Slice(int from, int to) const {
    int n = Length();
    from = ClampIndex(from, n);
    to = ClampIndex(to, n);
    if (from == 0 && to == n) return *this;
    if (to <= from) return String();
    return String(rep_->substr(static_cast<std::size_t>(from), static_cast<std::size_t>(to - from)));
}

// A negative start searches from 0; a start past the end returns -1 instead of raising an error.
int String::Find(const String &needle, int start) const {
    if (start < 0) start = 0;
    if (start > Length()) return -1;
    auto at = rep_->find(*needle.rep_, static_cast<std::size_t>(start));
    return at == std::u16string::npos ? -1 : static_cast<int>(at);
}

int String::FindLast(const String &needle) const {
    auto at = rep_->rfind(*needle.rep_);
    return at == std::u16string::npos ? -1 : static_cast<int>(at);
}

bool String::StartsWith(const String &prefix) const {
    return rep_->size() >= prefix.rep_->size() && rep_->compare(0, prefix.rep_->size(), *prefix.rep_) == 0;
}

bool String::EndsWith(const String &suffix) const {
    return rep_->size() >= suffix.rep_->size() &&
           rep_->compare(rep_->size() - suffix.rep_->size(), suffix.rep_->size(), *suffix.rep_) == 0;
}

// The search never looks inside inserted text, so replacing "a" with "aa" ends. A non-empty match
// always moves pos past 0, so pos == 0 after the loop means nothing matched.
String String::Replace(const String &find, const String &with) const {
    if (find.Empty()) return *this;
    std::u16string out;
    std::size_t pos = 0;
    for (;;) {
        auto at = rep_->find(*find.rep_, pos);
        if (at == std::u16string::npos) break;
        out.append(*rep_, pos, at - pos);
        out.append(*with.rep_);
        pos = at + find.rep_->size();
    }
    if (pos == 0) return *this;
    out.append(*rep_, pos, std::u16string::npos);
    return String(std::move(out));
}

// With an empty separator the result is one piece, the whole text. Otherwise every separator cuts:
// "a,,b" gives "a", "" and "b", a trailing separator gives a trailing empty piece, and the empty
// text gives one empty piece.
Array<String> String::Split(const String &separator) const {
    if (separator.Empty()) {
        Array<String> one(1);
        one[0] = *this;
        return one;
    }
    std::vector<String> pieces;
    std::size_t pos = 0;
    for (;;) {
        auto at = rep_->find(*separator.rep_, pos);
        if (at == std::u16string::npos) break;
        pieces.emplace_back(rep_->substr(pos, at - pos));
        pos = at + separator.rep_->size();
    }
    pieces.emplace_back(rep_->substr(pos));
    Array<String> out(static_cast<int>(pieces.size()));
    for (int i = 0; i < out.Length(); ++i) out[i] = pieces[static_cast<std::size_t>(i)];
    return out;
}

// This text is placed between the pieces: "-" joining "a" and "b" gives "a-b"; an empty array
// gives the empty text.
String String::Join(const Array<String> &pieces) const {
    std::u16string out;
    for (int i = 0; i < pieces.Length(); ++i) {
        if (i) out += *rep_;
        out += pieces[i].Units();
    }
    return String(std::move(out));
}

// Only the ASCII letters change; every other unit is copied as it is.
String String::ToUpper() const {
    std::u16string out = *rep_;
    for (auto &c : out)
        if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - 32);
    return String(std::move(out));
}

String String::ToLower() const {
    std::u16string out = *rep_;
    for (auto &c : out)
        if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c + 32);
    return String(std::move(out));
}

// Strips every unit up to and including space from both ends, control characters included, which
// covers more than IsSpaceUnit does.
String String::Trim() const {
    int from = 0, to = Length();
    while (from < to && (*rep_)[static_cast<std::size_t>(from)] <= u' ') ++from;
    while (to > from && (*rep_)[static_cast<std::size_t>(to - 1)] <= u' ') --to;
    return Slice(from, to);
}

// " -42x" skips the space, reads the sign and the digits 4 and 2, stops at 'x' and returns -42.
int String::ToInt() const {
    int n = std::min(Length(), 63);
    int i = 0;
    auto at = [&](int k) { return (*rep_)[static_cast<std::size_t>(k)] & 0xFF; };
    while (i < n && IsSpaceUnit(at(i))) ++i;
    bool negative = false;
    if (i < n && (at(i) == '+' || at(i) == '-')) negative = at(i++) == '-';
    std::int64_t value = 0;
    while (i < n && at(i) >= '0' && at(i) <= '9') {
        value = value * 10 + (at(i++) - '0');
        // Out-of-range numbers saturate instead of overflowing.
        if (value > static_cast<std::int64_t>(INT_MAX) + 1) value = static_cast<std::int64_t>(INT_MAX) + 1;
    }
    // Capping the magnitude at INT_MAX + 1 lets "-2147483648" give exactly INT_MIN, while
    // "99999999999" clamps to INT_MAX.
    if (negative) value = -value;
    return static_cast<int>(std::clamp<std::int64_t>(value, INT_MIN, INT_MAX));
}

std::string String::ToUtf8() const {
    std::string out;
    out.reserve(rep_->size());
    for (char16_t u : *rep_) AppendUtf8(out, u);
    return out;
}

// Units above 0xFF keep only their low byte: 0x20AC becomes 0xAC.
std::string String::ToBytes() const {
    std::string out(rep_->size(), '\0');
    for (std::size_t i = 0; i < rep_->size(); ++i) out[i] = static_cast<char>((*rep_)[i] & 0xFF);
    return out;
}
