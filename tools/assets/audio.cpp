/*
 * Measures and scales sample buffers and writes them out, either as 16-bit PCM WAV or as an Ogg
 * Vorbis stream through libvorbis and libogg. The WAV writer emits every header field and sample
 * byte by byte, low byte first, so the file is the same on any host. The Ogg writer sends the
 * three header packets on pages of their own, then feeds the encoder 4096 frames at a time with
 * the interleaved samples split per channel, and closes the stream with a zero-length write
 * followed by a final flush.
 */
#include "tools/assets/audio.h"

#include <vorbis/vorbisenc.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>

namespace art {

// Zero for an empty buffer.
float Wave::Peak() const {
    float p = 0;
    for (float v : s) p = std::max(p, std::fabs(v));
    return p;
}

void Wave::Normalise(float peak) {
    const float p = Peak();
    // A silent or empty buffer is left as it is instead of dividing by zero.
    if (p <= 0) return;
    // Example: a peak of 0.5 with a target of 0.85 multiplies every sample by 1.7.
    for (float &v : s) v *= peak / p;
}

namespace {

void Put16(std::FILE *f, int v) {
    const unsigned char b[2] = {static_cast<unsigned char>(v & 255), static_cast<unsigned char>((v >> 8) & 255)};
    std::fwrite(b, 1, 2, f);
}
void Put32(std::FILE *f, std::uint32_t v) {
    const unsigned char b[4] = {static_cast<unsigned char>(v & 255), static_cast<unsigned char>((v >> 8) & 255),
                                static_cast<unsigned char>((v >> 16) & 255), static_cast<unsigned char>(v >> 24)};
    std::fwrite(b, 1, 4, f);
}

}  // namespace

bool WriteWav(const std::string &path, const Wave &w) {
    std::FILE *f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    // Two bytes per sample; the RIFF size counts the 36 header bytes after it plus the data.
    const std::uint32_t bytes = static_cast<std::uint32_t>(w.s.size() * 2);
    std::fwrite("RIFF", 1, 4, f);
    Put32(f, 36 + bytes);
    std::fwrite("WAVEfmt ", 1, 8, f);
    Put32(f, 16);
    Put16(f, 1);  // PCM
    Put16(f, w.channels);
    Put32(f, static_cast<std::uint32_t>(w.rate));
    // Byte rate: 22050 Hz mono gives 44100 bytes a second.
    Put32(f, static_cast<std::uint32_t>(w.rate * w.channels * 2));
    Put16(f, w.channels * 2);
    Put16(f, 16);
    std::fwrite("data", 1, 4, f);
    Put32(f, bytes);
    // Clamped, then scaled so that -1 maps to -32767; negative values reach Put16 as ints and are
    // written as their two's complement bytes.
    for (float v : w.s) Put16(f, static_cast<int>(std::lround(std::clamp(v, -1.f, 1.f) * 32767)));
    return std::fclose(f) == 0;
}

bool WriteOgg(const std::string &path, const Wave &w, float quality) {
    std::FILE *f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    vorbis_info vi;
    vorbis_info_init(&vi);
    // When the encoder rejects these settings the file is still created and closed, but the call
    // reports failure.
    bool ok = vorbis_encode_init_vbr(&vi, w.channels, w.rate, quality) == 0;
    vorbis_comment vc;
    vorbis_comment_init(&vc);
    vorbis_comment_add_tag(&vc, "ENCODER", "plim-assets");
    vorbis_dsp_state vd;
    vorbis_block vb;
    ogg_stream_state os;
    ogg_page og;
    ogg_packet op;
    if (ok) {
        vorbis_analysis_init(&vd, &vi);
        vorbis_block_init(&vd, &vb);
        ogg_stream_init(&os, 0x504c494d);
        ogg_packet header, comments, code;
        vorbis_analysis_headerout(&vd, &vc, &header, &comments, &code);
        ogg_stream_packetin(&os, &header);
        ogg_stream_packetin(&os, &comments);
        ogg_stream_packetin(&os, &code);
        // Flushing here puts the headers on pages of their own, so audio starts on a fresh page.
        while (ogg_stream_flush(&os, &og)) {
            std::fwrite(og.header, 1, og.header_len, f);
            std::fwrite(og.body, 1, og.body_len, f);
        }
        const std::size_t frames = w.Frames();
        const std::size_t chunk = 4096;
        for (std::size_t at = 0;; at += chunk) {
            // Once every frame has been sent, n is zero and the pass below signals the end.
            const std::size_t n = at < frames ? std::min(chunk, frames - at) : 0;
            if (n) {
                float **buf = vorbis_analysis_buffer(&vd, static_cast<int>(n));
                for (std::size_t i = 0; i < n; ++i)
                    for (int c = 0; c < w.channels; ++c) buf[c][i] = w.s[(at + i) * w.channels + c];
            }
            vorbis_analysis_wrote(&vd, static_cast<int>(n));  // 0 marks the end
            bool eos = false;
            // Each finished block is analysed and its packets are turned into pages as soon as
            // they are full.
            while (vorbis_analysis_blockout(&vd, &vb) == 1) {
                vorbis_analysis(&vb, nullptr);
                vorbis_bitrate_addblock(&vb);
                while (vorbis_bitrate_flushpacket(&vd, &op)) {
                    ogg_stream_packetin(&os, &op);
                    while (ogg_stream_pageout(&os, &og)) {
                        std::fwrite(og.header, 1, og.header_len, f);
                        std::fwrite(og.body, 1, og.body_len, f);
                        eos = eos || ogg_page_eos(&og);
                    }
                }
            }
            // After the end marker, whatever is left in a partial page is written before stopping.
            if (!n) {
                while (ogg_stream_flush(&os, &og)) {
                    std::fwrite(og.header, 1, og.header_len, f);
                    std::fwrite(og.body, 1, og.body_len, f);
                }
                break;
            }
        }
        ogg_stream_clear(&os);
        vorbis_block_clear(&vb);
        vorbis_dsp_clear(&vd);
    }
    vorbis_comment_clear(&vc);
    vorbis_info_clear(&vi);
    // Both the close and the encoder setup must succeed.
    return (std::fclose(f) == 0) && ok;
}

}  // namespace art
