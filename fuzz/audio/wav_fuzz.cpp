// libFuzzer target for the WAV reader: any bytes must give either a block
// that matches the sizes reported, or null, and never a read outside the
// input or an allocation larger than it.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/audio/audio.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    if (size == 0) return 0;
    std::FILE *file = fmemopen(const_cast<std::uint8_t *>(data), size, "rb");
    if (!file) return 0;
    int length = 0, channels = 0, format = 0, hertz = 0;
    unsigned char *pcm = LoadWAV(file, &length, &channels, &format, &hertz);
    std::fclose(file);
    if (pcm) {
        if (length < 0 || channels <= 0 || format <= 0 || hertz < 0) std::abort();
        const std::size_t bytes = static_cast<std::size_t>(length) * channels * format;
        if (bytes > size) std::abort();
        // Touch every byte the caller would upload.
        volatile unsigned sum = 0;
        for (std::size_t i = 0; i < bytes; ++i) sum = sum + pcm[i];
        std::free(pcm);
    }
    return 0;
}
