// Bitmap-font text. Every glyph becomes one image entry of the draw list,
// carrying the current style, so text is coloured, scaled and rotated like any
// sprite. Character advances come from bb_uzar_UZAR_FontKern.
#pragma once

#include "engine/runtime/runtime.h"

// The escape that puts a button icon in a text: "¬" and a letter.
constexpr int kIconEscape = 172;

// Records text; returns the cursor's x after the last character (0 without a
// font). alignX / alignY: 0 start / top, 1 centre, 2 end / bottom. A wave
// amplitude above 0 lets the glyphs ride on a sine wave moved by the phase.
int bb_uzar_Text(float x, float y, String text, float alignX, float alignY, float wavePhase = 0,
                 float waveAmp = 0);

// Loads the font image into an image slot as 128 centred 64 x 64 glyphs and
// makes it the font.
int bb_uzar_LoadFont(int slot, String name);

// s right-justified in n characters, padded with at most 24 copies of pad.
String bb_uzar_rstr(String s, int n, String pad);
// The first n characters; for n < 0 all but the last -n.
String bb_uzar_Left(String s, int n);
// The last n characters; n = 0 gives all of s, n < 0 drops the first -n.
String bb_uzar_Right(String s, int n);
