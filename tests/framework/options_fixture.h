// Driving an overlay screen update by update through the real input device,
// and reading back what it recorded: text lines, rectangles, images. Shared
// by the options, name-entry and credits tests.
#pragma once

#include <cmath>
#include <string>
#include <vector>

#include "engine/runtime/keycodes.h"
#include "tests/framework/fixture.h"

namespace plimtest {

// Keys as the window reports them (engine/runtime/keycodes.h): Z, X, C and V
// are actions 1 to 4.

// A font slot whose glyphs are recorded (the image itself is not needed to
// record entries).
constexpr int kTestFont = 99;

struct TextLine {
    std::string text;
    float x = 0, y = 0;  // first glyph
    const float *first = nullptr;
};

class Screen : public Framework {
protected:
    void SetUp() override {
        Framework::SetUp();
        bb_uzar_UZAR_Scale = 1;  // window pixels are virtual units
        bb_uzar_UZAR_Font = kTestFont;
        bb_uzar_UZAR_ImgD[kTestFont] = 128;
    }

    // One update as the game runs it: a new list, the controls, the screen,
    // and the hits cleared.
    template <class F>
    void Step(F screen) {
        bb_uzar_Sprtup = 0;
        bb_uzar_ResetDraw();
        bb_uzar_UpdateWorld();
        screen();
        input_->p_EndUpdate();
    }
    // Press a key for one update, then release it for one.
    template <class F>
    void Tap(int key, F screen) {
        Press(key);
        Step(screen);
        Release(key);
        Step(screen);
    }
    // The pointer at virtual (x, y), held or not.
    void Pointer(float x, float y, bool down) {
        input_->p_MouseEvent(c_BBGameEvent::MouseMove, -1, x, y);
        if (down != pointerDown_)
            input_->p_MouseEvent(down ? c_BBGameEvent::MouseDown : c_BBGameEvent::MouseUp, 0, x, y);
        pointerDown_ = down;
    }

    // Runs of font glyphs recorded at one height, in order, as text.
    static std::vector<TextLine> Lines() {
        std::vector<TextLine> lines;
        for (int i = 0; i < bb_uzar_Sprtup; ++i) {
            const float *e = Entry(i);
            if (e[entryKind] != DrawKindImage || e[entrySet] != kTestFont) continue;
            const char c = static_cast<char>(static_cast<int>(e[entryFrame]) + 32);
            const bool sameLine = !lines.empty() && i > 0 && lines.back().first &&
                                  std::fabs(Entry(i - 1)[entryY] - e[entryY]) < 0.01f &&
                                  Entry(i - 1)[entryKind] == DrawKindImage && Entry(i - 1)[entrySet] == kTestFont;
            if (sameLine) {
                lines.back().text += c;
            } else {
                lines.push_back({std::string(1, c), e[entryX], e[entryY], e});
            }
        }
        return lines;
    }
    static bool Shows(const std::string &text) {
        for (const TextLine &line : Lines())
            if (line.text == text) return true;
        return false;
    }
    // Recorded entries that pass the test.
    template <class Test>
    static std::vector<const float *> Entries(Test test) {
        std::vector<const float *> found;
        for (int i = 0; i < bb_uzar_Sprtup; ++i)
            if (test(Entry(i))) found.push_back(Entry(i));
        return found;
    }
    // Rectangles of the given size.
    static std::vector<const float *> Rects(float w, float h) {
        return Entries([&](const float *e) { return e[entryKind] == DrawKindRect && e[entryW] == w && e[entryH] == h; });
    }
    // Images of one set and frame.
    static std::vector<const float *> Images(int set, int frame) {
        return Entries([&](const float *e) {
            return e[entryKind] == DrawKindImage && e[entrySet] == set && e[entryFrame] == frame;
        });
    }
    // Where the first glyph of `text` lands when it is drawn centred on
    // (x, y) at the given scale: the place a screen's text must match.
    static TextLine CentredAt(float x, float y, const char *text, float scale) {
        const int before = bb_uzar_Sprtup;
        bb_uzar_ResetDraw();
        bb_uzar_SetSize(scale, scale);
        bb_uzar_Text(x, y, text, 1, 1);
        TextLine laid{text, 0, 0, nullptr};
        if (bb_uzar_Sprtup > before) {
            laid.x = Entry(before)[entryX];
            laid.y = Entry(before)[entryY];
        }
        bb_uzar_Sprtup = before;
        bb_uzar_ResetDraw();
        return laid;
    }
    // Sound effects are played at a random pitch: each one takes one step of
    // the generator, which nothing else on these screens does.
    static int StepsSince(int seed) {
        for (int n = 0; n < 64; ++n)
            if (GeneratorAfter(seed, n) == bb_random_Seed) return n;
        return -1;
    }

    bool pointerDown_ = false;
};

}  // namespace plimtest
