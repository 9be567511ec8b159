// Sound effects, 16-bit mono WAV at 22050 Hz. The game plays its own
// effects at a random pitch between 0.7 and 1.3, so each is written as a
// clean, short gesture that stays pleasant when shifted.
//
//   1 tile painted (heard on every hop: short and soft)   6 time bonus taken
//   2 level complete                                       7 points item taken
//   3 last life lost                                       8 hopper caught (squeal)
//   4 hopper caught (crash)                                9 enemy eaten
//   5 power-up taken
//   96 start-up jingle, 98 menu move, 99 menu choice (shared with the framework)
#include <functional>

#include "tools/assets/assets.h"
#include "tools/assets/audio.h"

namespace art {
namespace {

constexpr int kRate = 22050;

// Fills `seconds` of sound from a function of time, keeping the phase of
// pitch sweeps continuous: voice(t, dt) is called once per sample.
Wave Render(double seconds, const std::function<float(double t, double dt)> &voice, float peak = 0.8f) {
    Wave w;
    w.rate = kRate;
    w.Resize(seconds);
    const double dt = 1.0 / kRate;
    for (std::size_t i = 0; i < w.s.size(); ++i) w.s[i] = voice(i * dt, dt);
    // A few milliseconds of fade at both ends: no clicks.
    const std::size_t edge = std::min<std::size_t>(w.s.size() / 4, kRate / 200);
    for (std::size_t i = 0; i < edge; ++i) {
        const float k = static_cast<float>(i) / edge;
        w.s[i] *= k;
        w.s[w.s.size() - 1 - i] *= k;
    }
    w.Normalise(peak);
    return w;
}

// A voice that follows a frequency curve with a continuous phase.
struct Osc {
    double ph = 0;
    double Step(double freq, double dt) { return ph += freq * dt; }
};

// A bell-like tone (two-operator FM) with an exponential ring.
float Bell(double t, double f, double decay) {
    if (t < 0) return 0;
    const double mod = std::sin(kTau * f * 3.5 * t) * 1.2 * std::exp(-t * 6);
    return static_cast<float>(std::sin(kTau * f * t + mod) * std::exp(-t * decay) * std::min(1.0, t * 400));
}

Wave Paint() {
    // A short glassy plink: a tone with its octave, gone in a tenth of a second.
    return Render(0.12, [](double t, double) {
        const double f = 1320 * (1 - 0.08 * t / 0.12);
        const double env = std::exp(-t * 38) * std::min(1.0, t * 600);
        return static_cast<float>((std::sin(kTau * f * t) + 0.35 * std::sin(kTau * 2 * f * t)) * env);
    }, 0.55f);
}

Wave LevelComplete() {
    // A rising arpeggio into a held major chord.
    const double notes[] = {72, 76, 79, 84};
    return Render(1.5, [&](double t, double) {
        float v = 0;
        for (int i = 0; i < 4; ++i) {
            const double s = t - i * 0.09;
            if (s < 0) continue;
            const double len = i == 3 ? 1.3 : 0.09;
            v += 0.5f * Pulse(Midi(notes[i]) * s, 0.25) * Adsr(s, 0.005, 0.05, 0.6, len, 0.08);
        }
        const double s = t - 0.36;
        if (s > 0) {
            const double vib = 1 + 0.004 * std::sin(kTau * 6 * s);
            for (double n : {84.0, 88.0, 91.0})
                v += 0.22f * Triangle(Midi(n) * vib * s) * Adsr(s, 0.02, 0.3, 0.7, 0.9, 0.25);
            v += 0.35f * Triangle(Midi(48) * s) * Adsr(s, 0.01, 0.2, 0.8, 0.9, 0.25);
        }
        return v;
    });
}

Wave LastLife() {
    // A wobbling downward "wah, wah, wah, waaah".
    Osc o;
    LowPass lp;
    lp.Set(1400, kRate);
    const double steps[] = {67, 66, 65, 64};
    return Render(1.9, [=](double t, double dt) mutable {
        const int i = std::min(3, static_cast<int>(t / 0.36));
        const double s = t - i * 0.36;
        const double len = i == 3 ? 0.8 : 0.3;
        const double bend = i == 3 ? -0.8 * std::min(1.0, s / 0.8) : 0;
        const double f = Midi(steps[i] - 12 + bend) * (1 + 0.012 * std::sin(kTau * 7 * t));
        o.Step(f, dt);
        return lp.Run(Saw(o.ph) * Adsr(s, 0.02, 0.1, 0.8, len, 0.06));
    });
}

Wave Crash() {
    // A burst of noise that darkens, over a falling thump.
    NoiseGen n(4);
    LowPass lp;
    Osc o;
    return Render(0.5, [=](double t, double dt) mutable {
        lp.Set(6000 * std::exp(-t * 7) + 200, kRate);
        const float noise = lp.Run(n.Next()) * static_cast<float>(std::exp(-t * 6));
        o.Step(150 * std::exp(-t * 8) + 40, dt);
        return noise * 0.9f + Sine(o.ph) * static_cast<float>(std::exp(-t * 9)) * 0.8f;
    });
}

Wave Squeal() {
    // A falling, wobbling whistle.
    Osc o;
    return Render(0.6, [=](double t, double dt) mutable {
        o.Step((900 * std::exp(-t * 3.2) + 120) * (1 + 0.05 * std::sin(kTau * 18 * t)), dt);
        return Pulse(o.ph, 0.3) * Adsr(t, 0.005, 0.1, 0.7, 0.5, 0.1) * 0.7f;
    });
}

Wave PowerUp() {
    // Quick rising steps through two octaves with a shimmer.
    Osc o;
    return Render(0.9, [=](double t, double dt) mutable {
        const int step = static_cast<int>(t / 0.045);
        const double f = Midi(60 + (step * 7) % 24 + (step / 8) * 5);
        o.Step(f, dt);
        const float trem = 0.75f + 0.25f * Sine(t * 24);
        return Pulse(o.ph, 0.25) * trem * Adsr(t, 0.005, 0.2, 0.7, 0.75, 0.15);
    });
}

Wave TimeBonus() {
    // Tick, tock, and a bright chime.
    NoiseGen n(6);
    return Render(0.7, [=](double t, double) mutable {
        float v = 0;
        for (int i = 0; i < 2; ++i) {
            const double s = t - i * 0.11;
            if (s >= 0 && s < 0.03)
                v += (n.Next() * 0.5f + Sine((i ? 1400 : 1900) * s)) * static_cast<float>(std::exp(-s * 160));
        }
        v += 0.6f * Bell(t - 0.22, Midi(91), 5) + 0.4f * Bell(t - 0.22, Midi(96), 6);
        return v;
    });
}

Wave Coin() {
    // Two quick notes, the second ringing.
    return Render(0.45, [](double t, double) {
        const bool second = t > 0.07;
        const double s = second ? t - 0.07 : t;
        const double f = second ? Midi(88) : Midi(83);
        return Square(f * s, 0.5) * static_cast<float>(second ? std::exp(-s * 7) : 1.0) * 0.6f;
    });
}

Wave Eaten() {
    // A gulp that swoops up, then a sparkle.
    Osc o;
    NoiseGen n(9);
    return Render(0.45, [=](double t, double dt) mutable {
        o.Step(180 + 900 * std::min(1.0, t / 0.16), dt);
        float v = Square(o.ph, 0.5) * Adsr(t, 0.004, 0.05, 0.6, 0.16, 0.04) * 0.6f;
        if (t < 0.04) v += n.Next() * static_cast<float>(std::exp(-t * 90)) * 0.8f;
        v += 0.5f * Bell(t - 0.17, Midi(96), 10) + 0.3f * Bell(t - 0.23, Midi(100), 12);
        return v;
    });
}

Wave Jingle() {
    // The start-up jingle: bells up a major arpeggio, a chord, and echoes.
    const double notes[] = {67, 72, 76, 79, 84};
    Wave w = Render(2.4, [&](double t, double) {
        float v = 0;
        for (int i = 0; i < 5; ++i) v += 0.5f * Bell(t - i * 0.12, Midi(notes[i]), 3.5);
        for (double n : {72.0, 76.0, 79.0}) v += 0.25f * Bell(t - 0.72, Midi(n), 2.2);
        v += 0.4f * Triangle(Midi(48) * std::max(0.0, t - 0.72)) * Adsr(t - 0.72, 0.02, 0.4, 0.5, 1.0, 0.6);
        return v;
    }, 1);
    // A soft echo a quarter-second behind.
    const std::size_t d = kRate / 4;
    for (std::size_t i = w.s.size(); i-- > d;) w.s[i] += 0.3f * w.s[i - d];
    w.Normalise(0.8f);
    return w;
}

Wave MenuMove() {
    return Render(0.05, [](double t, double) {
        return Triangle(Midi(81) * t) * static_cast<float>(std::exp(-t * 70));
    }, 0.5f);
}

Wave MenuChoice() {
    return Render(0.2, [](double t, double) {
        const bool second = t > 0.06;
        const double s = second ? t - 0.06 : t;
        return Square((second ? Midi(88) : Midi(81)) * s, 0.5) * 0.5f * static_cast<float>(std::exp(-s * (second ? 16 : 4))) +
               Triangle((second ? Midi(76) : Midi(69)) * s) * 0.5f * static_cast<float>(std::exp(-s * 10));
    }, 0.6f);
}

Job Sfx(const std::string &file, Wave (*make)()) {
    return {file, [make](const std::string &path) { return WriteWav(path, make()); }};
}

}  // namespace

void AddSounds(std::vector<Job> &jobs) {
    Wave (*const game[9])() = {Paint, LevelComplete, LastLife, Crash, PowerUp, TimeBonus, Coin, Squeal, Eaten};
    for (int i = 0; i < 9; ++i) jobs.push_back(Sfx("513/sfx/00" + std::to_string(i + 1) + ".wav", game[i]));
    jobs.push_back(Sfx("common/096.wav", Jingle));
    jobs.push_back(Sfx("common/098.wav", MenuMove));
    jobs.push_back(Sfx("common/099.wav", MenuChoice));
}

}  // namespace art
