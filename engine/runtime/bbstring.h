// The runtime's text type: an immutable sequence of 16-bit units with value
// semantics. Copies share one buffer; the empty text is a single shared value,
// so passing and storing texts never allocates.
#pragma once

#include <compare>
#include <cstddef>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

template <class T>
class Array;

class String {
public:
    String();
    // From program text (UTF-8). Invalid UTF-8 falls back to one unit per byte,
    // the same rule the file decoder uses.
    String(const char *utf8);
    String(const char16_t *units, int count);
    String(std::u16string units);
    // Decimal text of an integer ("%i": optional '-', no leading zeros).
    explicit String(int value);

    static String FromChar(int unit);
    // One unit per byte, each byte value 0..255 becoming the same unit.
    static String FromBytes(const unsigned char *bytes, std::size_t count);
    // Decodes a whole file's content: byte-order marks, UTF-8 and the
    // byte-per-unit fallback.
    static String DecodeText(const unsigned char *bytes, std::size_t count);
    // Reads a stream to its end in 4096-byte blocks and decodes it.
    static String Load(std::FILE *stream);

    int Length() const { return static_cast<int>(rep_->size()); }
    bool Empty() const { return rep_->empty(); }
    // The unit at index i; a runtime error outside 0..Length()-1.
    int operator[](int i) const;
    const char16_t *Data() const { return rep_->data(); }
    const std::u16string &Units() const { return *rep_; }

    String operator+(const String &other) const;
    String &operator+=(const String &other);
    bool operator==(const String &other) const { return *rep_ == *other.rep_; }
    std::strong_ordering operator<=>(const String &other) const;

    // Slices take negative indexes from the end and clamp to the text.
    String Slice(int from) const;
    String Slice(int from, int to) const;
    int Find(const String &needle, int start = 0) const;
    int FindLast(const String &needle) const;
    bool Contains(const String &needle) const { return Find(needle) >= 0; }
    bool StartsWith(const String &prefix) const;
    bool EndsWith(const String &suffix) const;
    String Replace(const String &find, const String &with) const;
    Array<String> Split(const String &separator) const;
    String Join(const Array<String> &pieces) const;
    String ToUpper() const;
    String ToLower() const;
    String Trim() const;

    // Leading white space, optional sign, decimal digits; 0 without digits.
    // Only the low byte of each of the first 63 units is looked at.
    int ToInt() const;
    // Each unit as one to three bytes (surrogate halves separately).
    std::string ToUtf8() const;
    // The low byte of each unit.
    std::string ToBytes() const;

private:
    explicit String(std::shared_ptr<const std::u16string> rep) : rep_(std::move(rep)) {}
    std::shared_ptr<const std::u16string> rep_;
};

String operator+(const char *left, const String &right);

// Reads a stream to its end in 4096-byte blocks, stopping short of 2 GiB
// (the largest size the int-sized lengths of the runtime can carry).
std::string ReadWholeStream(std::FILE *stream);

// The program's one UTF-8 decoder: one, two and three byte sequences into
// 16-bit units. False on anything else (a four-byte sequence, a stray or
// missing continuation byte, a sequence cut short); each caller has its own
// fallback for text that is not UTF-8.
bool bbDecodeUtf8(const unsigned char *bytes, std::size_t count, std::u16string &out);

// Writes the UTF-8 form used by the state store and the console.
void AppendUtf8(std::string &out, char16_t unit);
