// Test support for the audio device: a game object that decodes sound files
// the way the program does, files made by sox and oggenc, and openal-soft's
// wave backend, which writes everything it mixes into a WAV file that the
// tests then measure.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "engine/audio/audio.h"

namespace audiotest {

namespace fs = std::filesystem;

// Decodes through the program's own loader, like the desktop game object.
class AudioGame : public BBGame {
public:
    unsigned char *LoadAudioData(String path, int *length, int *channels, int *format, int *hertz) override {
        return gxtkLoadAudioData(*this, path, length, channels, format, hertz);
    }
};

// A fresh folder under the build tree, one per test process. It is removed
// at exit when every test passed, and kept (with the mix) for a look when
// one failed.
inline fs::path WorkDir() {
    struct Folder {
        fs::path path;
        Folder() : path(fs::path(PLIM_BUILD_DIR) / "tests-audio" / std::to_string(getpid())) {
            fs::remove_all(path);
            fs::create_directories(path);
        }
        ~Folder() {
            std::error_code ignored;
            if (::testing::UnitTest::GetInstance()->Passed()) fs::remove_all(path, ignored);
        }
    };
    static const Folder folder;
    return folder.path;
}

inline void Shell(const std::string &command) {
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
}

// Makes a file with sox: "<format options> synth ...". The options describe
// the null input too, so lengths in samples ("800s") are output samples.
inline std::string Sox(const std::string &name, const std::string &args) {
    const std::string path = (WorkDir() / name).string();
    const std::size_t synth = args.find(" synth");
    const std::string options = args.substr(0, synth);
    Shell("sox " + options + " -n " + options + " '" + path + "'" + args.substr(synth) + " 2>/dev/null");
    return path;
}

inline std::vector<unsigned char> ReadFile(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteFile(const std::string &path, const std::vector<unsigned char> &bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char *>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Points openal-soft at a wave file of this process. Must run before the
// process's first OpenAL call: the library reads its configuration once.
inline std::string ListenTo() {
    static const std::string mix = [] {
        const fs::path conf = WorkDir() / "alsoft.conf";
        const fs::path wav = WorkDir() / "mix.wav";
        std::ofstream out(conf);
        out << "[general]\ndrivers=wave\nchannels=stereo\nsample-type=int16\nfrequency=44100\nhrtf=false\n"
            << "[wave]\nfile=" << wav.string() << "\n";
        out.close();
        setenv("ALSOFT_CONF", conf.c_str(), 1);
        unsetenv("ALSOFT_DRIVERS");
        return wav.string();
    }();
    return mix;
}

// What the wave backend wrote: 16-bit stereo frames from the "data" chunk
// to the end of the file.
struct Mix {
    int rate = 44100;
    std::vector<short> left, right;
    // Seconds to add to a time of the test to find it in the mix.
    double shift = 0;

    // The first moment anything is heard.
    double Onset(int threshold = 300) const {
        for (std::size_t i = 0; i < left.size(); ++i)
            if (std::abs(left[i]) > threshold || std::abs(right[i]) > threshold)
                return static_cast<double>(i) / rate;
        return -1;
    }
    // The mixer starts a little before or after the test's clock, by however
    // long opening the device took: line the mix up on the first sound,
    // started at firstSoundAt by the test's clock.
    void AlignTo(double firstSoundAt) { shift = Onset() - firstSoundAt; }

    static Mix Load(const std::string &path) {
        Mix mix;
        std::vector<unsigned char> b = ReadFile(path);
        std::size_t pos = 12;
        while (pos + 8 <= b.size()) {
            const std::size_t size = b[pos + 4] | (b[pos + 5] << 8) | (b[pos + 6] << 16) |
                                     (static_cast<std::size_t>(b[pos + 7]) << 24);
            if (std::string(b.begin() + static_cast<long>(pos), b.begin() + static_cast<long>(pos) + 4) == "fmt ")
                mix.rate = b[pos + 12] | (b[pos + 13] << 8) | (b[pos + 14] << 16);
            if (std::string(b.begin() + static_cast<long>(pos), b.begin() + static_cast<long>(pos) + 4) == "data") {
                for (std::size_t i = pos + 8; i + 4 <= b.size(); i += 4) {
                    mix.left.push_back(static_cast<short>(b[i] | (b[i + 1] << 8)));
                    mix.right.push_back(static_cast<short>(b[i + 2] | (b[i + 3] << 8)));
                }
                break;
            }
            pos += 8 + size + (size & 1);
        }
        return mix;
    }

    // Root mean square of one side between two times in seconds.
    double Rms(const std::vector<short> &side, double from, double to) const {
        from += shift;
        to += shift;
        std::size_t a = static_cast<std::size_t>(std::max(0.0, from) * rate);
        std::size_t b = std::min(side.size(), static_cast<std::size_t>(std::max(0.0, to) * rate));
        if (b <= a) return 0.0;
        double sum = 0;
        for (std::size_t i = a; i < b; ++i) sum += static_cast<double>(side[i]) * side[i];
        return std::sqrt(sum / static_cast<double>(b - a));
    }
    double Left(double from, double to) const { return Rms(left, from, to); }
    double Right(double from, double to) const { return Rms(right, from, to); }
    double Both(double from, double to) const {
        return std::sqrt((Left(from, to) * Left(from, to) + Right(from, to) * Right(from, to)) / 2);
    }
    // Zero crossings per second of the left side: the pitch of a pure tone
    // times two.
    double Crossings(double from, double to) const {
        from += shift;
        to += shift;
        std::size_t a = static_cast<std::size_t>(from * rate);
        std::size_t b = std::min(left.size(), static_cast<std::size_t>(to * rate));
        int count = 0;
        for (std::size_t i = a + 1; i < b; ++i)
            if ((left[i - 1] < 0) != (left[i] < 0)) ++count;
        return b > a ? count / ((b - a) / static_cast<double>(rate)) : 0;
    }
};

// Opens the device on the wave backend and keeps the time it started, so
// moments of the test can be found in the mix.
class Listening {
public:
    Listening() {
        mixPath_ = ListenTo();
        device = new gxtkAudio();
        start_ = std::chrono::steady_clock::now();
    }
    ~Listening() { Close(); }
    double Now() const {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
    }
    static void Wait(double seconds) { std::this_thread::sleep_for(std::chrono::duration<double>(seconds)); }
    // Closes the device, which completes the file, and reads it.
    Mix Close() {
        delete device;
        device = nullptr;
        return Mix::Load(mixPath_);
    }
    gxtkAudio *device = nullptr;

private:
    std::string mixPath_;
    std::chrono::steady_clock::time_point start_;
};

}  // namespace audiotest
