// Sound for the asset generator: a sample buffer, a few oscillators and
// envelopes, and writers for 16-bit WAV and Ogg Vorbis.
#pragma once

#include <cmath>
#include <cstdint>
#include <numbers>
#include <string>
#include <vector>

namespace art {

constexpr double kTau = 2 * std::numbers::pi;

// Interleaved float samples, nominally -1..1.
struct Wave {
    int rate = 22050;
    int channels = 1;
    std::vector<float> s;

    std::size_t Frames() const { return s.size() / channels; }
    void Resize(double seconds) { s.assign(static_cast<std::size_t>(seconds * rate) * channels, 0.f); }
    float Peak() const;
    // Scales so that the loudest sample is `peak`.
    void Normalise(float peak);
};

bool WriteWav(const std::string &path, const Wave &w);
// Ogg Vorbis at the given quality (-0.1..1); the stream holds exactly the
// buffer's frames, so a loop stays a loop.
bool WriteOgg(const std::string &path, const Wave &w, float quality);

// Oscillators over a running phase in cycles (0..1 is one period).
inline float Sine(double ph) { return static_cast<float>(std::sin(ph * kTau)); }
inline float Square(double ph, double duty = 0.5) { return ph - std::floor(ph) < duty ? 1.f : -1.f; }
// A pulse wave with its average taken out, so narrow pulses add no offset.
inline float Pulse(double ph, double duty) { return Square(ph, duty) - static_cast<float>(2 * duty - 1); }
inline float Triangle(double ph) {
    const double f = ph - std::floor(ph);
    return static_cast<float>(f < 0.5 ? 4 * f - 1 : 3 - 4 * f);
}
inline float Saw(double ph) { return static_cast<float>(2 * (ph - std::floor(ph)) - 1); }

// A deterministic white noise source.
class NoiseGen {
public:
    explicit NoiseGen(std::uint32_t seed) : s_(seed * 2654435761u + 1) {}
    float Next() {
        s_ ^= s_ << 13;
        s_ ^= s_ >> 17;
        s_ ^= s_ << 5;
        return static_cast<float>(s_) / 2147483648.f - 1.f;
    }

private:
    std::uint32_t s_;
};

// Attack, decay to a sustain level, release after `hold` seconds.
inline float Adsr(double t, double a, double d, double sustain, double hold, double r) {
    if (t < 0) return 0;
    double v;
    if (t < a) v = t / a;
    else if (t < a + d) v = 1 - (1 - sustain) * (t - a) / d;
    else v = sustain;
    if (t > hold) v *= std::max(0.0, 1 - (t - hold) / r);
    return static_cast<float>(v);
}

// Frequency of a MIDI note number.
inline double Midi(double n) { return 440.0 * std::pow(2.0, (n - 69) / 12); }

// A one-pole low-pass filter.
struct LowPass {
    float y = 0, k = 1;
    void Set(double cutoff, int rate) { k = static_cast<float>(1 - std::exp(-kTau * cutoff / rate)); }
    float Run(float x) { return y += k * (x - y); }
};

}  // namespace art
