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

// Dark ink used for every outline, so all sprites share one look.
inline RGBA Ink() { return Hex(0x1a1226); }

}  // namespace art
