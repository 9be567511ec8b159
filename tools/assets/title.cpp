// Title art: the framework's emblem for the loading screen (it falls into
// place as 32 × 32 tiles), the "Plimwick" logo, and the title screen's three
// layers (sky from above, the tower from the left, the hills from below),
// which the menu shows at 0.85 scale centred on the screen.
#include <numbers>

#include "tools/art/font.h"
#include "tools/assets/assets.h"

namespace art {
namespace {

constexpr float kPi = std::numbers::pi_v<float>;

const Font &TitleFont() {
    static Font font(FontPath("DejaVuSans-Bold.ttf"));
    return font;
}

// Chunky title lettering: a dark rim, a drop of solid depth below, a
// gradient face and a gloss line across the top half.
void TitleText(Canvas &f, const Field &t, RGBA top, RGBA bottom, RGBA depthCol, float rim, float depth, float y0, float y1) {
    // The letters pushed down by up to `depth` pixels: the solid block below them.
    const int steps = static_cast<int>(depth);
    auto block = [&](float x, float y) {
        float d = t.At(x, y);
        for (int i = 1; i <= steps; ++i) d = std::min(d, t.At(x, y - i));
        return d;
    };
    const float bx0 = 0, by0 = y0 - rim - 4, bx1 = f.W(), by1 = y1 + depth + rim + 4;
    f.Shape(bx0, by0, bx1, by1, [&](float x, float y) { return block(x, y) - rim; }, [](float, float) { return Ink(); });
    f.Shape(bx0, by0, bx1, by1, block, [&](float, float y) { return Mix(depthCol, Shade(depthCol, 0.6f), (y - y1) / depth); });
    f.Shape(bx0, by0, bx1, by1, [&](float x, float y) { return t.At(x, y) - rim * 0.3f; }, [](float, float) { return Ink(); });
    f.Shape(bx0, by0, bx1, by1, [&](float x, float y) { return t.At(x, y); },
            [&](float, float y) { return Mix(top, bottom, (y - y0) / (y1 - y0)); });
    const float gloss = y0 + (y1 - y0) * 0.3f;
    f.Shape(bx0, by0, bx1, by1, [&](float x, float y) { return std::max(t.At(x, y) + rim * 0.3f, std::fabs(y - gloss) - rim * 0.25f); },
            [](float, float) { return Hex(0xffffff, 0.4f); });
}

Canvas Emblem() {
    Canvas f(1024, 1024);
    const float c = 512;
    // Badge: an ink rim, a gold ring, a deep blue disc with rays.
    f.Fill([&](float x, float y) { return Circle(x, y, c, c, 500); }, Ink());
    f.Shape(0, 0, 1024, 1024, [&](float x, float y) { return Circle(x, y, c, c, 482); },
            [&](float, float y) { return Mix(Hex(0xffe680), Hex(0xd88a18), y / 1024); });
    f.Fill([&](float x, float y) { return Circle(x, y, c, c, 440); }, Ink());
    f.Shape(0, 0, 1024, 1024, [&](float x, float y) { return Circle(x, y, c, c, 428); }, [&](float x, float y) {
        const float a = std::atan2(y - c, x - c), r = std::hypot(x - c, y - c) / 428;
        RGBA base = Mix(Hex(0x3a78e0), Hex(0x1a1a60), r);
        return std::sin(a * 12) > 0 ? Mix(base, Hex(0xffffff), 0.08f) : base;
    });
    // Studs around the ring.
    for (int i = 0; i < 24; ++i) {
        const float a = i * kPi / 12;
        const float sx = c + std::sin(a) * 461, sy = c - std::cos(a) * 461;
        f.FillIn(sx - 10, sy - 10, sx + 10, sy + 10, [&](float x, float y) { return Circle(x, y, sx, sy, 9); }, Hex(0xfff6c0));
    }
    // Stars above and below the name.
    for (int i = -1; i <= 1; ++i) {
        const float sx = c + i * 120, sy = 250 + std::fabs(float(i)) * 30;
        auto star = StarPoints(sx, sy, i ? 40 : 60, i ? 17 : 26, 5);
        f.FillIn(sx - 75, sy - 75, sx + 75, sy + 75, [&](float x, float y) { return Polygon(x, y, star) - 10; }, Ink());
        f.Shape(sx - 75, sy - 75, sx + 75, sy + 75, [&](float x, float y) { return Polygon(x, y, star); },
                [](float, float y) { return Mix(Hex(0xfffbd0), Hex(0xffc030), (y - 190) / 120); });
    }
    Field name = TextField(TitleFont(), "UZAR", 210, 1, 1024, 1024, c, 640, 760, 2);
    TitleText(f, name, Hex(0xffffff), Hex(0xffd060), Hex(0xc86a10), 16, 22, 430, 640);
    // A banner across the lower half.
    std::vector<Pt> ribbon = {{212, 700}, {812, 700}, {772, 745}, {812, 790}, {212, 790}, {252, 745}};
    f.FillIn(200, 688, 824, 802, [&](float x, float y) { return Polygon(x, y, ribbon) - 10; }, Ink());
    f.Shape(200, 688, 824, 802, [&](float x, float y) { return Polygon(x, y, ribbon); },
            [](float, float y) { return Mix(Hex(0xff6a5a), Hex(0xc0202c), (y - 700) / 90); });
    Field sub = TextField(TitleFont(), "GAMES", 52, 1.3f, 1024, 1024, c, 772, 0, 2);
    f.Fill([&](float x, float y) { return sub.At(x, y) - 5; }, Ink());
    f.Fill([&](float x, float y) { return sub.At(x, y); }, Hex(0xffffff));
    DrawHopper(View{f, 4.2f, c - 18 * 4.2f, 850 - 17 * 4.2f});
    return f;
}

Canvas Logo() {
    Canvas f(1024, 512);
    Field t = TextField(TitleFont(), "Plimwick", 190, 0.95f, 1024, 512, 500, 360, 900, 2);
    // A soft glow behind the letters lifts them off any background.
    f.Shape(0, 0, 1024, 512, [&](float x, float y) { return t.At(x, y) - 46; },
            [&](float x, float y) { return Hex(0xfff4c0, 0.5f * (1 - Smooth(0, 46, t.At(x, y)))); });
    TitleText(f, t, Hex(0xfff27a), Hex(0xff7a1e), Hex(0xb8460c), 15, 26, 170, 360);
    // The hopper sits on the end of the name.
    DrawHopper(View{f, 4.6f, 936 - 18 * 4.6f, 150 - 17 * 4.6f});
    return f;
}

// ---- Title screen layers, 1024 × 1024 each. ----

void Sky(Canvas &f) {
    const float cx = 512, cy = 430;
    f.Shape(0, 0, 1024, 1024, [](float, float) { return -1.f; }, [&](float x, float y) {
        RGBA base = Mix(Hex(0x1c58b8), Hex(0x9ae0ff), y / 900);
        const float a = std::atan2(y - cy, x - cx);
        if (std::sin(a * 10 + 0.3f) > 0.35f) base = Mix(base, Hex(0xffffff), 0.10f);
        const float r = std::hypot(x - cx, y - cy);
        return Mix(base, Hex(0xfff8d0), 0.55f * (1 - Smooth(40, 260, r)));
    });
    Random r(5);
    for (int i = 0; i < 7; ++i) {
        const float x0 = r.Range(80, 940), y0 = r.Range(180, 620), sc = r.Range(0.6f, 1.2f);
        auto cloud = [&](float x, float y) {
            float d = Box(x, y, x0, y0 + 18 * sc, 90 * sc, 22 * sc, 22 * sc);
            d = std::min(d, Circle(x, y, x0 - 40 * sc, y0, 38 * sc));
            d = std::min(d, Circle(x, y, x0 + 10 * sc, y0 - 20 * sc, 52 * sc));
            d = std::min(d, Circle(x, y, x0 + 58 * sc, y0 + 2 * sc, 34 * sc));
            return d;
        };
        f.Shape(x0 - 140 * sc, y0 - 80 * sc, x0 + 140 * sc, y0 + 50 * sc, cloud, [&](float, float y) {
            return Mix(Hex(0xffffff, 0.95f), Hex(0xc8e0f8, 0.95f), (y - y0 + 40 * sc) / (80 * sc));
        });
    }
}

// Draws tiles of a layout with the game's own projection, k times larger.
void Tower(Canvas &f, const Canvas &tiles, const std::vector<std::string> &rows, float ox, float oy, int k) {
    for (int c = 0; c < static_cast<int>(rows[0].size()); ++c)
        for (int r = 0; r < static_cast<int>(rows.size()); ++r) {
            const char v = rows[r][c];
            if (v == '.') continue;
            const int frame = v == '#' ? 0 : 1;
            const float x = ox + (c * 11 - r * 3) * k, y = oy + r * 12 * k;
            f.BlitScaled(tiles, frame * 16, 0, 16, 128, static_cast<int>(x - 8 * k), static_cast<int>(y - 64 * k), k);
        }
}

void TowerLayer(Canvas &f) {
    const Canvas tiles = TowerSheetFor(1), enemies = EnemySheet();
    const std::vector<std::string> rows = {
        "oooooo",
        "o#..#o",
        "o#..#o",
        "oooo#o",
        "...o#o",
        "...###",
    };
    const float ox = 500, oy = 690;
    const int k = 4;
    Tower(f, tiles, rows, ox, oy, k);
    // Pictures stand where the game would draw them: the hopper 64 units above
    // its tile, enemies at half size 72 units above theirs.
    auto at = [&](int c, int r) { return Pt{ox + (c * 11 - r * 3) * k, oy + r * 12.f * k}; };
    const Pt hop = at(2, 0);
    DrawHopper(View{f, float(k), hop.x - 18 * k, hop.y - 64 * k - 18 * k});
    const Pt ghost = at(5, 2), spiky = at(4, 5);
    f.BlitScaled(enemies, 0, 3 * 68, 68, 68, int(ghost.x - 68), int(ghost.y - 72 * k - 68), k / 2);
    f.BlitScaled(enemies, 0, 2 * 68, 68, 68, int(spiky.x - 68), int(spiky.y - 72 * k - 68), k / 2);
}

void Hills(Canvas &f) {
    auto hill = [](float x, float base, float amp, float freq, float phase) {
        return base - amp * (0.6f * std::sin(x * freq + phase) + 0.4f * std::sin(x * freq * 2.3f + phase * 1.7f));
    };
    const Canvas enemies = EnemySheet();
    // Peeking enemies go behind the front hill.
    f.BlitScaled(enemies, 3 * 68, 3 * 68, 68, 68, 130, 640, 2);
    f.BlitScaled(enemies, 1 * 68, 6 * 68, 68, 68, 770, 630, 2);
    f.Fill([&](float x, float y) { return hill(x, 740, 40, 0.008f, 1) - y - 6; }, Ink());
    f.Shape(0, 0, 1024, 1024, [&](float x, float y) { return -(y - hill(x, 740, 40, 0.008f, 1)); },
            [](float, float y) { return Mix(Hex(0x4cc048), Hex(0x1e7a30), (y - 680) / 340); });
    f.Fill([&](float x, float y) { return hill(x, 820, 30, 0.011f, 4) - y - 6; }, Ink());
    f.Shape(0, 0, 1024, 1024, [&](float x, float y) { return -(y - hill(x, 820, 30, 0.011f, 4)); },
            [](float, float y) { return Mix(Hex(0x7ce060), Hex(0x2a9a38), (y - 780) / 240); });
    Random r(17);
    const RGBA petals[3] = {Hex(0xffe14d), Hex(0xff7aa8), Hex(0xffffff)};
    for (int i = 0; i < 40; ++i) {
        const float x0 = r.Range(10, 1014), y0 = hill(x0, 820, 30, 0.011f, 4) + r.Range(14, 180);
        const RGBA p = petals[i % 3];
        auto dot = [&](float rad, RGBA col) {
            f.FillIn(x0 - 8, y0 - 8, x0 + 8, y0 + 8, [&](float x, float y) { return Circle(x, y, x0, y0, rad); }, col);
        };
        dot(7.5f, Ink());
        dot(5.5f, p);
        dot(2, Hex(0xff8a1e));
    }
}

Canvas Menu() {
    return Sheet(1024, 1024, 2, 2, [](Canvas &f, int frame) {
        switch (frame) {
        case 0: Sky(f); break;
        case 1: Hills(f); break;
        case 2: TowerLayer(f); break;
        default: break;
        }
    });
}

}  // namespace

void AddTitleImages(std::vector<Job> &jobs) {
    jobs.push_back({"common/UZARLogo.png", [](const std::string &p) { return Emblem().Save(p); }});
    jobs.push_back({"513/logo.png", [](const std::string &p) { return Logo().Save(p); }});
    jobs.push_back({"513/menu.png", [](const std::string &p) { return Menu().Save(p); }});
}

}  // namespace art
