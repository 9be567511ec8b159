// Fixed blocks of raw bytes with byte and string accessors. The sockets read
// into and write from them; strings cross with the "utf8" and "ascii"
// encodings.
#pragma once

#include <string>

#include "engine/net/thread.h"
#include "engine/runtime/runtime.h"

class BBDataBuffer : public Object {
public:
    BBDataBuffer() = default;
    BBDataBuffer(const BBDataBuffer &) = delete;
    BBDataBuffer &operator=(const BBDataBuffer &) = delete;
    ~BBDataBuffer() override;

    // Takes data (a malloc'd block) as the block, or allocates length
    // uncleared bytes when data is null. Fails if a block is already held or
    // length is negative.
    bool _New(int length, void *data = nullptr);
    // Reads a whole file through the game object. Fails if a block is held,
    // there is no game object or the file cannot be read.
    bool _Load(String path);
    // _Load for a worker thread; on success the buffer becomes the thread's
    // result.
    void _LoadAsync(const String &path, BBThread *thread);
    void Discard();

    int Length() const { return _length; }
    unsigned char *ReadPointer(int offset = 0) const { return _data + offset; }
    unsigned char *WritePointer(int offset = 0) const { return _data + offset; }
    // Whether [offset, offset + count) lies inside the block.
    bool Holds(int offset, int count) const;

    unsigned char *_data = nullptr;
    int _length = 0;
};

class c_DataBuffer : public BBDataBuffer {
public:
    // Allocates length bytes; a buffer that already has a block, or one that
    // cannot be allocated, is the runtime error "Allocate DataBuffer failed".
    c_DataBuffer *m_new(int length, bool unused = false);

    // Counts are cut to what lies inside both the buffer and the array; an
    // address or offset outside them moves nothing.
    int p_PokeBytes(int address, Array<int> bytes, int offset, int count);
    // Bytes come back as signed values, -128 to 127.
    int p_PeekBytes(int address, Array<int> bytes, int offset, int count);
    Array<int> p_PeekBytes2(int address, int count);
    // memmove semantics: overlapping ranges of one buffer copy correctly.
    int p_CopyBytes(int address, c_DataBuffer *dst, int dstAddress, int count);
    // Writes what fits and returns the whole encoded length.
    int p_PokeString(int address, String text, String encoding);
    String p_PeekString(int address, int count, String encoding);
    String p_PeekString2(int address, String encoding);
};

// The encodings, for other users of the same rules. An unknown name is the
// runtime error "Invalid string encoding:" + name.
std::string bbEncodeString(const String &text, const String &encoding);
// bytes are unsigned 0..255. "utf8" falls back to one unit per byte, each
// byte widened as a signed value, when the bytes are not 1- to 3-byte UTF-8.
String bbDecodeString(const unsigned char *bytes, int count, const String &encoding);
