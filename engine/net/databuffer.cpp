/*
 * Implements the byte buffers that the sockets read into and write from. Each buffer owns one
 * block, given as a pointer and a length; it is allocated, adopted, or loaded through the game
 * object, and Discard frees it. The script-facing accessors cut every address, offset and count
 * with Fit, so a request out of range moves fewer bytes or none, and no error is raised. String
 * conversion in both directions shares one encoding check.
 */
#include "engine/net/databuffer.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "engine/app/bbgame.h"

namespace {

enum class Encoding { Utf8, Ascii };

Encoding CheckEncoding(const String &encoding) {
    if (encoding == String("utf8")) return Encoding::Utf8;
    if (encoding == String("ascii")) return Encoding::Ascii;
    bbError(String("Invalid string encoding:") + encoding);
}

// The span of count elements starting at start that fits inside [0, length);
// 0 when the start itself is outside.
int Fit(int start, int count, int length) {
    // Example: start 6, count 10, length 8 gives min(10, 2) = 2. A start of 8 gives 0, and a start
    // of 9 fails the first test.
    if (start < 0 || start > length || count <= 0) return 0;
    return std::min(count, length - start);
}

}  // namespace

std::string bbEncodeString(const String &text, const String &encoding) {
    return CheckEncoding(encoding) == Encoding::Utf8 ? text.ToUtf8() : text.ToBytes();
}

String bbDecodeString(const unsigned char *bytes, int count, const String &encoding) {
    Encoding which = CheckEncoding(encoding);
    // The encoding is checked before the count, so an unknown name is an error even when there is
    // nothing to decode.
    if (count <= 0) return String();
    if (which == Encoding::Ascii) return String::FromBytes(bytes, static_cast<std::size_t>(count));
    std::u16string units;
    if (bbDecodeUtf8(bytes, static_cast<std::size_t>(count), units)) return String(std::move(units));
    // Not UTF-8: one unit per byte, sign-extended, so 0x80..0xFF become
    // 0xFF80..0xFFFF.
    units.assign(static_cast<std::size_t>(count), u'\0');
    for (int i = 0; i < count; ++i)
        units[static_cast<std::size_t>(i)] = static_cast<char16_t>(static_cast<signed char>(bytes[i]));
    return String(std::move(units));
}

BBDataBuffer::~BBDataBuffer() { Discard(); }

bool BBDataBuffer::_New(int length, void *data) {
    // Refusing when a block is already held keeps it from being overwritten without being freed.
    if (_data || length < 0) return false;
    if (!data) {
        // At least one byte, so that a zero-length buffer still holds a block.
        data = std::malloc(static_cast<std::size_t>(std::max(length, 1)));
        if (!data) return false;
    }
    _data = static_cast<unsigned char *>(data);
    _length = length;
    return true;
}

bool BBDataBuffer::_Load(String path) {
    if (_data) return false;
    BBGame *game = BBGame::Game();
    if (!game) return false;
    int length = 0;
    unsigned char *data = game->LoadData(path, &length);
    if (!data) return false;
    _data = data;
    _length = length;
    return true;
}

void BBDataBuffer::_LoadAsync(const String &path, BBThread *thread) {
    // A private copy: the caller's text may be released meanwhile.
    String copy(path.Units());
    // The thread gets a result only on success, so a failed load leaves it without one.
    if (_Load(copy)) thread->SetResult(this);
}

void BBDataBuffer::Discard() {
    // Since free of null does nothing, discarding an empty buffer twice, or destroying it, has no
    // effect.
    std::free(_data);
    _data = nullptr;
    _length = 0;
}

bool BBDataBuffer::Holds(int offset, int count) const {
    // Subtracting rather than adding avoids int overflow. With length 8, offset 4 and count 6, the
    // test 6 <= 4 fails.
    return offset >= 0 && count >= 0 && offset <= _length && count <= _length - offset;
}

c_DataBuffer *c_DataBuffer::m_new(int length, bool) {
    if (!_New(length)) bbError("Allocate DataBuffer failed");
    return this;
}

int c_DataBuffer::p_PokeBytes(int address, Array<int> bytes, int offset, int count) {
    // Both cuts apply. Buffer 8, address 6, array 3, offset 1 and count 5 give min(2, 2) = 2.
    int n = std::min(Fit(address, count, _length), Fit(offset, count, bytes.Length()));
    // Only the low byte is kept, so 300 becomes 44 and -1 becomes 255.
    for (int i = 0; i < n; ++i) _data[address + i] = static_cast<unsigned char>(bytes[offset + i] & 0xFF);
    return 0;
}

int c_DataBuffer::p_PeekBytes(int address, Array<int> bytes, int offset, int count) {
    int n = std::min(Fit(address, count, _length), Fit(offset, count, bytes.Length()));
    for (int i = 0; i < n; ++i) bytes[offset + i] = static_cast<signed char>(_data[address + i]);
    return 0;
}

Array<int> c_DataBuffer::p_PeekBytes2(int address, int count) {
    // The array is sized to the cut count, so p_PeekBytes fills all of it.
    Array<int> bytes(Fit(address, count, _length));
    p_PeekBytes(address, bytes, 0, bytes.Length());
    return bytes;
}

int c_DataBuffer::p_CopyBytes(int address, c_DataBuffer *dst, int dstAddress, int count) {
    if (!dst) return 0;
    int n = std::min(Fit(address, count, _length), Fit(dstAddress, count, dst->_length));
    if (n > 0) std::memmove(dst->_data + dstAddress, _data + address, static_cast<std::size_t>(n));
    return 0;
}

int c_DataBuffer::p_PokeString(int address, String text, String encoding) {
    std::string bytes = bbEncodeString(text, encoding);
    int total = static_cast<int>(bytes.size());
    int n = Fit(address, total, _length);
    if (n > 0) std::memcpy(_data + address, bytes.data(), static_cast<std::size_t>(n));
    // A total larger than the room left reports the cut; the HTTP head check relies on this.
    return total;
}

String c_DataBuffer::p_PeekString(int address, int count, String encoding) {
    int n = Fit(address, count, _length);
    // A null pointer is passed only with n of 0, and bbDecodeString returns before reading.
    return bbDecodeString(n > 0 ? _data + address : nullptr, n, encoding);
}

String c_DataBuffer::p_PeekString2(int address, String encoding) {
    // An address past the end gives a negative count, which Fit turns into an empty string.
    return p_PeekString(address, _length - address, encoding);
}
