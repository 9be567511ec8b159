// plim-preview: pictures for reviewing the generated art without the game.
//
//   plim-preview sheet DATA_DIR OUT.png
//       every image set of the data folder on one contact sheet, each frame
//       boxed, with its file name
//   plim-preview screens DATA_DIR OUT_DIR
//       mock-ups of the game's screens composed the way the game draws them
//       (virtual 800 × 600 screen, frame handles at the centre, nearest
//       sampling, tints and alphas): one play screen per tower theme, the
//       title menu in both of its states, and the loading screen
#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#define STB_IMAGE_IMPLEMENTATION
#include <stb_image.h>

#include "game/layouts.h"
#include "tools/art/advances.h"
#include "tools/art/canvas.h"

using art::Canvas;
using art::RGBA;

namespace {

// Decoded pixels of one image set, always 4 bytes (RGBA) per pixel in row-major order, with the
// frame grid it is cut into; `Ok` is false when loading failed, because `w` then stays 0.
struct Image {
    int w = 0, h = 0, fw = 0, fh = 0, frames = 0;
    std::vector<unsigned char> px;
    bool Ok() const { return w > 0; }
};

// A sheet's path relative to the data folder, with the frame width, height and count used to cut
// it.
struct Set {
    const char *file;
    int fw, fh, frames;
};

// The image sets with the frame sizes the game loads them with.
const Set kSets[] = {
    {"dravo_font.png", 10, 16, 96},          {"common/bandwidth.png", 64, 64, 128},
    {"common/UZARLogo.png", 1024, 1024, 1},  {"common/part-shapefull.png", 32, 32, 16},
    {"common/parts_shape.png", 32, 32, 16},  {"common/parts_smoke.png", 32, 32, 16},
    {"common/parts_cluster.png", 32, 32, 16}, {"common/parts_stars.png", 32, 32, 16},
    {"common/Buttons.png", 64, 64, 16},      {"common/icons.png", 128, 128, 16},
    {"common/circle.png", 256, 256, 4},      {"common/options.png", 68, 68, 49},
    {"common/scoreboard.png", 256, 256, 1},  {"513/logo.png", 1024, 512, 1},
    {"513/menu.png", 1024, 1024, 4},         {"513/gfx.png", 36, 36, 49},
    {"513/tower1.png", 16, 128, 4},          {"513/tower2.png", 16, 128, 4},
    {"513/tower3.png", 16, 128, 4},          {"513/tower4.png", 16, 128, 4},
    {"513/nme.png", 68, 68, 49},
};

// On failure the returned image has `w` 0 and no frame size, so every `Draw` of it returns at
// once; on success the frame fields come from the caller, not from the file.
Image Load(const std::string &path, int fw, int fh, int frames) {
    Image im;
    int n;
    unsigned char *p = stbi_load(path.c_str(), &im.w, &im.h, &n, 4);
    if (!p) {
        im.w = 0;
        return im;
    }
    // The stb buffer is copied and then freed at once, so the `Image` owns its pixels and can be
    // copied freely.
    im.px.assign(p, p + static_cast<std::size_t>(im.w) * im.h * 4);
    stbi_image_free(p);
    im.fw = fw;
    im.fh = fh;
    im.frames = frames;
    return im;
}

// Draws like the game's replay: a frame with its handle at its centre,
// scaled, rotated (degrees, counter-clockwise on screen), tinted, at (x, y)
// in virtual units, on a window `s` pixels per unit, sampling the nearest texel.
struct Screen {
    Canvas c;
    // Pixels per virtual unit: every position and size given to the drawing methods is multiplied
    // by it.
    float s;
    // The canvas is the virtual size times the scale, truncated: 800 × 600 at 1.6 gives 1280 ×
    // 960.
    Screen(int w, int h, float scale) : c(static_cast<int>(w * scale), static_cast<int>(h * scale)), s(scale) {}

    void Draw(const Image &im, int frame, float x, float y, float sx = 1, float sy = 1, float rot = 0,
              RGBA tint = {1, 1, 1, 1}) {
        // A zero scale would divide by zero when mapping a pixel back into the frame.
        if (!im.Ok() || sx == 0 || sy == 0) return;
        // Frame numbers wrap, so frame 100 of a 96-frame set draws frame 4.
        frame %= im.frames;
        const int cols = im.w / im.fw;
        // Frames run left to right, then down the sheet: in a 128-wide sheet of 32-pixel frames
        // there are 4 columns, and frame 6 starts at (64, 32).
        const int ox = (frame % cols) * im.fw, oy = (frame / cols) * im.fh;
        // The sine is negated so that a positive angle turns counter-clockwise on a screen whose y
        // axis points down.
        const float a = std::cos(rot * 3.14159265f / 180), b = -std::sin(rot * 3.14159265f / 180);
        const float hx = im.fw * 0.5f, hy = im.fh * 0.5f;
        // On each axis, |sx|·hx + |sy|·hy already bounds the rotated frame; the factor 1.5 adds
        // slack around it.
        const float reach = (std::fabs(sx) * hx + std::fabs(sy) * hy) * 1.5f;
        // The +1 keeps the last, partly covered pixel after the end is truncated.
        const int x0 = static_cast<int>((x - reach) * s), x1 = static_cast<int>((x + reach) * s) + 1;
        const int y0 = static_cast<int>((y - reach) * s), y1 = static_cast<int>((y + reach) * s) + 1;
        // The box is clipped to the canvas; each pixel is sampled at its centre (+0.5) and mapped
        // back into the frame.
        for (int py = std::max(0, y0); py < std::min(c.H(), y1); ++py)
            for (int px = std::max(0, x0); px < std::min(c.W(), x1); ++px) {
                // Undo translate, rotate (x' = x a + y c, y' = x b + y d), scale.
                const float vx = (px + 0.5f) / s - x, vy = (py + 0.5f) / s - y;
                // The inverse rotation, which turns the offset back by the same angle.
                const float rx = vx * a + vy * b, ry = -vx * b + vy * a;
                // Undoing the scale and adding the half frame puts the handle at the frame's
                // centre: with sx = 2 and hx = 18, rx = 10 gives u = 23.
                const float u = rx / sx + hx, v = ry / sy + hy;
                // Pixels of the square box that fall outside the frame are skipped, so only the
                // frame's own footprint is painted.
                if (u < 0 || v < 0 || u >= im.fw || v >= im.fh) continue;
                const std::size_t i = (static_cast<std::size_t>(oy + static_cast<int>(v)) * im.w + ox + static_cast<int>(u)) * 4;
                // The tint multiplies every channel, alpha included, so a tint alpha of 0.5 halves
                // the texel's coverage.
                RGBA t{im.px[i] / 255.f * tint.r, im.px[i + 1] / 255.f * tint.g, im.px[i + 2] / 255.f * tint.b,
                       im.px[i + 3] / 255.f * tint.a};
                c.Over(px, py, t);
            }
    }
    // Shapes are painted only inside their bounds: the sheet has thousands.
    void Rect(float x, float y, float w, float h, RGBA col) {
        // The box is given as its centre and half sizes, all in canvas pixels.
        c.Shape(x * s, y * s, (x + w) * s, (y + h) * s,
                [&](float px, float py) { return art::Box(px, py, (x + w / 2) * s, (y + h / 2) * s, w / 2 * s, h / 2 * s); },
                [&](float, float) { return col; });
    }
    void Oval(float cx, float cy, float r, RGBA col) {
        c.Shape((cx - r) * s, (cy - r) * s, (cx + r) * s, (cy + r) * s,
                [&](float px, float py) { return art::Circle(px, py, cx * s, cy * s, r * s); }, [&](float, float) { return col; });
    }
    // The corners are scaled to canvas pixels, because the polygon test runs in pixel coordinates.
    void Tri(art::Pt p, art::Pt q, art::Pt r, RGBA col) {
        std::vector<art::Pt> v = {{p.x * s, p.y * s}, {q.x * s, q.y * s}, {r.x * s, r.y * s}};
        c.Fill([&](float px, float py) { return art::Polygon(px, py, v); }, col);
    }
};

// Straight text the way the framework lays it out; "^X" draws icon frame X.
void Text(Screen &sc, const Image &font, float x, float y, const std::string &text, float ax, float ay, float scale,
          RGBA tint = {1, 1, 1, 1}) {
    // A leading slot with frame 0 and advance 24: it is never drawn, but it moves the pen and
    // counts in the width.
    std::vector<int> frames{0};
    std::vector<int> adv{24};
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '^' && i + 1 < text.size()) {
            // "^X" takes icon frame 96 + (X − 'A'), so "^L" is frame 107; an icon's advance is 56.
            frames.push_back(text[++i] - 'A' + 96);
            adv.push_back(56);
            continue;
        }
        // Read as unsigned so bytes above 127 stay positive; they get frame c − 32 and advance 28.
        // Control characters get negative frames and, like space (frame 0), are not drawn.
        const int c = static_cast<unsigned char>(text[i]);
        frames.push_back(c - 32);
        adv.push_back(c >= 32 && c < 128 ? art::kFontAdvance[c - 32] : 28);
    }
    float w = 0;
    // The width sums every advance except the last; icons count 30 here although the pen moves 56
    // for them.
    for (std::size_t i = 0; i + 1 < adv.size(); ++i) w += adv[i] == 56 ? 30 * scale : adv[i] * scale;
    // `ax` 0 starts at x, 1 centres on x, 2 ends at x: for w = 100 and ax = 2 the pen starts at x
    // − 100.
    float cx = x - w * ax * 0.5f;
    // With ay = 1 the glyph centres sit on y; with ay = 0 they sit 22·scale lower.
    const float cy = y + 22 * scale * (1 - ay);
    for (std::size_t i = 0; i < frames.size(); ++i) {
        if (frames[i] > 0) sc.Draw(font, frames[i], cx, cy, scale, scale, 0, tint);
        cx += adv[i] * scale;
    }
}

// Colour channels are given as 0–255 and alpha as 0–1.
RGBA Col(float r, float g, float b, float a = 1) { return {r / 255, g / 255, b / 255, a}; }

// Mock-ups show an 800 × 600 virtual screen in a 1280 × 960 window.
constexpr int kW = 800, kH = 600;
// The background is a rectangle over the whole virtual screen; everything drawn later goes over
// it.
Screen VirtualScreen(RGBA background) {
    Screen sc(kW, kH, 1.6f);
    sc.Rect(0, 0, kW, kH, background);
    return sc;
}

// Sets that fail to load stay in the map with `Ok` false, so drawing them draws nothing.
std::map<std::string, Image> LoadAll(const std::string &dir) {
    std::map<std::string, Image> m;
    for (const Set &s : kSets) m[s.file] = Load(dir + "/" + s.file, s.fw, s.fh, s.frames);
    return m;
}

// Works in two passes: it first lays out a box for each loaded set, so the sheet's height is known
// before the canvas exists, then paints each box.
int ContactSheet(const std::string &dir, const std::string &out) {
    auto imgs = LoadAll(dir);
    const Image &label = imgs["dravo_font.png"];
    // Each set in a band: scaled to at most 640 wide, frame grid overlaid.
    const int width = 1320;
    // A box in sheet pixels; h includes the 20-pixel label strip above the image.
    struct Place {
        const Set *set;
        int x, y, w, h;
    };
    std::vector<Place> places;
    int x = 8, y = 8, rowH = 0;
    for (const Set &s : kSets) {
        const Image &im = imgs[s.file];
        if (!im.Ok()) continue;
        // By default the longest side shrinks to at most 640: a 1024 × 1024 sheet gets k = 0.625.
        float k = std::min(1.f, 640.f / std::max(im.w, im.h));
        if (im.h > 400 && im.w <= 128) k = 1;  // tall tile sheets stay at full size
        // Small images are enlarged toward a 300 longest side, up to twice: 128 × 128 gives 2 and
        // 256 × 256 gives about 1.17. This overrides the two rules above.
        if (im.w <= 300 && im.h <= 300) k = std::min(2.f, 300.f / std::max(im.w, im.h));
        int w = static_cast<int>(im.w * k), h = static_cast<int>(im.h * k) + 20;
        // A box that would pass the right margin starts a new row, below the tallest box of the
        // row before plus a 12-pixel gap.
        if (x + w > width - 8) x = 8, y += rowH + 12, rowH = 0;
        places.push_back({&s, x, y, w, h});
        x += w + 12;
        rowH = std::max(rowH, h);
    }
    // Scale 1, so virtual units are sheet pixels.
    Screen sc(width, y + rowH + 8, 1);
    sc.Rect(0, 0, width, y + rowH + 8, Col(60, 60, 72));
    for (const Place &p : places) {
        const Image &im = imgs[p.set->file];
        // Recomputed from the truncated box width, so it can differ slightly from the k used in
        // the layout.
        const float k = static_cast<float>(p.w) / im.w;
        // A checkerboard shows transparency.
        for (int cy = 0; cy < p.h - 20; cy += 8)
            for (int cx = 0; cx < p.w; cx += 8)
                sc.Rect(p.x + cx, p.y + 20 + cy, std::min(8, p.w - cx), std::min(8, p.h - 20 - cy),
                        ((cx + cy) / 8) & 1 ? Col(90, 90, 100) : Col(110, 110, 122));
        // Each frame is drawn at the centre of its grid cell, since `Draw` puts the handle there;
        // cells past the frame count stay checkerboard.
        const int cols = im.w / im.fw;
        for (int f = 0; f < im.frames; ++f) {
            const float fx = p.x + ((f % cols) * im.fw + im.fw * 0.5f) * k;
            const float fy = p.y + 20 + ((f / cols) * im.fh + im.fh * 0.5f) * k;
            sc.Draw(im, f, fx, fy, k, k);
        }
        // Lines in 25% white mark the frame grid.
        for (int c = 1; c < cols; ++c) sc.Rect(p.x + c * im.fw * k, p.y + 20, 1, p.h - 20, Col(255, 255, 255, 0.25f));
        for (int r = 1; r < im.h / im.fh; ++r) sc.Rect(p.x, p.y + 20 + r * im.fh * k, p.w, 1, Col(255, 255, 255, 0.25f));
        std::string name = p.set->file;
        float lx = p.x + 5;
        for (char ch : name) {
            // The label uses the font's own 10 × 16 frames at scale 1, with 8 pixels per
            // character; blanks and non-printables only move the pen.
            if (label.Ok() && ch > 32 && ch < 127) sc.Draw(label, ch - 32, lx, p.y + 9);
            lx += 8;
        }
    }
    // The exit status is 0 when the sheet was saved and 1 otherwise.
    return sc.c.Save(out) ? 0 : 1;
}

// `theme` must be 1 to 4: it picks the background colour and the tower sheet. The level text is
// read as 28 rows of 38 characters, where '1' marks a tile.
void PlayScreen(std::map<std::string, Image> &imgs, int layout, int theme, const std::string &out) {
    const int w = kW, h = kH;
    const RGBA clear[4] = {Col(40, 120, 180), Col(0, 0, 0), Col(0, 80, 0), Col(120, 0, 0)};
    Screen sc = VirtualScreen(clear[theme - 1]);
    const Image &tower = imgs["513/tower" + std::to_string(theme) + ".png"];
    const std::string text = bb_levs_GetLevDat(layout).ToUtf8();
    // Columns are 11 units apart, and each row above row 16 shifts 3 units right; column 19 of row
    // 16 sits at the screen's centre. Rows are 12 units apart, with row 0 at y = 260.
    auto px = [&](float c, float r) { return (c - 19) * 11 + w / 2 + (16 - r) * 3; };
    auto py = [&](float r) { return r * 12 + (h - 340); };
    // Paint the left part of the tower, as if play were well under way.
    for (int c = 0; c < 38; ++c)
        for (int r = 0; r < 28; ++r)
            if (text[r * 38 + c] == '1') sc.Draw(tower, (c + r / 3) < 17 ? 1 : 0, px(c, r), py(r));
    // The hopper stands on the first tile, scanning row by row, in columns 17 to 21; if there is
    // none it falls back to (17, 14).
    int hc = 17, hr = 14;
    for (int i = 0; i < 38 * 28; ++i)
        if (text[i] == '1' && i % 38 >= 17 && i % 38 <= 21) {
            hc = i % 38, hr = i / 38;
            break;
        }
    const Image &gfx = imgs["513/gfx.png"], &nme = imgs["513/nme.png"], &font = imgs["common/bandwidth.png"];
    sc.Draw(gfx, 0, px(hc, hr), py(hr) - 64);
    // Enemies of every kind on tiles further along, and the three items.
    int kind = 0;
    // From cells 97 apart, the first tile found on or after each start gets one enemy, up to 7
    // kinds; kind 2 uses frame 14 + 6 = 20.
    for (int i = 38 * 3 + 7; i < 38 * 28 && kind < 7; i += 97)
        for (int j = i; j < 38 * 28; ++j)
            if (text[j] == '1') {
                sc.Draw(nme, kind * 7 + (kind * 3) % 7, px(j % 38, j / 38), py(j / 38) - 72, 0.5f, 0.5f, 0, {1, 1, 1, 0.9f});
                ++kind;
                break;
            }
    // Items go on tiles from row 20 on whose index is a multiple of 5; after each one, 42 cells
    // are skipped (41 plus the loop's step). They use frames 14, 15 and 16, and the middle one is
    // squeezed to 0.6 wide.
    for (int k = 0, i = 38 * 20; k < 3 && i < 38 * 28; ++i)
        if (text[i] == '1' && i % 5 == 0) {
            sc.Draw(gfx, 14 + k, px(i % 38, i / 38), py(i / 38) - 72, k == 1 ? 0.6f : 1, 1);
            ++k;
            i += 41;
        }
    // The score header, lives, the clock dial and the pause button.
    Text(sc, font, w / 2, 16, "1234", 1, 1, 0.75f, Col(100, 255, 100, 0.75f));
    Text(sc, font, w / 2 + 128, 24, "2000", 1, 1, 0.35f, Col(255, 255, 100, 0.75f));
    Text(sc, font, w / 2 + 128, 8, "1st", 1, 1, 0.35f, Col(255, 180, 100, 0.75f));
    const Image &icons = imgs["common/icons.png"];
    // Three life icons, 16 units apart, around the centre.
    for (int i = 0; i < 3; ++i) sc.Draw(icons, 8, w / 2 - 16 + 16 * i, 36, 0.15f, 0.15f, 0, {1, 1, 1, 0.75f});
    sc.Oval(w - 32, 32, 14, Col(180, 255, 180));
    // A slightly smaller, half-transparent disc over a light one leaves a 1-unit rim.
    sc.Oval(w - 32, 32, 13, Col(0, 180, 0, 0.5f));
    // ax = 2 right-aligns the time so it ends left of the dial.
    Text(sc, font, w - 48, 32, "1:47", 2, 1, 0.5f);
    sc.Draw(icons, 0, 24, 24, 0.4f, 0.4f, 0, {1, 1, 1, 0.5f});
    // A burst of shards, as when an enemy is eaten.
    const Image &shards = imgs["common/part-shapefull.png"];
    // Twelve shards 0.52 rad apart (almost a full turn) on a 30-unit circle around (560, 200);
    // each is turned 40° more than the last, and their colours alternate.
    for (int i = 0; i < 12; ++i)
        sc.Draw(shards, i, 560 + 30 * std::sin(i * 0.52f), 200 - 30 * std::cos(i * 0.52f), 0.3f, 0.3f, i * 40.f,
                i % 2 ? Col(255, 255, 25) : Col(25, 255, 255));
    Text(sc, font, 560, 170, "40", 1, 1, 0.3f, Col(255, 255, 25));
    sc.c.Save(out);
}

// `difficulty` false draws the title menu, true its difficulty page.
void MenuScreen(std::map<std::string, Image> &imgs, bool difficulty, const std::string &out) {
    const int w = kW, h = kH;
    Screen sc = VirtualScreen(Col(0, 140, 0));
    const Image &menu = imgs["513/menu.png"], &font = imgs["common/bandwidth.png"];
    // Frames are drawn in the order 0, 2, 1, each over the ones before.
    sc.Draw(menu, 0, w / 2, h / 2, 0.85f, 0.85f);
    sc.Draw(menu, 2, w / 2, h / 2, 0.85f, 0.85f);
    sc.Draw(menu, 1, w / 2, h / 2, 0.85f, 0.85f);
    // In the difficulty state sl is −2·(800 + 32) = −1664, which puts the first triangle at x
    // −1788…−832 and the second at 1536…2596: both are off screen.
    const float sl = difficulty ? -2.f * (w + 32) : 0;
    sc.Tri({sl - 124, -128}, {w + sl + 132, h + 128.f}, {sl - 124, h + 128.f}, Col(100, 100, 0, 0.75f));
    sc.Tri({-128 - sl, -128}, {w + 132 - sl, -128}, {w + 132 - sl, h + 128.f}, Col(100, 50, 0, 0.75f));
    if (difficulty) {
        const char *items[] = {"Easy", "> Normal", "Hard"};
        for (int i = 0; i < 3; ++i) Text(sc, font, w * 0.25f, h - 48 * 3 + 48 * i, items[i], 0, 1, 1);
        sc.Draw(imgs["common/icons.png"], 11, 64, 64, 1, 1, 0, {1, 1, 1, 0.75f});
        // With sl = −1664 this gives x = 2400 − 1664 + 64 = 800, so the scoreboard is centred on
        // the right edge.
        const float x = 3 * w + sl + 64, y = h - 190;
        sc.Draw(imgs["common/scoreboard.png"], 0, x, y);
        Text(sc, font, x - 64, y - 96, "Top 5", 1, 1, 0.5f);
        // The leading spaces pad each row, since the rows are centred.
        const char *rows[] = {"    1520", "     980", "     610", "     240", "      35"};
        for (int i = 0; i < 5; ++i) Text(sc, font, x - 56, y - 96 + 40 + 28 * i, rows[i], 1, 1, 0.5f);
        const RGBA dots[5] = {Col(255, 25, 25), Col(255, 127, 25), Col(255, 255, 25), Col(25, 255, 25), Col(25, 255, 255)};
        const float recent[5] = {0.6f, 1, 0.2f, 0.4f, 0.05f};
        for (int i = 0; i < 5; ++i)
            sc.Draw(imgs["common/parts_stars.png"], 0, x - 100 + 22 * i, h - 78 - recent[i] * 40, 0.4f, 0.4f, 15.f * i, dots[i]);
    } else {
        const char *items[] = {"> Start Game", "Name - Enter Name", "Options", "Credits", "Quit"};
        for (int i = 0; i < 5; ++i) Text(sc, font, w * 0.25f, h - 200 + 40 * i, items[i], 0, 1, 0.75f);
    }
    sc.Draw(imgs["513/logo.png"], 0, w / 2, 16 * 8, 0.4f, 0.4f);
    sc.Draw(imgs["common/icons.png"], 10, w - 64, 48);
    sc.c.Save(out);
}

// `loader` drives the drop of the logo tiles. `tiles` is a copy, so cutting it into 1024 frames of
// 32 × 32 leaves the loaded set as it was.
void LoadingScreen(std::map<std::string, Image> &imgs, int loader, const std::string &out) {
    const int w = kW, h = kH;
    Screen sc = VirtualScreen(Col(180, 160, 120));
    Image tiles = imgs["common/UZARLogo.png"];
    tiles.fw = tiles.fh = 32;
    tiles.frames = 1024;
    for (int i = 0; i < 32; ++i)
        for (int j = 0; j < 32; ++j) {
            // With loader = 40, o is at most 30 + 0.3·31·0.25 − 40 ≈ −7.7, so no tile is lifted; a
            // positive o lifts a tile by 5·o² units.
            const float o = 30 - (j - 0.3f * i) * 0.25f - loader;
            const float drop = o > 0 ? 5 * o * o : 0;
            // At scale 0.5 each 32-pixel tile is 16 units wide; 239.85 = 15 × 15.99, so column 15
            // and row 15 land on the screen's centre.
            sc.Draw(tiles, i + 32 * j, i * 15.99f + (w / 2 - 239.85f), j * 15.99f + (h / 2 - 239.85f) - drop, 0.5f, 0.5f);
        }
    Text(sc, imgs["common/bandwidth.png"], w / 2, h - 64, "..Loading..", 1, 1, 1);
    sc.c.Save(out);
}

void OptionsScreen(std::map<std::string, Image> &imgs, const std::string &out) {
    const int w = kW;
    Screen sc = VirtualScreen(Col(120, 60, 160));
    const Image &opt = imgs["common/options.png"], &font = imgs["common/bandwidth.png"];
    // A faint pattern of frame 48 every 64 units; it starts at i = −1 to cover the left edge.
    for (int i = -1; i < 14; ++i)
        for (int j = 0; j < 14; ++j) sc.Draw(opt, 48, i * 64 + 20, j * 64 - 20, 1, 1, 0, {1, 1, 1, 0.2f});
    const char *labels[] = {"Back", "Fullscreen [F11]", "SFX", "Music", "Invert Y - Left Stick"};
    const int icons[] = {0, 3, 1, 2, 4};
    const float ink[9][3] = {{1, .1f, .1f}, {1, .5f, .1f}, {1, 1, .1f}, {.1f, 1, .1f}, {.1f, 1, 1}, {.1f, .1f, 1}, {.5f, .1f, 1}, {1, .1f, .5f}, {1, 1, 1}};
    for (int k = 0; k < 5; ++k) {
        const float y = 128 + 116 * k, x0 = w / 2 - 210;
        // Row 2 is drawn brighter and more opaque, with each channel clamped to 1: its yellow {1,
        // 1, 0.1} becomes {1, 1, 0.125}.
        const float b = k == 2 ? 1.25f : 0.6f;
        sc.Rect(x0, y - 34, 420, 68, {std::min(1.f, ink[k][0] * b), std::min(1.f, ink[k][1] * b), std::min(1.f, ink[k][2] * b), k == 2 ? 0.75f : 0.5f});
        sc.Rect(x0 + 1, y - 33, 66, 66, Col(0, 0, 0, 0.5f));
        sc.Draw(opt, icons[k], x0 + 33, y);
        Text(sc, font, x0 + 4, y - 44, labels[k], 0, 1, 0.5f);
        // Eleven marks 22 units apart that climb 2 units a step, with a '#' at step 7 drawn level
        // with y + 2.
        if (k == 2 || k == 3)
            for (int i = 0; i <= 10; ++i)
                Text(sc, font, w / 2 + 22 * i - 88, y + 2 - (i == 7 ? 0 : 2 * i), i == 7 ? "#" : ".", 1, 1, 1);
        if (k == 4) Text(sc, font, w / 2 + 72, y - 8, "   Standard", 1, 1, 1);
    }
    sc.c.Save(out);
}

void CreditsScreen(std::map<std::string, Image> &imgs, const std::string &out) {
    const int w = kW, h = kH;
    Screen sc = VirtualScreen(Col(40, 140, 160));
    const Image &circle = imgs["common/circle.png"], &font = imgs["common/bandwidth.png"], &icons = imgs["common/icons.png"];
    // Four circle frames are layered with low alpha and different turns; frame 0 is squeezed to
    // 0.7 of its width.
    sc.Draw(circle, 3, w / 2, h / 2, 1.9f, 1.9f, 0, {1, 1, 1, 0.1f});
    sc.Draw(circle, 1, w / 2, h / 2, 1.7f, 1.7f, 30, Col(255, 255, 0, 0.4f));
    sc.Draw(circle, 0, w / 2, h / 2, 1.5f * 0.7f, 1.5f, 50, Col(255, 128, 0, 0.4f));
    sc.Draw(circle, 2, w / 2, h / 2, 1.3f, 1.3f, -20, Col(0, 128, 255, 0.4f));
    const char *rec[] = {"Graphics", "drawn by", "plim-assets", "", ""};
    for (int i = 0; i < 5; ++i) Text(sc, font, w / 2, h / 2 - 64 + 32 * i, rec[i], 1, 1, 0.75f);
    Text(sc, font, 96, 24, "A Game by", 1, 1, 0.5f);
    sc.Draw(icons, 10, 96, 128);
    sc.Draw(icons, 9, w - 96, h - 80);
    // The pause menu's buttons, for comparison.
    sc.Draw(icons, 1, 64, h / 2 - 20, 0.75f, 0.75f);
    // Frame 6, 2.5% larger and half transparent, is drawn behind frame 3 as a rim.
    sc.Draw(icons, 6, 64, h / 2 + 80, 0.75f * 1.025f, 0.75f * 1.025f, 0, {1, 1, 1, 0.5f});
    sc.Draw(icons, 3, 64, h / 2 + 80, 0.75f, 0.75f);
    sc.Draw(icons, 13, 64, h / 2 + 180, 0.75f, 0.75f, 10);
    sc.Draw(icons, 12, 64, h / 2 + 180, 0.75f, 0.75f, -20);
    sc.Draw(icons, 14, 64, h / 2 + 180, 0.75f, 0.75f, 40);
    // Each "^X" pair draws an icon frame in the line of text.
    Text(sc, font, 200, 120, "Keys ^L ^M  Pad ^A ^B ^I ^W", 0, 1, 0.5f);
    sc.c.Save(out);
}

}  // namespace

// "screens" writes nine PNGs into the output folder: four play screens, the two menu states, then
// the loading, options and credits screens. A wrong command line prints the usage and exits with
// 2.
int main(int argc, char **argv) {
    if (argc == 4 && std::string(argv[1]) == "sheet") return ContactSheet(argv[2], argv[3]);
    if (argc == 4 && std::string(argv[1]) == "screens") {
        auto imgs = LoadAll(argv[2]);
        const std::string dir = argv[3];
        // The layout number given to the play screen of each theme, 1 to 4 in order.
        const int layouts[4] = {0, 17, 123, 250};
        for (int t = 1; t <= 4; ++t)
            PlayScreen(imgs, layouts[t - 1], t, dir + "/play" + std::to_string(t) + ".png");
        MenuScreen(imgs, false, dir + "/menu_main.png");
        MenuScreen(imgs, true, dir + "/menu_difficulty.png");
        LoadingScreen(imgs, 40, dir + "/loading.png");
        OptionsScreen(imgs, dir + "/options.png");
        CreditsScreen(imgs, dir + "/credits.png");
        return 0;
    }
    std::fprintf(stderr, "usage: plim-preview sheet DATA_DIR OUT.png | plim-preview screens DATA_DIR OUT_DIR\n");
    return 2;
}
