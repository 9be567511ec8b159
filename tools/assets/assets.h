// The asset generator's pieces: each part of the game's content registers
// the files it makes, and main runs them (in parallel) into the data folder.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "tools/art/canvas.h"

namespace art {

struct Job {
    std::string file;  // relative to the data folder
    std::function<bool(const std::string &path)> make;
};

void AddGameImages(std::vector<Job> &jobs);   // gfx, nme, tower1..4
void AddUiImages(std::vector<Job> &jobs);     // fonts, icons, buttons, panels, particles
void AddTitleImages(std::vector<Job> &jobs);  // emblem, logo, menu layers
void AddSounds(std::vector<Job> &jobs);       // effects
void AddMusic(std::vector<Job> &jobs);        // the four tunes

// A sprite sheet of cols × rows frames, each drawn on its own canvas by
// draw(frame canvas, frame number), laid out left to right, top to bottom.
Canvas Sheet(int fw, int fh, int cols, int rows, const std::function<void(Canvas &, int)> &draw);

// Draws onto a canvas through a scale and an offset, so that a shape
// designed on one grid can be painted at any size.
struct View {
    Canvas &c;
    float k = 1, ox = 0, oy = 0;
    float extent = 1e6f;  // size of the design grid: nothing is painted beyond it
    template <class Sdf>
    void Fill(Sdf sdf, RGBA col) {
        Shape(sdf, [&](float, float) { return col; });
    }
    template <class Sdf, class Paint>
    void Shape(Sdf sdf, Paint paint) {
        c.Shape(ox, oy, std::min<float>(c.W(), ox + extent * k), std::min<float>(c.H(), oy + extent * k),
                [&](float x, float y) { return sdf((x - ox) / k, (y - oy) / k) * k; },
                [&](float x, float y) { return paint((x - ox) / k, (y - oy) / k); });
    }
};

// The hopper as designed on its 36 × 36 frame (feet on row 27).
void DrawHopper(View v);

// The sheets the title art borrows from the game's own pictures.
Canvas TowerSheetFor(int theme);  // 1..4
Canvas EnemySheet();

// Dark ink used for every outline, so all sprites share one look.
inline RGBA Ink() { return Hex(0x1a1226); }

}  // namespace art
