// Interface art: the text fonts with their button icons, the icons and
// option pictures, the score panel, the glow rings and the particle sheets.
#include <numbers>

#include "tools/art/advances.h"
#include "tools/art/font.h"
#include "tools/assets/assets.h"

namespace art {
namespace {

constexpr float kPi = std::numbers::pi_v<float>;

// Glyph placement in the 64 × 64 font frames. The text layout puts a
// character's frame centre at its pen position and moves on by the
// character's advance, with a space of 24 in front of every text; glyphs
// therefore start 22 pixels left of the centre, which keeps left, centred
// and right aligned text on its mark.
constexpr float kGlyphLeft = 32 - 22;
// Capitals are scaled to 27 pixels tall, and the baseline is half that below the frame's middle
// row, 32 + 13.5 = 45.5, so a capital spans rows 18.5 to 45.5 and sits centred vertically.
constexpr float kCapHeight = 27;
constexpr float kBaseline = 32 + kCapHeight / 2;
// How far the dark outline reaches beyond the glyph's edge, in frame pixels.
constexpr float kRimWidth = 2.2f;

// Paints a rim and then a face from the same distance field; the face's gradient runs from `top`
// at the cap line (row 18.5) to `bottom` at the baseline (row 45.5).
template <class Sdf>
void InkedText(Canvas &f, Sdf sdf, RGBA top, RGBA bottom) {
    // The rim goes down first and is widened by kRimWidth, so the face painted over it leaves only
    // a 2.2-pixel band of slightly translucent ink around each letter.
    f.Fill([&](float x, float y) { return sdf(x, y) - kRimWidth; }, WithAlpha(Ink(), 0.92f));
    f.Shape(0, 0, f.W(), f.H(), sdf, [&](float, float y) { return Mix(top, bottom, (y - (kBaseline - kCapHeight)) / kCapHeight); });
}

// `ch` is a character code; advances are looked up from the space, so index 0 is code 32. The
// glyph's ink is squeezed to fit its advance and centred in the space it is allowed.
void Glyph(Canvas &f, const Font &font, int ch) {
    const int adv = kFontAdvance[ch - 32];
    // Ink may be at most the advance less 5 pixels, never below 3. For an advance of 20 that is
    // 15.
    const float maxInk = std::max(3.f, adv - 5.f);
    const float scale = font.ScaleForCapHeight(kCapHeight);
    int box[4];
    font.Box(ch, scale, 1, box);
    const float ink = static_cast<float>(box[2] - box[0]);
    float stretch = 0.92f;
    // Glyphs are narrowed to 92 % unless even that overflows the limit. For example, ink 20 wide
    // with a limit of 15 gives 18.4 > 15, so stretch becomes 15 / 20 = 0.75. The max with 1 keeps
    // an empty box from dividing by zero.
    if (ink * stretch > maxInk) stretch = maxInk / std::max(ink, 1.f);
    // Draw at four times the size for a smooth distance field.
    constexpr int S = 3;
    // The mask is S times the frame on each side (192 × 192); MaskField is told S to map it back
    // to frame pixels.
    std::vector<float> mask(64 * S * 64 * S);
    // Narrow glyphs are centred in the allowed width. Ink 10 wide at stretch 0.92 under a limit of
    // 15 starts at 10 + (15 − 9.2) / 2 = 12.9.
    const float left = kGlyphLeft + std::max(0.f, (maxInk - ink * stretch) / 2);
    // Subtracting the scaled box[0] puts the ink's left edge exactly at `left`, whatever the
    // font's own side bearing is.
    font.Draw(mask, 64 * S, 64 * S, (left - box[0] * stretch) * S, kBaseline * S, ch, scale * S, stretch);
    Field field = MaskField(mask, 64 * S, 64 * S, S);
    InkedText(f, [&](float x, float y) { return field.At(x, y); }, Hex(0xffffff), Hex(0xd4d8e8));
}

// ---- Controller and keyboard prompts (font frames 96..124, Buttons). ----

const Font &BoldFont() {
    // Static, so the font file is loaded on first use and shared by every later Label.
    static Font font(FontPath("DejaVuSans-Bold.ttf"));
    return font;
}

// A letter or short label centred at (cx, cy) on a 64 × 64 icon.
void Label(Canvas &f, const std::string &text, float cx, float cy, float cap, RGBA col, float maxWidth = 0) {
    // The baseline goes half a cap below cy, so capitals of height `cap` are centred on cy.
    Field t = TextField(BoldFont(), text, cap, 1, f.W(), f.H(), cx, cy + cap / 2, maxWidth);
    f.Fill([&](float x, float y) { return t.At(x, y); }, col);
}

// A round face button with its letter; `lit` makes it the one to press.
void FaceButton(Canvas &f, float cx, float cy, float r, RGBA col, const char *letter, bool lit) {
    // The outline is the button circle grown by 2.5 and painted first, so the button covers all
    // but a ring.
    f.Fill([&](float x, float y) { return Circle(x, y, cx, cy, r + 2.5f); }, Ink());
    f.Shape(0, 0, 64, 64, [&](float x, float y) { return Circle(x, y, cx, cy, r); }, [&](float, float y) {
        RGBA base = lit ? col : Hex(0x5a6078);
        // The gradient runs from 1.25× brightness at the button's top edge (y = cy − r) to 0.75×
        // at its bottom; unlit buttons use the same grey whatever their colour.
        return Mix(Shade(base, 1.25f), Shade(base, 0.75f), (y - cy + r) / (2 * r));
    });
    // The diamond passes no letter, so its small buttons stay blank.
    if (letter) Label(f, letter, cx, cy + 0.5f, r * 0.95f, lit ? Hex(0xffffff) : Hex(0xc8ccd8));
}

// Index order A, B, X, Y is shared with kFaceLetter and with the positions in FaceDiamond.
const RGBA kFace[4] = {Hex(0x3cc84a), Hex(0xf03c3c), Hex(0x3c7cf0), Hex(0xf0c828)};  // A B X Y
const char *const kFaceLetter[4] = {"A", "B", "X", "Y"};

// The four face buttons as a diamond; `lit` picks one (-1 none).
void FaceDiamond(Canvas &f, int lit) {
    // Each button sits 13 units from (34, 34), one per compass point.
    const float pos[4][2] = {{34, 47}, {47, 34}, {21, 34}, {34, 21}};  // bottom, right, left, top
    // Only the button whose index equals `lit` keeps its colour; with −1 every button is grey.
    for (int i = 0; i < 4; ++i) FaceButton(f, pos[i][0], pos[i][1], 8.5f, kFace[i], nullptr, i == lit);
}

// `lit` is 0 for the left shoulder, 1 for the right, 2 for both, and anything else for neither. A
// lit shoulder turns pale and takes dark lettering.
void Shoulders(Canvas &f, int lit) {
    for (int side = 0; side < 2; ++side) {
        const float cx = side ? 45 : 23;
        auto shape = [&](float x, float y) { return Box(x, y, cx, 32, 10, 8, 5); };
        f.Fill([&](float x, float y) { return shape(x, y) - 2.5f; }, Ink());
        f.Fill(shape, side == lit || lit == 2 ? Hex(0xe8ecf4) : Hex(0x5a6078));
        Label(f, side ? "R" : "L", cx, 32, 9, side == lit || lit == 2 ? Ink() : Hex(0xc8ccd8));
    }
}

// `start` points the triangle right, otherwise it points left; Prompt passes true for frame 103.
void Pill(Canvas &f, bool start) {
    auto shape = [](float x, float y) { return Box(x, y, 34, 32, 17, 10, 10); };
    f.Fill([&](float x, float y) { return shape(x, y) - 2.5f; }, Ink());
    f.Fill(shape, Hex(0x5a6078));
    std::vector<Pt> tri = start ? std::vector<Pt>{{30, 25}, {41, 32}, {30, 39}} : std::vector<Pt>{{38, 25}, {27, 32}, {38, 39}};
    f.Fill([&](float x, float y) { return Polygon(x, y, tri) - 0.5f; }, Hex(0xffffff));
}

// The direction pad; `dir` lights an arm: 0 up, 1 down, 2 left, 3 right, -1 none.
void DPad(Canvas &f, int dir) {
    // Two crossing rounded boxes make the plus shape; the min joins them.
    auto cross = [](float x, float y) { return std::min(Box(x, y, 34, 32, 7, 20, 2.5f), Box(x, y, 34, 32, 20, 7, 2.5f)); };
    f.Fill([&](float x, float y) { return cross(x, y) - 2.5f; }, Ink());
    f.Shape(0, 0, 64, 64, cross, [](float, float y) { return Mix(Hex(0x7a8098), Hex(0x464c64), (y - 12) / 40); });
    const float arm[4][2] = {{34, 18}, {34, 46}, {20, 32}, {48, 32}};
    // The highlight is the cross clipped by a box around the chosen arm, so the white never spills
    // outside the pad.
    if (dir >= 0)
        f.Fill([&](float x, float y) { return std::max(cross(x, y), Box(x, y, arm[dir][0], arm[dir][1], 7, 7)); }, Hex(0xffffff));
    for (int i = 0; i < 4; ++i) {
        // Each arm centre is 14 units from the pad centre (34, 32), so (dx, dy) is a unit vector
        // along the arm. For the up arm (34, 18) it is (0, −1).
        const float ax = arm[i][0], ay = arm[i][1], dx = (ax - 34) / 14, dy = (ay - 32) / 14;
        // The tip lies 4 along the arm and the base corners 2 back and 4 to each side. The up arm
        // gives (34, 14), (38, 20) and (30, 20), an arrow pointing up.
        std::vector<Pt> tri = {{ax + dx * 4, ay + dy * 4}, {ax - dy * 4 - dx * 2, ay + dx * 4 - dy * 2}, {ax + dy * 4 - dx * 2, ay - dx * 4 - dy * 2}};
        // The lit arm's arrow is drawn in ink so it shows on the white highlight.
        f.Fill([&](float x, float y) { return Polygon(x, y, tri); }, i == dir ? Ink() : Hex(0x2a2e40));
    }
}

// A keyboard key cap with its letter.
void KeyCap(Canvas &f, const char *letter) {
    auto base = [](float x, float y) { return Box(x, y, 34, 33, 19, 19, 5); };
    // The lighter top is smaller and raised 3 units, leaving the base visible as the key's sides.
    auto top = [](float x, float y) { return Box(x, y, 34, 30, 15, 14, 4); };
    f.Fill([&](float x, float y) { return base(x, y) - 2.5f; }, Ink());
    f.Shape(0, 0, 64, 64, base, [](float, float y) { return Mix(Hex(0xb8bccc), Hex(0x7c8096), (y - 14) / 38); });
    f.Shape(0, 0, 64, 64, top, [](float, float y) { return Mix(Hex(0xffffff), Hex(0xdde0ea), (y - 16) / 28); });
    if (letter) Label(f, letter, 34, 30, 15, Ink());
}

// Font frames 96..124 (and the Buttons sheet): what `frame` shows.
void Prompt(Canvas &f, int frame) {
    // Thirteen letters, one for each frame from 112 to 124.
    static const char *const keys = "JKLIUOQEFWSAD";
    if (frame >= 96 && frame <= 99) {
        const int face[4] = {0, 1, 2, 3};  // J, K, L, I: pad buttons 0..3
        // The full diamond is drawn with the chosen button lit, then a larger lettered copy of
        // that button is drawn over its middle, so the order matters.
        FaceDiamond(f, face[frame - 96]);
        FaceButton(f, 34, 32, 11.5f, kFace[frame - 96], kFaceLetter[frame - 96], true);
    } else if (frame == 100 || frame == 101) {
        Shoulders(f, frame - 100);
    } else if (frame == 102 || frame == 103) {
        Pill(f, frame == 103);
    } else if (frame == 104) {
        DPad(f, -1);
    } else if (frame >= 105 && frame <= 108) {
        DPad(f, frame - 105);  // W, S, A, D
    } else if (frame == 109) {
        FaceDiamond(f, -1);
    } else if (frame == 110) {
        Shoulders(f, -1);
    } else if (frame >= 112 && frame <= 124) {
        // A two-character buffer ends the one-letter string with its terminator.
        const char letter[2] = {keys[frame - 112], 0};
        KeyCap(f, letter);
    }
}

// 128 frames, one per character code from 32. Codes 33..126 become glyphs; frame 0 (space) and
// frames 95..127 go to Prompt, which draws only 96..110 and 112..124 and leaves the others empty.
Canvas BandwidthFont() {
    const Font font(FontPath("DejaVuSans-Bold.ttf"));
    return Sheet(64, 64, 16, 8, [&](Canvas &f, int frame) {
        const int ch = frame + 32;
        if (ch > 32 && ch < 127)
            Glyph(f, font, ch);
        else
            Prompt(f, frame);
    });
}

// Sixteen prompt frames in a 4 × 4 sheet; frame 111 is skipped and 112, the first key cap, comes
// last.
Canvas Buttons() {
    // The same prompts, as free-standing pictures.
    const int frames[16] = {96, 97, 98, 99, 100, 101, 102, 103, 104, 105, 106, 107, 108, 109, 110, 112};
    return Sheet(64, 64, 4, 4, [&](Canvas &f, int i) { Prompt(f, frames[i]); });
}

// The graphics module's default font: small white glyphs, 10 × 16 frames of
// which the outer columns are cut off when loaded, so glyphs keep to columns 1..8.
Canvas DravoFont() {
    // 96 frames for codes 32..127, with glyphs scaled to capitals 10 pixels tall.
    const Font font(FontPath("DejaVuSansMono.ttf"));
    const float scale = font.ScaleForCapHeight(10);
    return Sheet(10, 16, 96, 1, [&](Canvas &f, int frame) {
        const int ch = frame + 32;
        // The space and code 127 stay empty.
        if (ch <= 32 || ch >= 127) return;
        std::vector<float> mask(10 * 16);
        int box[4];
        font.Box(ch, scale, 1, box);
        // Centres the ink in the 8 kept columns. Ink 6 wide with box[0] = 0 gives x = 1 + 1 = 2,
        // so it covers columns 2..7.
        const float x = 1 + (8 - (box[2] - box[0])) / 2.f - box[0];
        // The baseline is row 11 of the 16.
        font.Draw(mask, 10, 16, x, 11, ch, scale, 1);
        for (int y = 0; y < 16; ++y)
            for (int xx = 1; xx < 9; ++xx) {
                const float a = mask[y * 10 + xx];
                // Coverage is more than doubled and capped at 1, and coverage at or below 0.02 is
                // skipped, so faint edges vanish and the rest comes out near solid.
                if (a > 0.02f) f.Put(xx, y, Hex(0xffffff, std::min(1.f, a * 2.2f)));  // crisp at small sizes
            }
    });
}

// ---- Icons: 128 × 128 ----

void RoundButton(Canvas &f, RGBA col) {
    // An ink disc of radius 58 under a body of 53. The body's gradient spans its height, from y =
    // 11 to y = 117.
    f.Fill([](float x, float y) { return Circle(x, y, 64, 64, 58); }, Ink());
    f.Shape(0, 0, 128, 128, [](float x, float y) { return Circle(x, y, 64, 64, 53); },
            [&](float, float y) { return Mix(Shade(col, 1.3f), Shade(col, 0.7f), (y - 11) / 106); });
    // A faint ring 4 wide around radius 47, with an oval gloss at the upper left.
    f.Fill([](float x, float y) { return std::fabs(Circle(x, y, 64, 64, 47)) - 2; }, Hex(0xffffff, 0.35f));
    f.Fill([](float x, float y) { return Ellipse(x, y, 46, 34, 16, 8); }, Hex(0xffffff, 0.3f));
}

template <class Sdf>
void WhiteSymbol(Canvas &f, Sdf sdf) {
    // A dark halo 4 wider than the symbol at 60 % alpha, under the white symbol itself.
    f.Fill([&](float x, float y) { return sdf(x, y) - 4; }, WithAlpha(Ink(), 0.6f));
    f.Fill(sdf, Hex(0xffffff));
}

// A cog with `teeth` teeth, outer radius r, a hole of radius hole.
float Cog(float x, float y, float r, float hole, int teeth) {
    const float a = std::atan2(y - 64, x - 64);
    // Scaling the cosine by 2.2 before clamping flattens the crests and troughs into plateaus,
    // giving square-topped teeth.
    const float wave = std::clamp(std::cos(a * teeth) * 2.2f, -1.f, 1.f);
    // The edge swings between r − 12 in the gaps and r on the teeth; for r = 40 that is 28 to 40.
    const float rim = std::hypot(x - 64, y - 64) - (r - 6 + 6 * wave);
    // The max cuts the hole out. With hole 0 it removes only the centre point.
    return std::max(rim, hole - std::hypot(x - 64, y - 64));
}

// The maker's and the engine's badges are shown at full size between the
// credits' header lines, which leave them about 80 units: each is designed
// on the whole 128 grid and painted at this share of it, round the middle.
constexpr float kBadgeSize = 0.625f;

View Badge(Canvas &f) {
    // 64 × 0.375 = 24, so the 128 grid maps onto 24..104, an 80-pixel square in the middle.
    const float margin = 64 * (1 - kBadgeSize);
    return View{f, kBadgeSize, margin, margin};
}

// One 128 × 128 icon per frame of a 4 × 4 sheet; frames 2, 4, 5, 7 and 15 stay empty.
void Icon(Canvas &f, int frame) {
    switch (frame) {
    case 0:  // pause
        RoundButton(f, Hex(0x4a5a8a));
        WhiteSymbol(f, [](float x, float y) { return std::min(Box(x, y, 50, 64, 8, 24, 3), Box(x, y, 78, 64, 8, 24, 3)); });
        break;
    case 1:  // quit
        RoundButton(f, Hex(0xe0303c));
        WhiteSymbol(f, [](float x, float y) { return std::min(Segment(x, y, 46, 46, 82, 82, 8), Segment(x, y, 82, 46, 46, 82, 8)); });
        break;
    case 3: {  // resume
        RoundButton(f, Hex(0x2cb84a));
        std::vector<Pt> tri = {{52, 38}, {88, 64}, {52, 90}};
        // Subtracting 3 grows the triangle and rounds its corners.
        WhiteSymbol(f, [&](float x, float y) { return Polygon(x, y, tri) - 3; });
        break;
    }
    case 6:  // selection highlight: a glowing ring around a button
        // The ring is a 12-wide band around radius 58. Alpha is 1 on the radius and falls to 0.2
        // six units away.
        f.Shape(0, 0, 128, 128, [](float x, float y) { return std::fabs(Circle(x, y, 64, 64, 58)) - 6; }, [](float x, float y) {
            const float d = std::fabs(std::hypot(x - 64, y - 64) - 58);
            return Hex(0xfff6b0, 1 - Smooth(0, 6, d) * 0.8f);
        });
        // A solid white core 4 units wide sits on the glow.
        f.Fill([](float x, float y) { return std::fabs(Circle(x, y, 64, 64, 58)) - 2; }, Hex(0xffffff));
        break;
    case 8:  // a life: the hopper
        DrawHopper(View{f, 3.4f, 64 - 18 * 3.4f, 64 - 17 * 3.4f});
        break;
    case 9: {  // the engine's badge: a hexagon holding a tile tower
        View v = Badge(f);
        // A star whose inner and outer radii are equal is a regular hexagon; the π/6 turn stands
        // it on a flat edge.
        auto hex = StarPoints(64, 64, 58, 58, 6, kPi / 6);
        v.Fill([&](float x, float y) { return Polygon(x, y, hex) - 4; }, Ink());
        v.Shape([&](float x, float y) { return Polygon(x, y, hex); },
                [](float, float y) { return Mix(Hex(0x4ab0ff), Hex(0x1a3c9c), (y - 6) / 116); });
        const RGBA faces[3] = {Hex(0xffe14d), Hex(0xe08a20), Hex(0xa05010)};
        for (int i = 0; i < 3; ++i) {
            // Three blocks 22 apart at x 42, 64 and 86, the middle one raised 18.
            const float bx = 64 + (i - 1) * 22, by = 70 - (i == 1 ? 18 : 0);
            // The top's back edge lies 6 to the right of its front edge, matching the lean of the
            // side face beside it.
            std::vector<Pt> top = {{bx - 8, by - 12}, {bx + 14, by - 12}, {bx + 8, by}, {bx - 14, by}};
            std::vector<Pt> front = {{bx - 14, by}, {bx + 8, by}, {bx + 8, by + 28}, {bx - 14, by + 28}};
            std::vector<Pt> side = {{bx + 8, by}, {bx + 14, by - 12}, {bx + 14, by + 16}, {bx + 8, by + 28}};
            // Front, side and top are painted in that order so the top's outline covers the
            // front's upper edge.
            v.Fill([&](float x, float y) { return Polygon(x, y, front) - 1.5f; }, Ink());
            v.Fill([&](float x, float y) { return Polygon(x, y, front); }, faces[1]);
            v.Fill([&](float x, float y) { return Polygon(x, y, side); }, faces[2]);
            v.Fill([&](float x, float y) { return Polygon(x, y, top) - 1.5f; }, Ink());
            v.Fill([&](float x, float y) { return Polygon(x, y, top); }, faces[0]);
        }
        break;
    }
    case 10: {  // the maker's badge: a sunburst with the hopper
        View v = Badge(f);
        // Twelve points between radii 44 and 60.
        auto burst = StarPoints(64, 64, 60, 44, 12);
        v.Fill([&](float x, float y) { return Polygon(x, y, burst) - 3; }, Ink());
        v.Shape([&](float x, float y) { return Polygon(x, y, burst); },
                [](float x, float y) { return Mix(Hex(0xfff07a), Hex(0xff8a2a), std::hypot(x - 64, y - 64) / 60); });
        v.Fill([](float x, float y) { return Circle(x, y, 64, 64, 38); }, Ink());
        v.Fill([](float x, float y) { return Circle(x, y, 64, 64, 35); }, Hex(0x2a7cc8));
        constexpr float k = 2.1f;
        // The hopper is drawn through the badge's scale and offset: its scale is 2.1 × 0.625 ≈
        // 1.31, and its origin is the badge point (64 − 18k, 66 − 17k) mapped by the badge view.
        DrawHopper(View{f, k * v.k, v.ox + (64 - 18 * k) * v.k, v.oy + (66 - 17 * k) * v.k});
        break;
    }
    case 11: {  // back / finish: a return arrow
        RoundButton(f, Hex(0x20a8b8));
        auto arrow = [](float x, float y) {
            // A band 12 wide around radius 20 about (62, 64); the max with 62 − x keeps only its
            // right half.
            const float arc = std::max(std::fabs(Circle(x, y, 62, 64, 20)) - 6, 62 - x);
            const float stem = Segment(x, y, 62, 84, 46, 84, 6);
            // The arrowhead points left at (36, 84), the end of the stem.
            std::vector<Pt> head = {{36, 84}, {54, 68}, {54, 100}};
            return std::min(std::min(arc, stem), Polygon(x, y, head));
        };
        WhiteSymbol(f, arrow);
        break;
    }
    // Frames 12 to 14 are drawn separately, centred on the same point, so they can be laid over
    // each other.
    case 12:  // options cog, middle layer
        // Eight teeth reaching radius 40, around a hole of radius 18.
        f.Fill([](float x, float y) { return Cog(x, y, 40, 18, 8) - 3; }, Ink());
        f.Shape(0, 0, 128, 128, [](float x, float y) { return Cog(x, y, 40, 18, 8); },
                [](float, float y) { return Mix(Hex(0xffd860), Hex(0xd88a18), (y - 24) / 80); });
        break;
    case 13:  // options cog, bottom layer
        f.Fill([](float x, float y) { return Cog(x, y, 60, 0, 12) - 3; }, Ink());
        f.Shape(0, 0, 128, 128, [](float x, float y) { return Cog(x, y, 60, 0, 12); },
                [](float, float y) { return Mix(Hex(0xc0cce0), Hex(0x5a6a88), (y - 4) / 120); });
        // A dark groove ring at radius 44 on the larger cog.
        f.Fill([](float x, float y) { return std::fabs(Circle(x, y, 64, 64, 44)) - 2; }, Hex(0x3a4660));
        break;
    case 14:  // options cog, hub
        f.Fill([](float x, float y) { return Circle(x, y, 64, 64, 18); }, Ink());
        f.Fill([](float x, float y) { return Circle(x, y, 64, 64, 15); }, Hex(0xe8ecf4));
        for (int i = 0; i < 3; ++i) {
            // Three spokes 120° apart, the first pointing straight up, since sin 0 = 0 and −cos 0
            // = −1.
            const float a = i * 2 * kPi / 3;
            f.Fill([&](float x, float y) { return Segment(x, y, 64, 64, 64 + std::sin(a) * 11, 64 - std::cos(a) * 11, 2.5f); }, Hex(0x3a4660));
        }
        break;
    default:
        break;
    }
}

// ---- Options pictures: 68 × 68, white on a dark square ----

template <class Sdf>
void OptionSymbol(Canvas &f, Sdf sdf, RGBA col = Hex(0xffffff)) {
    // A dark halo 2.5 wider at 70 % alpha, then the shape with a slight downward darkening from y
    // 10 to 58.
    f.Fill([&](float x, float y) { return sdf(x, y) - 2.5f; }, WithAlpha(Ink(), 0.7f));
    f.Shape(0, 0, 68, 68, sdf, [&](float, float y) { return Mix(col, Shade(col, 0.8f), (y - 10) / 48); });
}

void Stick(Canvas &f, const char *letter) {
    // A grey base and shaft, then a white knob at (34, 24) carrying the stick's letter.
    OptionSymbol(f, [](float x, float y) { return std::min(Ellipse(x, y, 34, 48, 18, 7), Segment(x, y, 34, 46, 34, 30, 3.5f)); }, Hex(0xc8d0e0));
    OptionSymbol(f, [](float x, float y) { return Circle(x, y, 34, 24, 9); });
    Label(f, letter, 34, 24, 9, Ink());
    for (int dir = -1; dir <= 1; dir += 2) {
        // dir −1 puts the arrow tip at y 12, above the centre, and dir 1 puts it at y 56, below.
        // The shaft runs 14 from the centre line along x = 56.
        std::vector<Pt> tri = {{56, 34.f + dir * 22}, {50, 34.f + dir * 13}, {62, 34.f + dir * 13}};
        OptionSymbol(f, [&](float x, float y) { return std::min(Polygon(x, y, tri), Segment(x, y, 56, 34, 56, 34.f + dir * 14, 1.8f)); }, Hex(0xffe14d));
    }
}

// 68 × 68 frames of a 7 × 7 sheet; only frames 0 to 5, 47 and 48 are drawn.
void Option(Canvas &f, int frame) {
    switch (frame) {
    case 0: {  // back
        std::vector<Pt> head = {{12, 34}, {32, 16}, {32, 52}};
        OptionSymbol(f, [&](float x, float y) { return std::min(Polygon(x, y, head), Box(x, y, 42, 34, 14, 7, 2)); });
        break;
    }
    case 1: {  // sound effects: a speaker with waves
        std::vector<Pt> cone = {{12, 27}, {22, 27}, {34, 15}, {34, 53}, {22, 41}, {12, 41}};
        OptionSymbol(f, [&](float x, float y) { return Polygon(x, y, cone) - 1; });
        for (int i = 0; i < 2; ++i)
            OptionSymbol(f, [&](float x, float y) {
                // Arcs of radius 10 and 19 around (34, 34), each 4.4 wide; the max with 36 − x
                // keeps only the part right of x = 36.
                return std::max(std::fabs(Circle(x, y, 34, 34, 10.f + i * 9)) - 2.2f, 36 - x);
            }, Hex(0x7ee6ff));
        break;
    }
    case 2:  // music: two joined notes
        OptionSymbol(f, [](float x, float y) {
            const float heads = std::min(Ellipse(x, y, 20, 48, 7, 5.5f), Ellipse(x, y, 46, 44, 7, 5.5f));
            const float stems = std::min(Box(x, y, 25.5f, 31, 2, 17), Box(x, y, 51.5f, 27, 2, 17));
            std::vector<Pt> beam = {{23.5f, 14}, {53.5f, 10}, {53.5f, 18}, {23.5f, 22}};
            return std::min(std::min(heads, stems), Polygon(x, y, beam));
        }, Hex(0xffe14d));
        break;
    case 3:  // the screen
        OptionSymbol(f, [](float x, float y) {
            // The outer box minus the inner box leaves the screen's frame; the stand and foot are
            // joined below it.
            return std::min(std::max(Box(x, y, 34, 30, 24, 17, 3), -Box(x, y, 34, 30, 18, 11, 1)),
                            std::min(Box(x, y, 34, 51, 4, 4), Box(x, y, 34, 56, 13, 2.5f, 1)));
        });
        // A translucent blue pane fills the frame's opening.
        f.Fill([](float x, float y) { return Box(x, y, 34, 30, 17, 10, 1); }, Hex(0x4ab0ff, 0.8f));
        break;
    case 4: Stick(f, "L"); break;
    case 5: Stick(f, "R"); break;
    case 47:  // frame rate: a speed dial
        OptionSymbol(f, [](float x, float y) { return std::max(std::fabs(Circle(x, y, 34, 40, 22)) - 3.5f, y - 44); });
        for (int i = 0; i <= 4; ++i) {
            const float a = kPi * (0.5f + i * 0.25f) + kPi / 2;
            OptionSymbol(f, [&](float x, float y) {
                return Segment(x, y, 34 + std::sin(a) * 13, 40 + std::cos(a) * 13, 34 + std::sin(a) * 16, 40 + std::cos(a) * 16, 1.2f);
            });
        }
        // The red needle points from the hub up to the right, capped by a disc of radius 5.
        OptionSymbol(f, [](float x, float y) { return std::min(Segment(x, y, 34, 40, 47, 27, 2.5f), Circle(x, y, 34, 40, 5)); }, Hex(0xff5a5a));
        break;
    case 48:  // the background tile: a soft rounded square with a dot
        // A rounded square outline 5 wide, with a dot in the middle.
        f.Fill([](float x, float y) { return std::fabs(Box(x, y, 34, 34, 26, 26, 8)) - 2.5f; }, Hex(0xffffff));
        f.Fill([](float x, float y) { return Circle(x, y, 34, 34, 6); }, Hex(0xffffff, 0.8f));
        break;
    default:
        break;
    }
}

// ---- The score panel: 256 × 256 ----

Canvas Scoreboard() {
    Canvas f(256, 256);
    // A rounded panel nearly filling the 256 square.
    auto panel = [](float x, float y) { return Box(x, y, 128, 128, 122, 122, 18); };
    f.Fill([&](float x, float y) { return panel(x, y) - 3; }, Ink());
    f.Shape(0, 0, 256, 256, panel, [](float, float y) { return Mix(Hex(0x203060, 0.88f), Hex(0x101830, 0.92f), y / 256); });
    // A darker amber bar sits under a smaller gold gradient raised 3 units, giving the header a
    // lower edge.
    f.Fill([](float x, float y) { return Box(x, y, 128, 32, 118, 18, 12); }, Hex(0xc8801c));
    f.Shape(0, 0, 256, 256, [](float x, float y) { return Box(x, y, 128, 29, 114, 12, 9); },
            [](float, float y) { return Mix(Hex(0xffe98a), Hex(0xffb020), (y - 17) / 24); });
    for (int i = 0; i < 5; ++i)
        if (i % 2 == 0) f.Fill([&](float x, float y) { return Box(x, y, 128, 72.f + 28 * i, 114, 12, 6); }, Hex(0xffffff, 0.08f));
    // A faint rule near the bottom, then a thin inner outline around the panel.
    f.Fill([](float x, float y) { return Box(x, y, 128, 241, 108, 1.2f); }, Hex(0xffffff, 0.35f));
    f.Fill([](float x, float y) { return std::fabs(Box(x, y, 128, 128, 116, 116, 14)) - 1.2f; }, Hex(0xffffff, 0.25f));
    return f;
}

// ---- Glow rings: 256 × 256, white ----

void GlowRing(Canvas &f, int frame) {
    // Draws a white ring of radius r. It is solid within `width` of the radius and fades over a
    // further `soft`; `gap` scales alpha by angle to break the ring up.
    auto glow = [&](float r, float width, float soft, auto gap) {
        f.Shape(0, 0, 256, 256, [&](float x, float y) { return std::fabs(Circle(x, y, 128, 128, r)) - width - soft; },
                [&](float x, float y) {
                    const float d = std::fabs(std::hypot(x - 128, y - 128) - r);
                    // With width 5 and soft 14, a pixel 3 from the radius is fully lit and one 12
                    // away is partway through the fade from 5 to 19.
                    const float a = d < width ? 1.f : 1 - Smooth(width, width + soft, d);
                    return Hex(0xffffff, a * gap(std::atan2(y - 128, x - 128)));
                });
    };
    switch (frame) {
    case 0:  // a ring broken in three
        // |sin 1.5a| is zero at three angles 120° apart, which opens three gaps; alpha is full
        // wherever it reaches 0.25.
        glow(96, 5, 14, [](float a) { return Smooth(0.f, 0.25f, std::fabs(std::sin(a * 1.5f))); });
        break;
    case 1:  // a dashed ring
        // sin 8a gives eight periods, and the −0.2 threshold makes each dash slightly longer than
        // the gap after it.
        glow(110, 4, 8, [](float a) { return std::sin(a * 8) > -0.2f ? 1.f : 0.f; });
        break;
    case 2:  // two thin rings and beads
        glow(86, 1.5f, 5, [](float) { return 1.f; });
        glow(112, 1.5f, 5, [](float) { return 0.8f; });
        // Eight beads 45° apart on the outer ring's radius of 112.
        for (int i = 0; i < 8; ++i) {
            const float a = i * kPi / 4;
            f.Fill([&](float x, float y) { return Circle(x, y, 128 + std::cos(a) * 112, 128 + std::sin(a) * 112, 6); }, Hex(0xffffff));
        }
        break;
    default:  // a broad, soft halo with a faintly lit middle
        f.Shape(0, 0, 256, 256, [](float x, float y) { return Circle(x, y, 128, 128, 126); }, [](float x, float y) {
            // A Gaussian band peaks at radius 76 with width 40. Inside it, a centre glow of 0.35
            // fades to zero at 126, and everything fades out between 110 and 126. At r = 76, alpha
            // is exp(0) × 1 = 1.
            const float r = std::hypot(x - 128, y - 128), k = (r - 76) / 40;
            return Hex(0xffffff, std::max(std::exp(-k * k), 0.35f * (1 - r / 126)) * (1 - Smooth(110, 126, r)));
        });
    }
}

// ---- Particles: 32 × 32, white with a little shading, tinted by the game ----

std::vector<Pt> ShardPoints(int i) {
    // Seeded by frame, so each shard comes out the same every run.
    Random r(900 + i);
    std::vector<Pt> v;
    // Three to five corners at even angles, each jittered by up to 0.4 radians and placed 8 to 14
    // from the centre.
    const int n = 3 + i % 3;
    for (int k = 0; k < n; ++k) {
        const float a = k * 2 * kPi / n + r.Range(-0.4f, 0.4f), rad = r.Range(8, 14);
        v.push_back({16 + std::sin(a) * rad, 16 - std::cos(a) * rad});
    }
    return v;
}

// Frames 0 to 11 are fixed shapes; frames 12 to 15 are random shards with 3, 4, 5 and 3 corners.
float ParticleShape(int i, float x, float y) {
    switch (i) {
    case 0: return Circle(x, y, 16, 16, 11);
    case 1: return Box(x, y, 16, 16, 10, 10, 2);
    // Stars with equal radii are regular polygons: here a triangle, then a square and a hexagon.
    case 2: return Polygon(x, y, StarPoints(16, 17, 13, 13, 3));
    case 3: return Polygon(x, y, StarPoints(16, 16, 13, 13, 4));
    case 4: return Polygon(x, y, StarPoints(16, 16.5f, 14, 6, 5));
    case 5: return Polygon(x, y, StarPoints(16, 16, 14, 4.5f, 4));
    case 6: return Polygon(x, y, StarPoints(16, 16, 12, 12, 6));
    case 7:  // heart
        return std::min(std::min(Circle(x, y, 11.5f, 12.5f, 6), Circle(x, y, 20.5f, 12.5f, 6)),
                        Polygon(x, y, {{6, 15}, {26, 15}, {16, 27}}));
    // A disc with an offset disc subtracted.
    case 8: return std::max(Circle(x, y, 16, 16, 12), -Circle(x, y, 21, 12, 10));  // crescent
    case 9: return std::min(Box(x, y, 16, 16, 4, 12, 1.5f), Box(x, y, 16, 16, 12, 4, 1.5f));
    case 10: return std::min(Segment(x, y, 8, 8, 24, 24, 4), Segment(x, y, 24, 8, 8, 24, 4));
    case 11: return Ellipse(x, y, 16, 16, 13, 6);
    default: return Polygon(x, y, ShardPoints(i));
    }
}

Canvas Particles(int set) {
    return Sheet(32, 32, 4, 4, [&](Canvas &f, int i) {
        auto shape = [&](float x, float y) { return ParticleShape(i, x, y); };
        // A diagonal gradient from white at (4, 4) to grey, reached where x + y = 56.
        auto shaded = [](float x, float y) { return Mix(Hex(0xffffff), Hex(0xb8b8c0), ((x - 4) + (y - 4)) / 48); };
        switch (set) {
        case 0:  // part-shapefull: solid shapes
            f.Shape(0, 0, 32, 32, shape, shaded);
            break;
        case 1:  // parts_shape: their outlines
            // |shape + 1.5| − 1.5 keeps a band where the shape's distance lies between −3 and 0,
            // an outline 3 wide just inside the edge.
            f.Shape(0, 0, 32, 32, [&](float x, float y) { return std::fabs(shape(x, y) + 1.5f) - 1.5f; }, shaded);
            break;
        case 2:  // parts_smoke: soft puffs
            f.Shape(0, 0, 32, 32, [](float x, float y) { return Circle(x, y, 16, 16, 15); }, [&](float x, float y) {
                const float r = std::hypot(x - 16, y - 16) / 15;
                // Two noise layers with different seeds, offset by frame so each puff differs.
                const float n = Noise(x + i * 37.f, y + i * 11.f, 4, 77) * 0.6f + Noise(x, y + i * 19.f, 2, 78) * 0.4f;
                // Alpha falls off as 1 − r² and is modulated by the noise. The clamp keeps it in
                // 0..1, reaching 0 at the rim.
                const float a = std::clamp((1 - r * r) * (0.35f + 0.9f * n), 0.f, 1.f);
                return Mix(Hex(0xffffff, a), Hex(0xb0b0b8, a), r);
            });
            break;
        case 3: {  // parts_cluster: groups of sparkling dots
            Random r(300 + i);
            // Three to seven dots, each within 10 of the centre, with radius 2 to 4.5.
            const int n = 3 + i % 5;
            for (int k = 0; k < n; ++k) {
                const float a = r.Range(0, 2 * kPi), d = r.Range(0, 10), rad = r.Range(2, 4.5f);
                const float cx = 16 + std::cos(a) * d, cy = 16 + std::sin(a) * d;
                f.Shape(0, 0, 32, 32, [&](float x, float y) { return Circle(x, y, cx, cy, rad); }, shaded);
            }
            break;
        }
        default: {  // parts_stars: stars and twinkles, a rounded five-point star first
            // Point counts and inner-radius ratios per frame; frame 0 has five points with an
            // inner radius of 14 × 0.45 = 6.3.
            const int points[16] = {5, 4, 6, 5, 8, 4, 5, 3, 6, 4, 5, 7, 4, 5, 6, 8};
            const float inner[16] = {0.45f, 0.3f, 0.5f, 0.35f, 0.4f, 0.2f, 0.55f, 0.4f,
                                     0.35f, 0.45f, 0.3f, 0.5f, 0.25f, 0.5f, 0.3f, 0.3f};
            auto star = StarPoints(16, 16.5f, 14, 14 * inner[i], points[i]);
            // A faint halo fading out by radius 15 goes under each star, and the star is then
            // grown by 1 to round its points.
            f.Shape(0, 0, 32, 32, [&](float x, float y) { return Circle(x, y, 16, 16, 15); }, [](float x, float y) {
                return Hex(0xffffff, 0.35f * (1 - Smooth(4, 15, std::hypot(x - 16, y - 16))));
            });
            f.Shape(0, 0, 32, 32, [&](float x, float y) { return Polygon(x, y, star) - 1; }, shaded);
        }
        }
    });
}

template <class Make>
Job Png(const char *file, Make make) {
    // The maker is captured by copy, so no drawing happens until the job is run with its output
    // path.
    return {file, [make](const std::string &path) { return make().Save(path); }};
}

}  // namespace

// Appends twelve jobs: seven single sheets and one for each of the five particle sets.
void AddUiImages(std::vector<Job> &jobs) {
    jobs.push_back(Png("common/bandwidth.png", BandwidthFont));
    jobs.push_back(Png("dravo_font.png", DravoFont));
    jobs.push_back(Png("common/Buttons.png", Buttons));
    jobs.push_back(Png("common/icons.png", [] { return Sheet(128, 128, 4, 4, Icon); }));
    jobs.push_back(Png("common/options.png", [] { return Sheet(68, 68, 7, 7, Option); }));
    jobs.push_back(Png("common/scoreboard.png", Scoreboard));
    jobs.push_back(Png("common/circle.png", [] { return Sheet(256, 256, 2, 2, GlowRing); }));
    const char *const particles[5] = {"common/part-shapefull.png", "common/parts_shape.png", "common/parts_smoke.png",
                                      "common/parts_cluster.png", "common/parts_stars.png"};
    // Each particle job captures its own set number by value.
    for (int i = 0; i < 5; ++i) jobs.push_back(Png(particles[i], [i] { return Particles(i); }));
}

}  // namespace art
