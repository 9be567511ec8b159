// The virtual screen and the draw list. Drawing during an update only appends
// fixed-size entries, stamped with the current style, to bb_uzar_UZAR_Draw;
// bb_uzar_Buffer hands the finished list to bb_uzar_UZAR_Buffer, and every
// render replays that list through the graphics module, scaled so that the
// window's longer side is bb_uzar_UZAR_TargetSize virtual units.
#pragma once

#include "engine/runtime/runtime.h"

// Drawing-style slots of bb_uzar_UZAR_DrawStyle; 0..8 go into every entry.
constexpr int styleAlpha = 0;
constexpr int styleRed = 1;
constexpr int styleGreen = 2;
constexpr int styleBlue = 3;
constexpr int styleScaleX = 4;
constexpr int styleScaleY = 5;
constexpr int styleRotation = 6;
constexpr int styleSkewX = 7;
constexpr int styleSkewY = 8;
constexpr int kStyleStamped = 9;
// The background: shown colour and alpha, and the colour it fades toward.
constexpr int clsRed = 11;
constexpr int clsGreen = 12;
constexpr int clsBlue = 13;
constexpr int clsAlpha = 14;
constexpr int clsTargetRed = 15;
constexpr int clsTargetGreen = 16;
constexpr int clsTargetBlue = 17;

// Draw-list entries: 20 floats; slot 9 is the kind.
constexpr int kEntrySize = 20;
constexpr int entryKind = 9;
constexpr int entrySet = 10;
constexpr int entryX = 11;
constexpr int entryY = 12;
constexpr int entryFrame = 13;  // images
constexpr int entryW = 13;      // rectangles and ovals
constexpr int entryH = 14;
constexpr int entryX2 = 13;     // lines' and triangles' second point
constexpr int entryY2 = 14;
constexpr int entryX3 = 15;     // triangles' third point
constexpr int entryY3 = 16;

constexpr int DrawKindImage = 1;
constexpr int DrawKindRect = 2;
constexpr int DrawKindOval = 3;
constexpr int DrawKindTriangle = 4;
constexpr int DrawKindLine = 5;
constexpr int DrawKindSkew = 101;

// Recording stops at index kLastRecorded (5001 entries); the replay draws at
// most kMaxReplayed of them. A list of kMinHandOver entries or fewer is not
// handed over, so the previous picture stays.
constexpr int kLastRecorded = 5000;
constexpr int kMaxReplayed = 4999;
constexpr int kMinHandOver = 15;

// Counter slots of bb_uzar_UZAR_Data.
constexpr int dataUpdateRate = 1;
constexpr int dataRenderRate = 2;
constexpr int dataSprites = 3;
constexpr int dataUpdateClock = 6;
constexpr int dataRenderClock = 7;
constexpr int dataUpdateCount = 8;
constexpr int dataRenderCount = 9;
constexpr int dataUpdatesTotal = 48;
constexpr int dataRendersTotal = 49;

// The value SetCol's alpha takes to leave the alpha alone, and SetSize's y to
// follow x.
constexpr float kKeepAlpha = -100.0f;
constexpr float kSameScale = -37171.0f;

// Style.
int bb_uzar_ResetDraw();
int bb_uzar_SetCol(float r, float g, float b, float a);
int bb_uzar_Alpha(float a);
int bb_uzar_SetSize(float x, float y);
int bb_uzar_SetRot(float degrees);
int bb_uzar_SetSkew(float x, float y);
int bb_uzar_Ink(int type, float brightness);
int bb_uzar_InkRot(float angle, float saturation, float brightness);
int bb_uzar_BGRot(float angle, float saturation, float brightness);
int bb_uzar_SetCLSCol(int r, int g, int b, float a);

// Recording. (hx, hy) is the handle in multiples of half the size: (0, 0)
// the top-left corner, (1, 1) the centre, (2, 2) the bottom-right corner.
int bb_uzar_Rect(float x, float y, float w, float h, float hx, float hy);
int bb_uzar_Oval(float x, float y, float w, float h, float hx, float hy);
int bb_uzar_Line(float x1, float y1, float x2, float y2);
int bb_uzar_Triangle(float x1, float y1, float x2, float y2, float x3, float y3);
int bb_uzar_DrawImg(int set, float x, float y, int frame);

// End of an update: particles, the frame-rate line, and the hand-over.
int bb_uzar_Buffer();
// A render: replays the handed-over list onto the window.
int bb_uzar_RenderWorld();
