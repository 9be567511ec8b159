// The four tower themes: one tile column per frame, 16 × 128 pixels.
//
// The game draws a tile with its frame's centre 64 units below where the
// hopper stands, so the tile's top face fills the top 12 rows of the frame
// and its column drops below it. Neighbouring tiles are drawn 11 units apart
// across and 12 down (shifted 3 left per row down), later rows and columns
// over earlier ones, so the faces below tile exactly: the top face is a
// parallelogram 11 wide leaning 3 pixels over its 12 rows, the front face
// hangs below its front edge and the right face fills the 3-pixel sliver
// beside it. All edges are sampled at pixel centres, never blended, so
// neighbours meet without seams.
#include "tools/assets/assets.h"

namespace art {
namespace {

struct Theme {
    RGBA top, paint, third;  // top faces: unpainted, painted, the spare tile kind
    RGBA front, deep;        // column colour just below the top and far down
    int pattern;             // 0 earth, 1 metal, 2 stone bricks, 3 basalt
};

// Which face a pixel of the frame belongs to: 0 none, 1 top, 2 front, 3 right.
int Face(int x, int y) {
    const float cx = x + 0.5f, cy = y + 0.5f;
    const float left = 4 - cy / 4;  // the top face's left edge at this row
    if (y < 12) {
        if (cx >= left && cx < left + 11) return 1;
        if (cx >= left + 11 && cx < 15) return 3;
        return 0;
    }
    if (cx >= 1 && cx < 12) return 2;
    if (cx >= 12 && cx < 15 && cy < 128 - (cx - 12) * 4) return 3;
    return 0;
}

// The top face: a bevelled plate with a theme's surface detail. u runs
// 0..10 along the row, v 0..11 from the back edge to the front.
RGBA TopPixel(const Theme &t, int kind, int u, int v, int x, int y) {
    RGBA base = kind == 0 ? t.top : kind == 1 ? t.paint : t.third;
    const float n = Noise(static_cast<float>(x * 7 + kind * 31), static_cast<float>(y * 5), 2.f, 11u + t.pattern);
    RGBA c = Shade(base, 0.92f + 0.16f * n);
    const float du = std::fabs(u - 5.f) / 5.5f, dv = std::fabs(v - 5.5f) / 6.f;
    if (kind == 1) {
        // Painted: a bright gem in the middle makes finished tiles sparkle.
        if (du + dv < 0.42f) c = Mix(c, Hex(0xffffff), 0.55f);
        else if (du + dv < 0.62f) c = Mix(c, Hex(0xffffff), 0.22f);
    } else if (kind == 2) {
        if (du + dv < 0.5f && ((u + v) & 1)) c = Mix(c, Hex(0xffffff), 0.6f);
    } else {
        switch (t.pattern) {
        case 0:  // grass: a few darker blades
            if (n > 0.72f) c = Shade(c, 0.8f);
            break;
        case 1:  // metal: a rivet in the middle
            if (u == 5 && (v == 5 || v == 6)) c = Shade(c, 1.35f);
            break;
        case 2:  // stone: cracks
            if (n < 0.2f) c = Shade(c, 0.78f);
            break;
        default:  // basalt: embers
            if (n > 0.8f) c = Mix(c, Hex(0xff7a1a), 0.45f);
        }
    }
    if (v == 0 || u == 0) c = Mix(c, Hex(0xffffff), 0.32f);  // lit back and left rims
    if (v == 11) c = Shade(c, 0.62f);                         // shaded front lip
    else if (u == 10) c = Shade(c, 0.8f);
    return c;
}

// The column below, u across (0..13, the right face being 11..13), d down.
RGBA ColumnPixel(const Theme &t, int u, int d) {
    const float depth = Smooth(0, 110, static_cast<float>(d));
    RGBA c = Mix(t.front, t.deep, depth);
    const float n = Noise(static_cast<float>(u * 3), static_cast<float>(d), 3.f, 29u + t.pattern);
    switch (t.pattern) {
    case 0:  // earth under a lip of grass, with strata and pebbles
        if (d < 4 + (u * 5 % 3)) c = Shade(t.top, 0.7f);
        else if (d % 12 == 7) c = Shade(c, 0.82f);
        else if (n > 0.78f) c = Shade(c, 1.25f);
        break;
    case 1:  // metal panels: seams every 12 rows, a lit trim, a glowing stripe
        if (d % 12 == 0) c = Shade(c, 0.55f);
        else if (d % 12 == 1) c = Shade(c, 1.3f);
        if (u == 5 && d % 12 > 2) c = Mix(c, Hex(0x42e8ff), 0.55f * (1 - depth));
        break;
    case 2: {  // stone bricks in courses of 6, joints staggered
        const int course = d / 6;
        if (d % 6 == 5 || (u + (course & 1) * 5) % 10 == 0) c = Shade(c, 0.6f);
        else c = Shade(c, 0.9f + 0.2f * n);
        break;
    }
    default: {  // basalt with glowing cracks running down it
        const float crack = Noise(static_cast<float>(u * 5), static_cast<float>(d) * 0.6f, 3.f, 41u);
        if (std::fabs(crack - 0.5f) < 0.045f) c = Mix(c, Hex(0xff6a10), 0.85f * (1 - depth * 0.6f));
        else c = Shade(c, 0.85f + 0.25f * n);
    }
    }
    if (d == 0) c = Shade(c, 0.7f);  // the shadow under the top's front lip
    return c;
}

Canvas TowerSheet(const Theme &t) {
    return Sheet(16, 128, 4, 1, [&](Canvas &f, int frame) {
        const int kind = frame == 3 ? 1 : frame;  // the fourth frame repeats the painted tile
        for (int y = 0; y < 128; ++y)
            for (int x = 0; x < 16; ++x) {
                const int face = Face(x, y);
                if (!face) continue;
                RGBA c;
                if (face == 1) {
                    const int left = static_cast<int>(std::ceil(4 - (y + 0.5f) / 4 - 0.5f));
                    c = TopPixel(t, kind, x - left, y, x, y);
                } else {
                    const int d = std::max(0, y - 12);
                    c = ColumnPixel(t, x - 1, d);
                    if (face == 3) c = Shade(c, 0.58f);
                }
                // The column fades out at its foot, so the tower's base dissolves
                // into the background instead of ending in a hard line.
                c.a = 1 - Smooth(84, 127, static_cast<float>(y));
                f.Put(x, y, c);
            }
    });
}

const Theme kThemes[4] = {
        // 1: meadow under a blue sky: grass turns to sunflower yellow.
        {Hex(0x58b83a), Hex(0xffd93b), Hex(0xff8a3d), Hex(0x9a6a3c), Hex(0x3a2414), 0},
        // 2: space station on black: steel turns to neon magenta.
        {Hex(0x56627e), Hex(0xff4fd8), Hex(0x42e8ff), Hex(0x3c4660), Hex(0x0e1220), 1},
        // 3: temple in the jungle: mossy stone turns to jade.
        {Hex(0xa8ac8a), Hex(0x34e6c0), Hex(0xffd060), Hex(0x6c6856), Hex(0x1c2018), 2},
        // 4: volcano on red: basalt turns to molten orange.
        {Hex(0x4c3e4a), Hex(0xffa12e), Hex(0xfff07a), Hex(0x3a2e38), Hex(0x100a10), 3},
};

}  // namespace

Canvas TowerSheetFor(int theme) { return TowerSheet(kThemes[theme - 1]); }

void AddTowers(std::vector<Job> &jobs) {
    for (int i = 1; i <= 4; ++i)
        jobs.push_back({"513/tower" + std::to_string(i) + ".png",
                        [i](const std::string &path) { return TowerSheetFor(i).Save(path); }});
}

}  // namespace art
