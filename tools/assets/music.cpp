// The four level tunes, one per tower theme, as looping Ogg Vorbis.
//
// Each tune is composed on a grid of sixteenth notes from a chord
// progression, drum and bass patterns and melody phrases drawn by a seeded
// generator (phrases repeat, as tunes do: A A B A). Notes are rendered into
// a buffer exactly one loop long and anything that rings past the end wraps
// round to the start, echoes included, so the last sample leads straight
// into the first and the loop joins without a click.
#include <array>
#include <functional>

#include "tools/assets/assets.h"
#include "tools/assets/audio.h"

namespace art {
namespace {

constexpr int kRate = 32000;

struct Chord {
    int root;  // MIDI note
    bool minor;
    int Tone(int i) const {  // 0 root, 1 third, 2 fifth, 3 octave ...
        const int steps[3] = {0, minor ? 3 : 4, 7};
        return root + steps[i % 3] + 12 * (i / 3);
    }
};

enum Inst { kLead, kBell, kMarimba, kBrass, kBassTri, kBassSaw, kArp, kPad, kKick, kSnare, kHat, kBongo, kShaker };

struct Note {
    long start;  // in samples
    long len;
    double pitch;  // MIDI note (drums: ignored or tuned)
    float vel;
    Inst inst;
    float pan;  // -1 left .. 1 right
};

// One voice's sample at time t into the note (seconds), held for `hold`; f is
// the note's frequency.
float Voice(const Note &n, double f, double t, double hold, NoiseGen &noise, double &phase, LowPass &lp) {
    switch (n.inst) {
    case kLead: {
        const double vib = 1 + 0.006 * std::sin(kTau * 5.5 * t) * std::min(1.0, std::max(0.0, t - 0.12) * 6);
        phase += f * vib / kRate;
        return Pulse(phase, 0.25) * Adsr(t, 0.004, 0.08, 0.55, hold, 0.05) * 0.5f;
    }
    case kBell: {
        const double mod = std::sin(kTau * f * 2 * t) * 1.6 * std::exp(-t * 4);
        return static_cast<float>(std::sin(kTau * f * t + mod) * std::exp(-t * 2.2)) * Adsr(t, 0.003, 0, 1, hold, 0.2) * 0.6f;
    }
    case kMarimba:
        return static_cast<float>((std::sin(kTau * f * t) + 0.25 * std::sin(kTau * f * 4 * t) * std::exp(-t * 30)) *
                                  std::exp(-t * 7)) * Adsr(t, 0.002, 0, 1, hold + 0.3, 0.1) * 0.7f;
    case kBrass: {
        const double vib = 1 + 0.008 * std::sin(kTau * 6 * t) * std::min(1.0, t * 3);
        phase += f * vib / kRate;
        lp.Set(800 + 2600 * std::exp(-t * 5), kRate);
        return lp.Run(Saw(phase)) * Adsr(t, 0.02, 0.1, 0.7, hold, 0.06) * 0.55f;
    }
    case kBassTri:
        phase += f / kRate;
        return Triangle(phase) * Adsr(t, 0.003, 0.12, 0.7, hold, 0.04) * 0.8f;
    case kBassSaw:
        phase += f / kRate;
        lp.Set(300 + 900 * std::exp(-t * 9), kRate);
        return lp.Run(Saw(phase)) * Adsr(t, 0.003, 0.1, 0.75, hold, 0.04) * 0.9f;
    case kArp:
        phase += f / kRate;
        return Pulse(phase, 0.125) * static_cast<float>(std::exp(-t * 14)) * Adsr(t, 0.002, 0, 1, hold, 0.02) * 0.3f;
    case kPad: {
        phase += f / kRate;
        lp.Set(1200, kRate);
        const float v = Saw(phase) + Saw(phase * 1.006) + Saw(phase * 0.497);
        return lp.Run(v) * Adsr(t, 0.25, 0.3, 0.8, hold, 0.4) * 0.18f;
    }
    case kKick:
        phase += (45 + 110 * std::exp(-t * 30)) / kRate;
        return Sine(phase) * static_cast<float>(std::exp(-t * 9)) * 0.95f;
    case kSnare:
        lp.Set(5000, kRate);
        return (lp.Run(noise.Next()) * 0.8f + Sine(185 * t) * 0.4f) * static_cast<float>(std::exp(-t * 18)) * 0.6f;
    case kHat: {
        const float w = noise.Next();
        const float hi = w - lp.Run(w);  // what the low-pass leaves out
        lp.Set(7000, kRate);
        return hi * static_cast<float>(std::exp(-t * 55)) * 0.35f;
    }
    case kBongo:
        phase += f * (1 + 0.3 * std::exp(-t * 40)) / kRate;
        return Sine(phase) * static_cast<float>(std::exp(-t * 16)) * 0.6f;
    case kShaker: {
        const float w = noise.Next();
        lp.Set(4000, kRate);
        return (w - lp.Run(w)) * static_cast<float>(std::sin(std::min(1.0, t / 0.06) * 3.14159)) * 0.2f;
    }
    }
    return 0;
}

// How long an instrument keeps sounding after its note ends, in seconds:
// long enough for its release or decay to fall below hearing.
double Ring(Inst inst) {
    switch (inst) {
    case kBell: return 1.6;
    case kMarimba: return 0.6;
    case kPad: return 0.45;
    case kKick: return 0.5;
    case kArp: case kSnare: case kBongo: return 0.35;
    case kHat: return 0.1;
    default: return 0.08;
    }
}

class Score {
public:
    Score(int bpm, int bars) : step_(std::lround(kRate * 60.0 / bpm / 4)), bars_(bars) {}
    long Step() const { return step_; }
    long Length() const { return step_ * 16 * bars_; }
    int Bars() const { return bars_; }
    void Add(int bar, int step, int steps, double pitch, float vel, Inst inst, float pan = 0) {
        notes_.push_back({(bar * 16 + step) * step_, steps * step_, pitch, vel, inst, pan});
    }
    // Hits of a 16-step pattern ('x' loud, 'o' soft) in a bar.
    void Pattern(int bar, const char *pattern, Inst inst, double pitch, float vel, float pan = 0) {
        for (int s = 0; s < 16; ++s)
            if (pattern[s] == 'x' || pattern[s] == 'o') Add(bar, s, 1, pitch, pattern[s] == 'x' ? vel : vel * 0.5f, inst, pan);
    }

    // The whole loop: every note wrapped round its end, then a wrapped echo.
    Wave Render() const {
        const long n = Length();
        std::vector<float> dry(static_cast<std::size_t>(n) * 2);
        NoiseGen noise(77);
        for (const Note &note : notes_) {
            const double hold = static_cast<double>(note.len) / kRate;
            const long tail = note.len + static_cast<long>(Ring(note.inst) * kRate);
            const float gl = note.vel * std::sqrt(0.5f * (1 - note.pan)), gr = note.vel * std::sqrt(0.5f * (1 + note.pan));
            const double f = Midi(note.pitch);
            double phase = 0;
            LowPass lp;
            for (long i = 0; i < tail && i < n; ++i) {
                const float v = Voice(note, f, static_cast<double>(i) / kRate, hold, noise, phase, lp);
                const std::size_t at = static_cast<std::size_t>((note.start + i) % n) * 2;
                dry[at] += v * gl;
                dry[at + 1] += v * gr;
            }
        }
        // A dotted-eighth echo, bouncing between the sides, wrapped like the notes.
        Wave w;
        w.rate = kRate;
        w.channels = 2;
        w.s = dry;
        const long d = step_ * 3;
        for (int k = 1; k <= 4; ++k) {
            const float g = 0.22f * std::pow(0.5f, static_cast<float>(k - 1));
            for (long i = 0; i < n; ++i) {
                const std::size_t from = static_cast<std::size_t>(((i - k * d) % n + n) % n) * 2;
                const std::size_t to = static_cast<std::size_t>(i) * 2;
                // Odd echoes cross over to the other side.
                w.s[to] += g * dry[from + (k & 1)];
                w.s[to + 1] += g * dry[from + 1 - (k & 1)];
            }
        }
        // Take out any offset: the mean over a whole loop is exact.
        for (int c = 0; c < 2; ++c) {
            double sum = 0;
            for (long i = 0; i < n; ++i) sum += w.s[static_cast<std::size_t>(i) * 2 + c];
            const float mean = static_cast<float>(sum / n);
            for (long i = 0; i < n; ++i) w.s[static_cast<std::size_t>(i) * 2 + c] -= mean;
        }
        w.Normalise(0.85f);
        return w;
    }

private:
    long step_;
    int bars_;
    std::vector<Note> notes_;
};

// A melody phrase over four bars of chords: rhythm from a set of bar
// templates, pitches walking the scale, chord tones on the strong beats,
// ending on the root.
struct PhraseNote {
    int bar, step, len;
    double pitch;
};

std::vector<PhraseNote> Phrase(Random &r, const std::vector<Chord> &chords, const std::vector<int> &scale, int lo, int hi) {
    static const char *const rhythms[] = {
        "x-x-x---x-x-x---", "x---x-x-x---x---", "x-xx-x--x-x-x-x-", "x-------x-x-x-x-",
        "x--x--x-x---x---", "x-x-x-x-x-------", "x--x--x---x-x---", "x-x---x-x-x-----",
    };
    auto inScale = [&](int p) {
        for (int s : scale)
            if (((p - s) % 12 + 12) % 12 == 0) return true;
        return false;
    };
    auto stepBy = [&](int p, int by) {
        while (by > 0) { do ++p; while (!inScale(p)); --by; }
        while (by < 0) { do --p; while (!inScale(p)); ++by; }
        return p;
    };
    std::vector<PhraseNote> out;
    int p = chords[0].Tone(1) + 12;
    while (p > hi) p -= 12;
    while (p < lo) p += 12;
    for (int bar = 0; bar < static_cast<int>(chords.size()); ++bar) {
        const bool last = bar + 1 == static_cast<int>(chords.size());
        const char *rh = last ? "x-x-x-----------" : rhythms[r.Int(0, 7)];
        for (int s = 0; s < 16; ++s) {
            if (rh[s] != 'x') continue;
            int len = 1;
            while (s + len < 16 && rh[s + len] == '-') ++len;
            if (s % 4 == 0) {
                // Strong beat: the chord tone nearest to a small leap.
                const int target = stepBy(p, r.Int(-2, 2));
                int best = target, bestD = 99;
                for (int i = 0; i < 9; ++i) {
                    const int c = chords[bar].Tone(i % 3) + 12 * (i / 3 - 1) + 12;
                    for (int o = -24; o <= 24; o += 12)
                        if (std::abs(c + o - target) < bestD && c + o >= lo && c + o <= hi) bestD = std::abs(c + o - target), best = c + o;
                }
                p = best;
            } else {
                p = stepBy(p, r.Int(0, 3) == 0 ? r.Int(-2, 2) : (r.Int(0, 1) ? 1 : -1));
            }
            if (last && s == 4) {
                // The phrase comes home to the root nearest to where it is.
                int q = chords[bar].root;
                while (q < p - 6) q += 12;
                while (q > p + 6) q -= 12;
                p = q;
            }
            while (p > hi) p = stepBy(p, -2);
            while (p < lo) p = stepBy(p, 2);
            out.push_back({bar, s, len, static_cast<double>(p)});
        }
    }
    return out;
}

// Lays phrases out by a form such as ".AABA": one letter (a phrase, A the
// first) per four bars, '.' for four bars without melody.
void Arrange(Score &sc, const std::vector<std::vector<PhraseNote>> &phrases, const char *form, Inst inst, float vel,
             float pan = 0) {
    for (int i = 0; form[i]; ++i) {
        if (form[i] == '.') continue;
        for (const PhraseNote &n : phrases[form[i] - 'A']) sc.Add(i * 4 + n.bar, n.step, n.len, n.pitch, vel, inst, pan);
    }
}

std::vector<Chord> Bars(const std::vector<Chord> &prog, int from, int count) {
    return std::vector<Chord>(prog.begin() + from, prog.begin() + from + count);
}

// Learning1, the meadow: C major, bouncy square lead over a plucked arpeggio.
Wave Meadow() {
    const Chord C{60, false}, Am{57, true}, F{53, false}, G{55, false}, Em{52, true};
    const std::vector<Chord> prog = {C, F, C, G, C, Am, F, G, C, Am, F, G, F, G, Em, Am, F, G, C, C, C, Am, F, G};
    Score sc(128, 24);
    Random r(1);
    const std::vector<int> scale = {0, 2, 4, 5, 7, 9, 11};
    Arrange(sc, {Phrase(r, Bars(prog, 4, 4), scale, 67, 84), Phrase(r, Bars(prog, 12, 4), scale, 65, 81),
                 Phrase(r, Bars(prog, 16, 4), scale, 65, 81)},
            ".AABCA", kLead, 0.8f, 0.1f);
    for (int bar = 0; bar < 24; ++bar) {
        const Chord &c = prog[bar];
        for (int s = 0; s < 16; s += 2) sc.Add(bar, s, 1, c.Tone((s / 2) % 4 == 3 ? 1 : (s / 2) % 4) + 12, 0.7f, kArp, -0.4f);
        const int bassSteps[] = {0, 3, 6, 8, 11, 14};
        const int bassTone[] = {0, 0, 2, 0, 2, 3};
        for (int i = 0; i < 6; ++i) sc.Add(bar, bassSteps[i], 2, c.Tone(bassTone[i]) - 24, 0.9f, kBassTri);
        if (bar >= 4) {
            sc.Pattern(bar, "x.....x.x.......", kKick, 0, 0.9f);
            sc.Pattern(bar, "....x.......x...", kSnare, 0, 0.6f, 0.1f);
        }
        sc.Pattern(bar, "x.o.x.o.x.o.x.oo", kHat, 0, bar >= 4 ? 0.5f : 0.3f, 0.3f);
    }
    return sc.Render();
}

// Learning2, the space station: A minor, bell melody, pads and running arps.
Wave Space() {
    const Chord Am{57, true}, F{53, false}, C{48, false}, G{55, false}, Dm{50, true}, E{52, false};
    const std::vector<Chord> prog = {Am, F, C, G, Am, F, C, G, Dm, Am, E, E, Am, F, C, G, F, G, Am, Am};
    Score sc(112, 20);
    Random r(2);
    const std::vector<int> scale = {9, 11, 0, 2, 4, 5, 8};  // harmonic minor for the E chord
    Arrange(sc, {Phrase(r, Bars(prog, 4, 4), scale, 69, 88), Phrase(r, Bars(prog, 8, 4), scale, 69, 86),
                 Phrase(r, Bars(prog, 16, 4), scale, 69, 86)},
            ".ABAC", kBell, 0.7f);
    const int up[8] = {0, 1, 2, 3, 4, 3, 2, 1};
    for (int bar = 0; bar < 20; ++bar) {
        const Chord &c = prog[bar];
        for (int s = 0; s < 16; ++s) sc.Add(bar, s, 1, c.Tone(up[s % 8]) + 12, s % 4 ? 0.5f : 0.8f, kArp, s % 2 ? 0.5f : -0.5f);
        for (int i = 0; i < 3; ++i) sc.Add(bar, 0, 16, c.Tone(i), 0.5f, kPad, i - 1.f);
        sc.Add(bar, 0, 6, c.root - 12, 0.8f, kBassSaw);
        sc.Add(bar, 6, 4, c.root - 12, 0.6f, kBassSaw);
        sc.Add(bar, 10, 6, c.root, 0.6f, kBassSaw);
        if (bar >= 4) {
            sc.Pattern(bar, "x.........x.....", kKick, 0, 0.9f);
            sc.Pattern(bar, "....x.......x...", kSnare, 0, 0.45f);
            sc.Pattern(bar, "oooxoooxoooxooox", kHat, 0, 0.35f, -0.3f);
        }
    }
    return sc.Render();
}

// Learning3, the jungle temple: D dorian, marimba over bongos and shakers.
Wave Jungle() {
    const Chord Dm{50, true}, G{55, false}, C{48, false}, Am{57, true}, F{53, false};
    const std::vector<Chord> prog = {Dm, G, Dm, C, Dm, G, Am, C, Dm, G, Am, C, F, C, G, Dm, F, C, G, Dm};
    Score sc(104, 20);
    Random r(3);
    const std::vector<int> scale = {2, 5, 7, 9, 0};  // pentatonic
    Arrange(sc, {Phrase(r, Bars(prog, 4, 4), scale, 69, 88), Phrase(r, Bars(prog, 12, 4), scale, 67, 86)}, ".AABB",
            kMarimba, 0.8f, -0.2f);
    for (int bar = 0; bar < 20; ++bar) {
        const Chord &c = prog[bar];
        const int steps[] = {0, 3, 6, 8, 10};
        const int tones[] = {0, 0, 2, 3, 2};
        for (int i = 0; i < 5; ++i) sc.Add(bar, steps[i], 2, c.Tone(tones[i]) - 12, 0.9f, kBassTri);
        for (int s = 2; s < 16; s += 4) sc.Add(bar, s, 2, c.Tone(s / 4 % 3) + 12, 0.35f, kMarimba, 0.4f);
        sc.Pattern(bar, "x..x..x.x.x.x...", kBongo, 62, 0.7f, 0.3f);
        sc.Pattern(bar, "....x..x.....x.x", kBongo, 67, 0.6f, -0.3f);
        sc.Pattern(bar, "oxooxoxooxooxoxo", kShaker, 0, 0.6f, 0.5f);
        if (bar >= 4) sc.Pattern(bar, "x.......x.......", kKick, 0, 0.7f);
    }
    return sc.Render();
}

// Learning4, the volcano: E minor at a gallop, brass lead over driving bass.
Wave Volcano() {
    const Chord Em{52, true}, C{48, false}, D{50, false}, B{47, false}, Am{45, true};
    const std::vector<Chord> prog = {Em, Em, C, D, Em, C, D, B, Em, C, D, B, Am, C, D, B, Am, C, B, B,
                                     Em, C, D, B, Em, C, B, Em};
    Score sc(150, 28);
    Random r(4);
    const std::vector<int> scale = {4, 6, 7, 9, 11, 0, 3};  // harmonic minor
    Arrange(sc, {Phrase(r, Bars(prog, 4, 4), scale, 64, 83), Phrase(r, Bars(prog, 12, 4), scale, 64, 81),
                 Phrase(r, Bars(prog, 24, 4), scale, 64, 83)},
            ".AABBAC", kBrass, 0.8f);
    for (int bar = 0; bar < 28; ++bar) {
        const Chord &c = prog[bar];
        for (int s = 0; s < 16; s += 2) sc.Add(bar, s, 1, c.root - 12 + (s % 4 ? 12 : 0), 0.85f, kBassSaw);
        sc.Add(bar, 0, 7, c.Tone(0), 0.35f, kLead, -0.5f);
        sc.Add(bar, 0, 7, c.Tone(2), 0.3f, kLead, 0.5f);
        sc.Add(bar, 8, 7, c.Tone(0), 0.35f, kLead, -0.5f);
        sc.Add(bar, 8, 7, c.Tone(2), 0.3f, kLead, 0.5f);
        sc.Pattern(bar, "x...x...x...x.x.", kKick, 0, 0.9f);
        if (bar >= 2) sc.Pattern(bar, "....x.......x..o", kSnare, 0, 0.65f);
        sc.Pattern(bar, "x.x.x.x.x.x.x.x.", kHat, 0, 0.4f, 0.3f);
    }
    return sc.Render();
}

}  // namespace

void AddMusic(std::vector<Job> &jobs) {
    Wave (*const tunes[4])() = {Meadow, Space, Jungle, Volcano};
    for (int i = 0; i < 4; ++i) {
        auto make = tunes[i];
        jobs.push_back({"513/sfx/Learning" + std::to_string(i + 1) + ".ogg",
                        [make](const std::string &path) { return WriteOgg(path, make(), 0.3f); }});
    }
}

}  // namespace art
