// Whole-file decoding of sound files: the program's own RIFF/WAVE reader and
// Ogg Vorbis through stb_vorbis. Every size in a file is checked against what
// the file really holds before anything is allocated.
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "engine/audio/audio.h"

#define STB_VORBIS_HEADER_ONLY
#include <stb_vorbis.h>

namespace {

bool ReadBytes(std::FILE *file, void *out, std::size_t count) { return std::fread(out, 1, count, file) == count; }

bool ReadU16(std::FILE *file, std::uint32_t *value) {
    unsigned char b[2];
    if (!ReadBytes(file, b, 2)) return false;
    *value = b[0] | (static_cast<std::uint32_t>(b[1]) << 8);
    return true;
}

bool ReadU32(std::FILE *file, std::uint32_t *value) {
    unsigned char b[4];
    if (!ReadBytes(file, b, 4)) return false;
    *value = b[0] | (static_cast<std::uint32_t>(b[1]) << 8) | (static_cast<std::uint32_t>(b[2]) << 16) |
             (static_cast<std::uint32_t>(b[3]) << 24);
    return true;
}

bool ReadTag(std::FILE *file, char tag[4]) { return ReadBytes(file, tag, 4); }
bool TagIs(const char tag[4], const char *name) { return std::memcmp(tag, name, 4) == 0; }

// Bytes between the current position and the end of the stream; -1 when the
// stream cannot seek.
long long Remaining(std::FILE *file) {
    const long here = std::ftell(file);
    if (here < 0 || std::fseek(file, 0, SEEK_END) != 0) return -1;
    const long end = std::ftell(file);
    if (std::fseek(file, here, SEEK_SET) != 0 || end < here) return -1;
    return end - here;
}

// Reads and drops count bytes; false if the stream ends first.
bool Skip(std::FILE *file, std::uint32_t count) {
    unsigned char scratch[4096];
    while (count > 0) {
        const std::size_t step = count < sizeof scratch ? count : sizeof scratch;
        if (!ReadBytes(file, scratch, step)) return false;
        count -= static_cast<std::uint32_t>(step);
    }
    return true;
}

// The chunk body as one malloc'd block, or null if the stream holds fewer
// bytes than the chunk claims. On a seekable stream the claim is checked
// first; otherwise the block grows with what actually arrives.
unsigned char *ReadBody(std::FILE *file, std::uint32_t size) {
    if (size > static_cast<std::uint32_t>(INT_MAX)) return nullptr;
    const long long remaining = Remaining(file);
    if (remaining >= 0) {
        if (size > remaining) return nullptr;
        auto *data = static_cast<unsigned char *>(std::malloc(size ? size : 1));
        if (data && !ReadBytes(file, data, size)) {
            std::free(data);
            return nullptr;
        }
        return data;
    }
    std::size_t have = 0, capacity = 0;
    unsigned char *data = nullptr;
    for (;;) {
        std::size_t next = capacity ? capacity * 2 : 65536;
        if (next > size) next = size;
        if (next == 0) next = 1;  // an empty chunk still gets a block
        auto *grown = static_cast<unsigned char *>(std::realloc(data, next));
        if (!grown) break;
        data = grown;
        capacity = next;
        const std::size_t target = capacity < size ? capacity : size;
        have += std::fread(data + have, 1, target - have, file);
        if (have == size) return data;
        if (have < target) break;  // the stream ended inside the chunk
    }
    std::free(data);
    return nullptr;
}

}  // namespace

unsigned char *LoadWAV(std::FILE *file, int *length, int *channels, int *format, int *hertz) {
    if (!file) return nullptr;
    char tag[4];
    std::uint32_t value = 0;
    if (!ReadTag(file, tag) || !TagIs(tag, "RIFF")) return nullptr;
    if (!ReadU32(file, &value)) return nullptr;
    if (!ReadTag(file, tag) || !TagIs(tag, "WAVE")) return nullptr;
    // The format chunk must come first.
    if (!ReadTag(file, tag) || !TagIs(tag, "fmt ")) return nullptr;

    std::uint32_t fmtSize = 0, formatTag = 0, numChannels = 0, rate = 0, bits = 0;
    if (!ReadU32(file, &fmtSize) || !ReadU16(file, &formatTag) || formatTag != 1) return nullptr;
    if (!ReadU16(file, &numChannels) || !ReadU32(file, &rate) || !ReadU32(file, &value) || !ReadU16(file, &value) ||
        !ReadU16(file, &bits))
        return nullptr;
    const std::uint32_t bytesPerSample = bits / 8;
    // Without a whole sample frame there is no length to give.
    if (numChannels == 0 || bytesPerSample == 0 || rate > static_cast<std::uint32_t>(INT_MAX)) return nullptr;
    if (fmtSize > 16 && !Skip(file, fmtSize - 16)) return nullptr;

    for (;;) {
        std::uint32_t size = 0;
        if (!ReadTag(file, tag) || !ReadU32(file, &size)) return nullptr;
        if (TagIs(tag, "data")) {
            // A body cut short leaves nothing after it: the file is rejected.
            unsigned char *data = ReadBody(file, size);
            if (!data) return nullptr;
            *length = static_cast<int>(size / (bytesPerSample * numChannels));
            *channels = static_cast<int>(numChannels);
            *format = static_cast<int>(bytesPerSample);
            *hertz = static_cast<int>(rate);
            return data;
        }
        if (!Skip(file, size)) return nullptr;
        // Writers pad odd-sized chunks to an even length with a zero byte;
        // some leave the pad out, so it is skipped only when present.
        if (size & 1) {
            const int next = std::fgetc(file);
            if (next != 0 && next != EOF) std::ungetc(next, file);
        }
    }
}

unsigned char *LoadOGG(std::FILE *file, int *length, int *channels, int *format, int *hertz) {
    if (!file) return nullptr;
    int error = 0;
    stb_vorbis *vorbis = stb_vorbis_open_file(file, 0, &error, nullptr);
    if (!vorbis) return nullptr;
    const stb_vorbis_info info = stb_vorbis_get_info(vorbis);
    const int c = info.channels;
    if (c <= 0 || info.sample_rate == 0 || info.sample_rate > static_cast<unsigned>(INT_MAX)) {
        stb_vorbis_close(vorbis);
        return nullptr;
    }
    // Room for at least one whole frame (at most 4096 samples per channel)
    // is kept free; the block doubles whenever less than that is left.
    const std::size_t frameRoom = static_cast<std::size_t>(c) * 4096;
    std::size_t capacity = frameRoom;
    std::size_t used = 0;
    auto *data = static_cast<short *>(std::malloc(capacity * sizeof(short)));
    bool ok = data != nullptr;
    while (ok) {
        const int frames = stb_vorbis_get_frame_short_interleaved(vorbis, c, data + used,
                                                                  static_cast<int>(capacity - used));
        if (frames <= 0) break;
        used += static_cast<std::size_t>(frames) * static_cast<std::size_t>(c);
        if (capacity - used < frameRoom) {
            // Whatever a tune decodes to must still fit one OpenAL buffer.
            if (capacity * 2 * sizeof(short) > static_cast<std::size_t>(INT_MAX)) {
                ok = false;
                break;
            }
            auto *grown = static_cast<short *>(std::realloc(data, capacity * 2 * sizeof(short)));
            if (!grown) {
                ok = false;
                break;
            }
            data = grown;
            capacity *= 2;
        }
    }
    stb_vorbis_close(vorbis);
    if (!ok) {
        std::free(data);
        return nullptr;
    }
    *length = static_cast<int>(used / static_cast<std::size_t>(c));
    *channels = c;
    *format = 2;
    *hertz = static_cast<int>(info.sample_rate);
    return reinterpret_cast<unsigned char *>(data);
}

unsigned char *gxtkLoadAudioData(BBGame &game, String path, int *length, int *channels, int *format, int *hertz) {
    std::FILE *file = game.OpenFile(path, "rb");
    if (!file) return nullptr;
    const String lower = path.ToLower();
    int len = 0, chans = 0, bytes = 0, rate = 0;
    unsigned char *data = nullptr;
    if (lower.EndsWith(".wav")) data = LoadWAV(file, &len, &chans, &bytes, &rate);
    else if (lower.EndsWith(".ogg")) data = LoadOGG(file, &len, &chans, &bytes, &rate);
    std::fclose(file);
    if (!data) return nullptr;
    *length = len;
    *channels = chans;
    *format = bytes;
    *hertz = rate;
    return data;
}
