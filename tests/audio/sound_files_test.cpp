// Decoding sound files: WAV files made by sox (and reshaped chunk by chunk
// where sox has no option for it), Ogg Vorbis files made by oggenc.
#include <cstdint>
#include <cstring>
#include <map>

#include "tests/audio/audio_support.h"

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#include <sanitizer/allocator_interface.h>
// Defined only under AddressSanitizer, whose allocator hooks the allocation-size test needs.
#define PLIM_ALLOCATION_HOOKS 1
#endif
#endif

namespace {

using namespace audiotest;

// Owns what gxtkLoadAudioData returns, with length in frames and format in bytes per sample.
// Copying is deleted because the destructor frees data, and two owners would free it twice.
struct Decoded {
    unsigned char *data = nullptr;
    int length = -1, channels = -1, format = -1, hertz = -1;
    Decoded() = default;
    Decoded(const Decoded &) = delete;
    Decoded &operator=(const Decoded &) = delete;
    ~Decoded() { std::free(data); }
    std::vector<unsigned char> Bytes() const {
        // The byte count is frames × channels × bytes per sample, so 1000 frames of 16-bit stereo
        // are 1000 × 2 × 2 = 4000 bytes.
        return std::vector<unsigned char>(data, data + static_cast<std::size_t>(length) * channels * format);
    }
};

// Decodes through the game-level loader with a fresh AudioGame and fills out. When decoding fails,
// out.data is null.
void Load(const std::string &path, Decoded &out) {
    AudioGame game;
    out.data = gxtkLoadAudioData(game, path.c_str(), &out.length, &out.channels, &out.format, &out.hertz);
}

// A RIFF file as its chunks, to move, add or cut them.
struct Chunk {
    // A four-character chunk id such as LIST or fact.
    std::string tag;
    std::vector<unsigned char> body;
    std::uint32_t claimedSize = 0;  // written instead of the body's size when non-zero
    bool pad = true;                // pad byte after an odd-sized body
};

// Splits a RIFF file into its chunks, starting after the 12-byte header of RIFF, the size and
// WAVE.
std::vector<Chunk> ReadChunks(const std::string &path) {
    std::vector<unsigned char> b = ReadFile(path);
    std::vector<Chunk> chunks;
    std::size_t pos = 12;
    while (pos + 8 <= b.size()) {
        Chunk c;
        c.tag.assign(b.begin() + static_cast<long>(pos), b.begin() + static_cast<long>(pos) + 4);
        // The size is little-endian. The top byte is widened to size_t before its 24-bit shift, so
        // the shift cannot overflow int.
        std::size_t size = b[pos + 4] | (b[pos + 5] << 8) | (b[pos + 6] << 16) | (std::size_t(b[pos + 7]) << 24);
        // A body that claims more bytes than the file holds is cut at the file's end.
        std::size_t end = std::min(b.size(), pos + 8 + size);
        c.body.assign(b.begin() + static_cast<long>(pos) + 8, b.begin() + static_cast<long>(end));
        chunks.push_back(c);
        // An odd size is followed by a pad byte, so a 15-byte chunk at pos puts the next chunk at
        // pos + 24.
        pos = pos + 8 + size + (size & 1);
    }
    return chunks;
}

void Put32(std::vector<unsigned char> &out, std::uint32_t v) {
    // Writes the least significant byte first, as RIFF stores integers.
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<unsigned char>(v >> (8 * i)));
}

// Builds a RIFF/WAVE file under WorkDir from the chunks in the order given. The RIFF size counts
// WAVE plus every chunk with its 8-byte header.
std::string WriteChunks(const std::string &name, const std::vector<Chunk> &chunks) {
    std::vector<unsigned char> body = {'W', 'A', 'V', 'E'};
    for (const Chunk &c : chunks) {
        body.insert(body.end(), c.tag.begin(), c.tag.end());
        Put32(body, c.claimedSize ? c.claimedSize : static_cast<std::uint32_t>(c.body.size()));
        body.insert(body.end(), c.body.begin(), c.body.end());
        if ((c.body.size() & 1) && c.pad) body.push_back(0);
    }
    std::vector<unsigned char> file = {'R', 'I', 'F', 'F'};
    Put32(file, static_cast<std::uint32_t>(body.size()));
    file.insert(file.end(), body.begin(), body.end());
    const std::string path = (WorkDir() / name).string();
    WriteFile(path, file);
    return path;
}

Chunk Info(const std::string &text) {
    // A LIST chunk of type INFO holding a single ICMT comment. Its body is 4 + 4 + 4 + the text's
    // bytes, so the text odd gives 15 bytes.
    Chunk list{"LIST", {'I', 'N', 'F', 'O', 'I', 'C', 'M', 'T'}};
    Put32(list.body, static_cast<std::uint32_t>(text.size()));
    list.body.insert(list.body.end(), text.begin(), text.end());
    return list;
}

// The samples sox itself extracts from a file, for comparison.
std::vector<unsigned char> RawSamples(const std::string &wav) {
    const std::string raw = wav + ".raw";
    // sox writes the samples in the file's own encoding, with no header.
    Shell("sox '" + wav + "' -t raw '" + raw + "'");
    return ReadFile(raw);
}

// An option of the form Ns makes sox write exactly N frames. Each shape must come back with the
// same frames, channels, sample bytes and rate, and with samples byte for byte as sox reads them.
TEST(WavFiles, SoxFilesLoadWithTheirShapeAndSamples) {
    struct Case {
        std::string options;
        int frames, channels, bytes, rate;
    } cases[] = {
        {"-r 22050 -b 8 -c 1", 2205, 1, 1, 22050},
        {"-r 11025 -b 8 -c 2", 1000, 2, 1, 11025},
        {"-r 44100 -b 16 -c 1", 4410, 1, 2, 44100},
        {"-r 8000 -b 16 -c 2", 1000, 2, 2, 8000},  // 4000 bytes of data
    };
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.options);
        const std::string path = Sox("shape" + std::to_string(n++) + ".wav",
                                     c.options + " synth " + std::to_string(c.frames) + "s sine 300 vol 0.7");
        Decoded d;
        Load(path, d);
        ASSERT_NE(d.data, nullptr);
        EXPECT_EQ(d.length, c.frames);
        EXPECT_EQ(d.channels, c.channels);
        EXPECT_EQ(d.format, c.bytes);
        EXPECT_EQ(d.hertz, c.rate);
        EXPECT_EQ(d.Bytes(), RawSamples(path));
    }
}

TEST(WavFiles, ExtraChunksAndALongerFormatChunkAreSkipped) {
    const std::string base = Sox("base.wav", "-r 16000 -b 16 -c 2 synth 1234s sine 500");
    const std::vector<unsigned char> samples = RawSamples(base);
    std::vector<Chunk> chunks = ReadChunks(base);
    // sox wrote only fmt and data for this file, and the layouts below rearrange those two chunks.
    ASSERT_EQ(chunks.size(), 2u);
    Chunk fmt = chunks[0], data = chunks[1];
    Chunk fmt18 = fmt;
    fmt18.body.push_back(0);  // cbSize = 0: no extension bytes follow
    fmt18.body.push_back(0);
    Chunk oddList = Info("odd");    // 15 bytes: followed by its pad byte
    Chunk unpadded = oddList;
    unpadded.pad = false;            // some writers leave the pad out

    // Every layout must decode to the same 1234 frames of 16-bit stereo at 16000 Hz. The layouts
    // add an INFO list before the data, an 18-byte fmt, a fact chunk, an odd list with and without
    // its pad byte, and a list after the samples.
    const std::map<std::string, std::vector<Chunk>> files = {
        {"list.wav", {fmt, Info("made for a test"), data}},
        {"fmt18.wav", {fmt18, data}},
        {"fmt18list.wav", {fmt18, Info("x"), Chunk{"fact", {1, 2, 3, 4}}, data}},
        {"oddlist.wav", {fmt, oddList, data}},
        {"unpadded.wav", {fmt, unpadded, data}},
        {"trailing.wav", {fmt, data, Info("after the samples")}},
    };
    for (const auto &[name, layout] : files) {
        SCOPED_TRACE(name);
        Decoded d;
        Load(WriteChunks(name, layout), d);
        ASSERT_NE(d.data, nullptr);
        EXPECT_EQ(d.length, 1234);
        EXPECT_EQ(d.channels, 2);
        EXPECT_EQ(d.format, 2);
        EXPECT_EQ(d.hertz, 16000);
        EXPECT_EQ(d.Bytes(), samples);
    }
}

TEST(WavFiles, MalformedAndUnsupportedFilesGiveNothing) {
    const std::string base = Sox("good.wav", "-r 8000 -b 16 -c 1 synth 800s sine 440");
    const std::vector<Chunk> chunks = ReadChunks(base);
    const Chunk fmt = chunks[0], data = chunks[1];
    Chunk shortData = data;
    shortData.claimedSize = static_cast<std::uint32_t>(data.body.size() + 2);  // body ends 2 bytes early
    Chunk hugeData = data;
    // These claimed sizes lie far beyond the file, up to the largest 32-bit value.
    hugeData.claimedSize = 0x7FFFFFF0u;
    Chunk hugerData = data;
    hugerData.claimedSize = 0xFFFFFFFFu;
    Chunk hugeList = Info("x");
    hugeList.claimedSize = 0xFFFFFFF0u;
    Chunk noChannels = fmt;
    // Bytes 2 and 3 of a fmt body hold the channel count, and bytes 14 and 15 the bits per sample.
    noChannels.body[2] = noChannels.body[3] = 0;
    Chunk fourBits = fmt;
    fourBits.body[14] = 4;
    fourBits.body[15] = 0;

    // The decoder must refuse each of these: data before fmt, a list before fmt, no data, short or
    // impossible sizes, zero channels, 4-bit samples, non-PCM encodings, an extensible fmt and a
    // missing file.
    std::vector<std::string> rejected = {
        WriteChunks("datafirst.wav", {data, fmt}),
        WriteChunks("listfirst.wav", {Info("x"), fmt, data}),
        WriteChunks("nodata.wav", {fmt, Info("only a list")}),
        WriteChunks("cutshort.wav", {fmt, shortData}),
        WriteChunks("huge.wav", {fmt, hugeData}),
        WriteChunks("huger.wav", {fmt, hugerData}),
        WriteChunks("hugelist.wav", {fmt, hugeList, data}),
        WriteChunks("nochannels.wav", {fmt, data}),  // replaced below
        WriteChunks("fourbits.wav", {fourBits, data}),
        Sox("ulaw.wav", "-r 8000 -e u-law -c 1 synth 0.05 sine 440"),
        Sox("alaw.wav", "-r 8000 -e a-law -c 1 synth 0.05 sine 440"),
        Sox("float.wav", "-r 8000 -e floating-point -b 32 -c 1 synth 0.05 sine 440"),
        Sox("wide.wav", "-r 8000 -b 24 -c 2 synth 0.05 sine 440"),  // extensible format tag
        (WorkDir() / "missing.wav").string(),
    };
    // The entry at index 7 was written above with a good fmt, and is rewritten here at the same
    // path with the zero-channel fmt.
    rejected[7] = WriteChunks("nochannels.wav", {noChannels, data});

    // Every prefix of a good file: the data chunk cut short, or the header.
    const std::vector<unsigned char> whole = ReadFile(base);
    // The cuts fall inside RIFF, inside the 12-byte header, right after it and inside fmt. With a
    // 16-byte fmt body, 44 bytes end just after the data chunk's header, leaving no samples. The
    // last cuts keep half the file and all but its final byte.
    for (std::size_t keep : {std::size_t(0), std::size_t(3), std::size_t(11), std::size_t(12), std::size_t(20),
                             std::size_t(35), std::size_t(43), std::size_t(44), whole.size() / 2, whole.size() - 1}) {
        const std::string path = (WorkDir() / ("prefix" + std::to_string(keep) + ".wav")).string();
        WriteFile(path, std::vector<unsigned char>(whole.begin(), whole.begin() + static_cast<long>(keep)));
        rejected.push_back(path);
    }
    // Not a RIFF file at all.
    const std::string text = (WorkDir() / "text.wav").string();
    WriteFile(text, std::vector<unsigned char>(100, 'x'));
    rejected.push_back(text);

    // The decoder refuses silently, so nothing may reach stdout for any of these files.
    for (const std::string &path : rejected) {
        testing::internal::CaptureStdout();
        Decoded d;
        Load(path, d);
        EXPECT_EQ(d.data, nullptr) << path;
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << path;
    }
}

#ifdef PLIM_ALLOCATION_HOOKS
std::size_t largestAllocation = 0;
// Records the largest single allocation; frees need no tracking.
void OnMalloc(const volatile void *, std::size_t size) { largestAllocation = std::max(largestAllocation, size); }
void OnFree(const volatile void *) {}
#endif

TEST(WavFiles, ClaimedSizesAreNeverAllocatedBeyondTheFile) {
#ifndef PLIM_ALLOCATION_HOOKS
    GTEST_SKIP() << "needs the sanitizer allocator hooks";
#else
    const std::string base = Sox("claim.wav", "-r 8000 -b 8 -c 1 synth 100s sine 440");
    std::vector<Chunk> chunks = ReadChunks(base);
    // The data chunk claims far more bytes than the file holds.
    chunks[1].claimedSize = 0x7FFFFFF0u;
    const std::string path = WriteChunks("claim-huge.wav", chunks);
    const std::size_t fileSize = ReadFile(path).size();
    // Static, so the hooks are installed once per process even when the test runs repeatedly. The
    // call returns non-zero when the hooks are in place.
    static bool installed = __sanitizer_install_malloc_and_free_hooks(OnMalloc, OnFree) != 0;
    ASSERT_TRUE(installed);
    largestAllocation = 0;
    Decoded d;
    Load(path, d);
    EXPECT_EQ(d.data, nullptr);
    // The bound is the file's size plus 8192 bytes, and a buffer of the claimed size would far
    // exceed it.
    EXPECT_LT(largestAllocation, fileSize + 8192) << "only the stream's own buffers, never the claimed size";
#endif
}

TEST(WavFiles, DecodingStartsAtTheStreamPositionAndLeavesTheStreamOpen) {
    const std::string base = Sox("inner.wav", "-r 8000 -b 8 -c 1 synth 50s sine 440");
    // Seven filler bytes placed before a complete WAV file.
    std::vector<unsigned char> bytes(7, 0xEE);
    const std::vector<unsigned char> wav = ReadFile(base);
    bytes.insert(bytes.end(), wav.begin(), wav.end());
    const std::string path = (WorkDir() / "prefixed.bin").string();
    WriteFile(path, bytes);
    std::FILE *f = std::fopen(path.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    // LoadWAV starts reading wherever the stream stands, which here is just past the filler.
    std::fseek(f, 7, SEEK_SET);
    int length = 0, channels = 0, format = 0, hertz = 0;
    unsigned char *data = LoadWAV(f, &length, &channels, &format, &hertz);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(length, 50);
    // After decoding, the stream sits at the file's end and is still open; the test closes it
    // itself.
    EXPECT_EQ(std::ftell(f), static_cast<long>(bytes.size()));
    std::free(data);
    std::fclose(f);
}

std::string Oggenc(const std::string &wav) {
    // Replaces the .wav extension and encodes quietly at quality 3.
    const std::string ogg = wav.substr(0, wav.size() - 4) + ".ogg";
    Shell("oggenc -Q -q 3 -o '" + ogg + "' '" + wav + "'");
    return ogg;
}

TEST(OggFiles, DecodeToTheFramesTheEncoderWasGiven) {
    struct Case {
        std::string options;
        int frames, channels, rate;
    } cases[] = {
        {"-r 22050 -b 16 -c 1", 12345, 1, 22050},
        {"-r 44100 -b 16 -c 2", 44100 * 3 + 17, 2, 44100},  // long enough to grow the block several times
    };
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.options);
        const std::string wav = Sox("tune" + std::to_string(n++) + ".wav",
                                    c.options + " synth " + std::to_string(c.frames) + "s sine 440 vol 0.5");
        Decoded d;
        Load(Oggenc(wav), d);
        ASSERT_NE(d.data, nullptr);
        EXPECT_EQ(d.length, c.frames);
        EXPECT_EQ(d.channels, c.channels);
        // The Ogg decoder gives 16-bit samples here, 2 bytes each.
        EXPECT_EQ(d.format, 2);
        EXPECT_EQ(d.hertz, c.rate);
        // The tone survives: the decoded level is the source's (0.5 of full
        // scale, RMS 0.354) within the codec's error.
        const auto *s = reinterpret_cast<const short *>(d.data);
        double sum = 0;
        const std::size_t count = static_cast<std::size_t>(d.length) * d.channels;
        // Sums the squares over every sample of every channel, giving the RMS relative to the full
        // scale of 32768.
        for (std::size_t i = 0; i < count; ++i) sum += double(s[i]) * s[i];
        EXPECT_NEAR(std::sqrt(sum / count) / 32768.0, 0.354, 0.02);
    }
}

// The extension alone, compared in any case, picks WAV or Ogg decoding. Content of the other kind
// then fails to load, and any other extension is refused.
TEST(SoundFiles, ExtensionPicksTheDecoderInAnyCase) {
    const std::string wav = Sox("ext.wav", "-r 8000 -b 16 -c 1 synth 400s sine 440");
    const std::string ogg = Oggenc(wav);
    const std::vector<unsigned char> wavBytes = ReadFile(wav), oggBytes = ReadFile(ogg);
    struct Case {
        std::string name;
        const std::vector<unsigned char> *content;
        bool loads;
    } cases[] = {
        {"upper.WAV", &wavBytes, true},   {"mixed.Wav", &wavBytes, true}, {"upper.OGG", &oggBytes, true},
        {"mixed.oGg", &oggBytes, true},   {"wav.ogg", &wavBytes, false},  {"ogg.wav", &oggBytes, false},
        {"sound.mp3", &wavBytes, false},  {"sound.wave", &wavBytes, false}, {"sound.wav.bak", &wavBytes, false},
        {"soundwav", &wavBytes, false},   {"sound.oga", &oggBytes, false},
    };
    for (const Case &c : cases) {
        const std::string path = (WorkDir() / c.name).string();
        WriteFile(path, *c.content);
        Decoded d;
        Load(path, d);
        EXPECT_EQ(d.data != nullptr, c.loads) << c.name;
        if (c.loads) {
            EXPECT_EQ(d.length, 400) << c.name;
        }
    }
    // A damaged tune.
    const std::string cut = (WorkDir() / "cut.ogg").string();
    // The first 40 bytes of the Ogg file are too few to decode.
    WriteFile(cut, std::vector<unsigned char>(oggBytes.begin(), oggBytes.begin() + 40));
    Decoded d;
    Load(cut, d);
    EXPECT_EQ(d.data, nullptr);
}

}  // namespace
