// The play sprites: the hopper and the three bonus items ("gfx", 36 × 36
// frames) and the seven enemy kinds ("nme", 68 × 68 frames, seven animation
// frames per kind, drawn by the game at half size).
//
// The game draws the hopper's frame centre 64 units above a tile's centre,
// which is the back edge of the tile's top face, so the hopper's feet sit at
// row 27 of its frame, on the middle of the face. Enemies are drawn at half
// size 72 units up, which puts their feet at row 61 of their frame. Items
// float above the tiles and spin, so they are flat, coin-like pictures.
#include <numbers>

#include "tools/assets/assets.h"

namespace art {

// Declared here so that AddGameImages can append its jobs after the two sprite sheets.
void AddTowers(std::vector<Job> &jobs);

namespace {

// Kept as a float so that the angle arithmetic in the drawers stays in float.
constexpr float kPi = std::numbers::pi_v<float>;

// A vertical gradient between two colours over [y0, y1].
auto VGrad(RGBA top, RGBA bottom, float y0, float y1) {
    // The result is top at y0 and bottom at y1. For example, VGrad(a, b, 24, 29) at y = 26.5 gives
    // Mix(a, b, 0.5). y1 must differ from y0, or the division is by zero.
    return [=](float, float y) { return Mix(top, bottom, (y - y0) / (y1 - y0)); };
}
auto Solid(RGBA c) {
    // Ignores the position so that one colour can go wherever a per-pixel paint function is
    // expected.
    return [=](float, float) { return c; };
}

// Eyes with a glint, looking slightly down at the player.
void Eye(View f, float x, float y, float rx, float ry, float pupil, float lookX = 0.5f, float lookY = 1.f) {
    // The fills are drawn in order: white, then pupil, then glint, each over the last. The pupil
    // moves toward the look direction by 0.35·lookX·rx and 0.3·lookY·ry. For the hopper's left eye
    // (14.3, 14.2, rx 2.8, ry 3.7), that puts the pupil at about (14.79, 15.31).
    f.Fill([&](float px, float py) { return Ellipse(px, py, x, y, rx, ry); }, Hex(0xffffff));
    const float px0 = x + lookX * rx * 0.35f, py0 = y + lookY * ry * 0.3f;
    f.Fill([&](float px, float py) { return Circle(px, py, px0, py0, pupil); }, Ink());
    f.Fill([&](float px, float py) { return Circle(px, py, px0 - pupil * 0.4f, py0 - pupil * 0.45f, pupil * 0.35f); },
           Hex(0xffffff));
}
// Wraps a Canvas in a View so that the item and enemy drawers share the same eye.
void Eye(Canvas &c, float x, float y, float rx, float ry, float pupil, float lookX = 0.5f, float lookY = 1.f) {
    Eye(View{c}, x, y, rx, ry, pupil, lookX, lookY);
}

}  // namespace

void DrawHopper(View f) {
    f.extent = 36;
    // Spans rows 6 to 27. The feet below are centred on row 26.8, the foot row the game expects.
    auto body = [](float x, float y) { return Ellipse(x, y, 18, 16.5f, 11.5f, 10.5f); };
    auto feet = [](float x, float y) {
        // Taking the minimum of two signed distances joins the shapes.
        return std::min(Ellipse(x, y, 12.5f, 26.8f, 4.4f, 2.6f), Ellipse(x, y, 23.5f, 26.8f, 4.4f, 2.6f));
    };
    auto sprout = [](float x, float y) {
        // A stalk from (18, 7) up to (20, 3.5), joined to a round bud.
        return std::min(Segment(x, y, 18, 7, 20, 3.5f, 0.9f), Circle(x, y, 21.5f, 3.2f, 2.3f));
    };
    auto all = [&](float x, float y) { return std::min(std::min(body(x, y), feet(x, y)), sprout(x, y)); };
    // Subtracting 1.6 from the combined distance grows the silhouette by 1.6 pixels. The parts
    // painted afterwards leave that margin showing as the ink outline, so this fill must come
    // first.
    f.Fill([&](float x, float y) { return all(x, y) - 1.6f; }, Ink());
    f.Shape(feet, VGrad(Hex(0xffb347), Hex(0xe8641e), 24, 29));
    f.Shape(sprout, Solid(Hex(0xff5a3c)));
    f.Shape(body, [](float x, float y) {
        // Lit from the top left: cream fading to a warm shade.
        const float t = ((x - 12) * 0.6f + (y - 10)) / 22.f;
        return Mix(Hex(0xfffbee), Hex(0xf0c890), t);
    });
    f.Fill([](float x, float y) { return Ellipse(x, y, 11.2f, 20, 2.1f, 1.3f); }, Hex(0xff7a9a, 0.8f));
    f.Fill([](float x, float y) { return Ellipse(x, y, 24.8f, 20, 2.1f, 1.3f); }, Hex(0xff7a9a, 0.8f));
    Eye(f, 14.3f, 14.2f, 2.8f, 3.7f, 1.55f);
    Eye(f, 21.7f, 14.2f, 2.8f, 3.7f, 1.55f);
    // A small smile.
    f.Fill([](float x, float y) {
        // The absolute value turns the circle into a ring 1.1 pixels thick around radius 2.6.
        // Taking the maximum with 19.2 − y keeps only rows below 19.2, the lower arc from 19.2 to
        // about 20.75.
        const float d = std::fabs(Circle(x, y, 18, 17.6f, 2.6f)) - 0.55f;
        return std::max(d, 19.2f - y);
    }, Ink());
}

namespace {

void Coin(Canvas &f) {
    // The gold disc that follows, radius 13.8, covers all but the outer 1.7 pixels of this ink
    // disc.
    f.Fill([](float x, float y) { return Circle(x, y, 18, 18, 15.5f); }, Ink());
    f.Shape(0, 0, 36, 36, [](float x, float y) { return Circle(x, y, 18, 18, 13.8f); },
            VGrad(Hex(0xfff08a), Hex(0xf09a18), 5, 31));
    // A thin ring of radius 10.8 from the same absolute-distance trick: 1.4 pixels wide.
    f.Fill([](float x, float y) { return std::fabs(Circle(x, y, 18, 18, 10.8f)) - 0.7f; }, Hex(0xc87a10));
    auto star = StarPoints(18, 18.5f, 8.5f, 3.6f, 5);
    // The star is filled grown by 0.8 in dark gold, then at true size in cream. That leaves a dark
    // edge.
    f.Fill([&](float x, float y) { return Polygon(x, y, star) - 0.8f; }, Hex(0xb86a08));
    f.Fill([&](float x, float y) { return Polygon(x, y, star); }, Hex(0xfffbd0));
    f.Fill([](float x, float y) { return Ellipse(x, y, 12, 10, 3.2f, 1.6f); }, Hex(0xffffff, 0.7f));
}

void Stopwatch(Canvas &f) {
    f.Fill([](float x, float y) {
        // Joins the face circle with the top crown button and the side button at (29, 8.5) into
        // one inked silhouette.
        return std::min(std::min(Circle(x, y, 18, 20, 14.5f), Box(x, y, 18, 4.5f, 3.8f, 3.2f, 1)),
                        Box(x, y, 29, 8.5f, 2.6f, 2.6f, 1));
    }, Ink());
    f.Fill([](float x, float y) { return Box(x, y, 18, 4.5f, 2.2f, 1.8f, 0.8f); }, Hex(0x32c8ff));
    f.Fill([](float x, float y) { return Box(x, y, 29, 8.5f, 1.2f, 1.2f, 0.5f); }, Hex(0x32c8ff));
    f.Shape(0, 0, 36, 36, [](float x, float y) { return Circle(x, y, 18, 20, 12.8f); },
            VGrad(Hex(0x7ee6ff), Hex(0x1c8ee0), 8, 32));
    f.Shape(0, 0, 36, 36, [](float x, float y) { return Circle(x, y, 18, 20, 9.8f); },
            VGrad(Hex(0xffffff), Hex(0xd8f4ff), 10, 30));
    for (int i = 0; i < 12; ++i) {
        // a runs clockwise from twelve o'clock in 30° steps. When i is a multiple of 3 (12, 3, 6
        // and 9 o'clock) the tick starts at 6.8 instead of 8.2, making it longer. For i = 3, the
        // tick runs from (24.8, 20) to (27.2, 20).
        const float a = i * kPi / 6, r0 = i % 3 ? 8.2f : 6.8f;
        f.Fill([&](float x, float y) {
            // y subtracts the cosine because canvas rows grow downward.
            return Segment(x, y, 18 + std::sin(a) * r0, 20 - std::cos(a) * r0, 18 + std::sin(a) * 9.2f,
                           20 - std::cos(a) * 9.2f, 0.5f);
        }, Hex(0x1c5a9c));
    }
    // The hands are drawn after the ticks so that they lie on top: the ink hand points straight up
    // and the red hand down to the right.
    f.Fill([](float x, float y) { return Segment(x, y, 18, 20, 18, 13, 1.1f); }, Ink());
    f.Fill([](float x, float y) { return Segment(x, y, 18, 20, 22.5f, 22.5f, 1.1f); }, Hex(0xff3d5a));
    f.Fill([](float x, float y) { return Circle(x, y, 18, 20, 1.6f); }, Ink());
}

void PowerOrb(Canvas &f) {
    // The glow is drawn first. The ink disc and body cover its inner part, so it shows only as a
    // halo beyond radius 13.6.
    f.Shape(0, 0, 36, 36, [](float x, float y) { return Circle(x, y, 18, 18, 17.5f); }, [](float x, float y) {
        const float r = std::hypot(x - 18, y - 18);
        return Hex(0xff7ae8, 0.55f * (1 - Smooth(10, 17.5f, r)));
    });
    f.Fill([](float x, float y) { return Circle(x, y, 18, 18, 13.6f); }, Ink());
    f.Shape(0, 0, 36, 36, [](float x, float y) { return Circle(x, y, 18, 18, 12); }, [](float x, float y) {
        // The mix factor is distance from the highlight point (14, 13) over 18. At (26, 25) it is
        // about 0.94, nearly the dark purple.
        return Mix(Hex(0xff8af0), Hex(0x7a1ed8), (std::hypot(x - 14, y - 13)) / 18.f);
    });
    // A zigzag bolt as a six-point polygon. It is filled grown by 1.2 in ink and then at true
    // size.
    std::vector<Pt> bolt = {{20.5f, 7}, {12.5f, 19.5f}, {17.5f, 19.5f}, {15, 29}, {24, 15.5f}, {19, 15.5f}};
    f.Fill([&](float x, float y) { return Polygon(x, y, bolt) - 1.2f; }, Ink());
    f.Fill([&](float x, float y) { return Polygon(x, y, bolt); }, Hex(0xfffbe0));
    f.Fill([](float x, float y) { return Ellipse(x, y, 12.5f, 11, 2.8f, 1.8f); }, Hex(0xffffff, 0.75f));
}

// ---- Enemies: 68 × 68, feet on row 61, a 3.5-pixel ink rim. ----

constexpr float kRim = 3.5f;

// Draws the ink first at kRim beyond the shape, then the shape over it, so each enemy part gets a
// 3.5-pixel outline. Parts drawn later cover earlier ones, rims included.
template <class Sdf, class Paint>
void Inked(Canvas &f, Sdf sdf, Paint paint) {
    f.Fill([&](float x, float y) { return sdf(x, y) - kRim; }, Ink());
    f.Shape(0, 0, 68, 68, sdf, paint);
}

void AngryBrows(Canvas &f, float cx, float y, float spread, float tilt) {
    // Each brow is 10 pixels wide. Its end nearest the centre sits tilt pixels lower than its
    // outer end, which makes the frowning V.
    f.Fill([&](float x, float yy) { return Segment(x, yy, cx - spread - 5, y - tilt, cx - spread + 5, y + tilt, 1.8f); }, Ink());
    f.Fill([&](float x, float yy) { return Segment(x, yy, cx + spread - 5, y + tilt, cx + spread + 5, y - tilt, 1.8f); }, Ink());
}

void Slime(Canvas &f, float ph) {
    // Squash and stretch: while the width grows by 9·s percent, the height shrinks by the same
    // fraction.
    const float s = std::sin(ph), rx = 24 * (1 + 0.09f * s), ry = 21 * (1 - 0.09f * s);
    // The ellipse is centred on the foot row with twice ry vertically, and y − 59 cuts it flat at
    // row 59, which leaves a dome. At ph = 0 (rx 24, ry 21) it spans rows 19 to 59.
    auto body = [&](float x, float y) { return std::max(Ellipse(x, y, 34, 61, rx, ry * 2), y - 59.f); };
    // Adds a small bump on the left whose height follows s.
    Inked(f, [&](float x, float y) { return std::min(body(x, y), Circle(x, y, 34 - rx * 0.7f, 56 - 3 * s, 4)); },
          VGrad(Hex(0xff7088), Hex(0xc0183c), 61 - ry * 2, 61));
    f.Fill([&](float x, float y) { return Ellipse(x, y, 24, 61 - ry * 1.55f, 6, 3.5f); }, Hex(0xffd0d8, 0.8f));
    // The eyes, highlight and gradient are all placed from ry, so they ride up and down with the
    // squash.
    const float ey = 61 - ry * 1.05f;
    Eye(f, 26, ey, 5.2f, 6.8f, 2.8f);
    Eye(f, 42, ey, 5.2f, 6.8f, 2.8f);
    f.Fill([&](float x, float y) { return std::max(std::fabs(Circle(x, y, 34, ey + 6, 5)) - 1.3f, ey + 7.5f - y); }, Ink());
}

void Beetle(Canvas &f, float ph) {
    // Six legs stepping in two alternating groups.
    for (int i = 0; i < 6; ++i) {
        // Legs 0–2 are on the left, 3–5 on the right, and k is the front-to-back position.
        const float side = i < 3 ? -1.f : 1.f;
        const int k = i % 3;
        // Each leg's sine is offset by (k + 1) half-turns on the left and k on the right. So the
        // left middle leg and the right front and back legs rise together, and the other three
        // rise on the opposite half-cycle. A leg lifts up to 5 pixels only while its sine is
        // positive; otherwise its foot rests on row 61.
        const float lift = std::max(0.f, std::sin(ph + (k + (i < 3)) * kPi)) * 5;
        const float hx = 34 + side * 14, hy = 42 + k * 6.f;
        const float fx = 34 + side * (25 + k * 2.f), fy = 61 - lift;
        // Each leg is drawn as a wide ink stroke (2.6 + 0.6·kRim), then a 1.5-pixel blue core,
        // giving legs a thinner rim than bodies.
        f.Fill([&](float x, float y) { return Segment(x, y, hx, hy, fx, fy, 2.6f + kRim * 0.6f); }, Ink());
        f.Fill([&](float x, float y) { return Segment(x, y, hx, hy, fx, fy, 1.5f); }, Hex(0x20307a));
    }
    // The doubled phase makes the body bob each time the stepping group changes.
    const float bob = std::sin(ph * 2) * 1.2f;
    auto shell = [&](float x, float y) { return Ellipse(x, y, 34, 38 + bob, 21, 17); };
    auto head = [&](float x, float y) { return Ellipse(x, y, 34, 52 + bob, 12, 8); };
    // The antennae are ink only and swing on slightly different phases.
    f.Fill([&](float x, float y) { return Segment(x, y, 29, 47 + bob, 21, 40 + bob - 4 * std::sin(ph), 1.2f + kRim * 0.6f); }, Ink());
    f.Fill([&](float x, float y) { return Segment(x, y, 39, 47 + bob, 47, 40 + bob - 4 * std::sin(ph + 1), 1.2f + kRim * 0.6f); }, Ink());
    Inked(f, [&](float x, float y) { return std::min(shell(x, y), head(x, y)); }, [&](float x, float y) {
        // Checked before the shell gradient, so the dark head colour wins where head and shell
        // overlap.
        if (head(x, y) < 0 && y > 44 + bob) return Hex(0x1c2c6a);
        return Mix(Hex(0x8ab8ff), Hex(0x2a56d8), ((x - 24) * 0.5f + (y - 24)) / 30.f);
    });
    // The centre seam is a 2.4-pixel band. Testing shell + 1 keeps it just inside the shell's
    // edge.
    f.Fill([&](float x, float y) { return std::max(std::fabs(x - 34) - 1.2f, shell(x, y) + 1); }, Ink());
    f.Fill([&](float x, float y) { return Ellipse(x, y, 25, 30 + bob, 4.5f, 3); }, Hex(0xe0f0ff, 0.8f));
    f.Fill([&](float x, float y) { return Ellipse(x, y, 43, 30 + bob, 4.5f, 3); }, Hex(0xe0f0ff, 0.5f));
    Eye(f, 29.5f, 53 + bob, 3.4f, 3.4f, 1.8f);
    Eye(f, 38.5f, 53 + bob, 3.4f, 3.4f, 1.8f);
}

void Spiky(Canvas &f, int frame) {
    // Over frames 0–6 the star turns by 1/7 of one spike spacing per frame (2π/8 for eight
    // spikes), so frame 7 would match frame 0. The bounce is 0 at frame 0 and about 2.9 pixels at
    // frames 3 and 4.
    const float turn = frame * (2 * kPi / 8) / 7, bounce = std::fabs(std::sin(frame * kPi / 7)) * 3;
    const float cy = 41 - bounce;
    auto spikes = StarPoints(34, cy, 22, 13, 8, turn);
    // The inner circle fills the star's hollows around its centre.
    Inked(f, [&](float x, float y) { return std::min(Polygon(x, y, spikes), Circle(x, y, 34, cy, 15.5f)); },
          [&](float x, float y) { return Mix(Hex(0x9cf060), Hex(0x1f9a34), ((x - 22) * 0.5f + (y - cy + 14)) / 30.f); });
    f.Fill([&](float x, float y) { return Ellipse(x, y, 28, cy - 8, 4.5f, 2.8f); }, Hex(0xf0ffd0, 0.75f));
    Eye(f, 28, cy + 1, 4.3f, 5, 2.3f);
    Eye(f, 40, cy + 1, 4.3f, 5, 2.3f);
    AngryBrows(f, 34, cy - 5, 6, 2.2f);
    // A flat rounded box for a grim mouth.
    f.Fill([&](float x, float y) { return Box(x, y, 34, cy + 9, 4.5f, 1.2f, 1); }, Ink());
}

void Ghost(Canvas &f, float ph) {
    const float bob = std::sin(ph) * 2.5f;
    auto body = [&](float x, float y) {
        const float top = Circle(x, y, 34, 30 + bob, 18);
        // Across the 36-pixel width the phase runs 3π, a wave and a half. Adding ph slides the
        // ripple along from frame to frame.
        const float hem = 55 + bob + 3.5f * std::sin((x - 16) / 36 * 3 * kPi + ph);
        // The maximum of three distances intersects the limits: within 18 of the centre line,
        // below the head's centre row and above the hem. The minimum with the head circle then
        // joins the two.
        const float skirt = std::max(std::max(std::fabs(x - 34) - 18, 30 + bob - y), y - hem);
        return std::min(top, skirt);
    };
    Inked(f, body, [&](float x, float y) { return Mix(Hex(0xeed8ff), Hex(0x8a40e8), ((x - 20) * 0.4f + (y - 14)) / 44.f); });
    f.Fill([&](float x, float y) { return Ellipse(x, y, 27.5f, 29 + bob, 4.4f, 6.5f); }, Ink());
    f.Fill([&](float x, float y) { return Ellipse(x, y, 40.5f, 29 + bob, 4.4f, 6.5f); }, Ink());
    f.Fill([&](float x, float y) { return Circle(x, y, 26.5f, 26.5f + bob, 1.6f); }, Hex(0xffffff));
    f.Fill([&](float x, float y) { return Circle(x, y, 39.5f, 26.5f + bob, 1.6f); }, Hex(0xffffff));
    // The mouth's height swings by ±0.8 in step with the bob.
    f.Fill([&](float x, float y) { return Ellipse(x, y, 34, 41 + bob, 3, 3.6f + std::sin(ph) * 0.8f); }, Ink());
}

void WingedEye(Canvas &f, float ph) {
    // The body bob is opposite the flap: on the upstroke (flap > 0) the body drops.
    const float flap = std::sin(ph), bob = -flap * 2.5f;
    auto wing = [&](float side) {
        // The tip height swings by ±13 about row 26.
        const float tipY = 26 - flap * 13 + bob, midY = 38 + bob;
        // Points run root, tip, then a notched trailing edge. side = −1 mirrors each wing about x
        // = 34.
        return std::vector<Pt>{{34 + side * 10, midY - 6}, {34 + side * 31, tipY}, {34 + side * 27, midY + 2},
                               {34 + side * 21, midY - 1}, {34 + side * 16, midY + 5}};
    };
    auto wl = wing(-1), wr = wing(1);
    auto wings = [&](float x, float y) { return std::min(Polygon(x, y, wl), Polygon(x, y, wr)); };
    // The wings are inked and painted separately, before the body, so the eyeball covers their
    // roots.
    f.Fill([&](float x, float y) { return wings(x, y) - kRim; }, Ink());
    f.Shape(0, 0, 68, 68, wings, VGrad(Hex(0xffe070), Hex(0xd08a10), 14, 48));
    Inked(f, [&](float x, float y) { return Circle(x, y, 34, 38 + bob, 15); },
          [&](float, float y) { return Mix(Hex(0xffffff), Hex(0xd8d0e0), (y - 26 - bob) / 28); });
    f.Fill([&](float x, float y) { return Circle(x, y, 34, 40 + bob, 8.5f); }, Hex(0xffc81e));
    f.Fill([&](float x, float y) { return Circle(x, y, 34, 41 + bob, 4.5f); }, Ink());
    f.Fill([&](float x, float y) { return Circle(x, y, 31.5f, 37.5f + bob, 1.8f); }, Hex(0xffffff));
    // A heavy lid gives it a suspicious look.
    f.Fill([&](float x, float y) { return std::max(Circle(x, y, 34, 38 + bob, 15), y - (31 + bob)); }, Hex(0xd89a18));
    f.Fill([&](float x, float y) { return std::max(std::fabs(y - (31 + bob)) - 1.3f, Circle(x, y, 34, 38 + bob, 15)); }, Ink());
}

void Robot(Canvas &f, int frame, float ph) {
    const float step = std::sin(ph);
    for (int side = -1; side <= 1; side += 2) {
        // side·step is positive for only one foot at a time, so the feet lift alternately by up to
        // 4 pixels.
        const float lift = std::max(0.f, side * step) * 4;
        f.Fill([&](float x, float y) { return Box(x, y, 34 + side * 9, 57 - lift, 4, 4.5f, 1.5f) - kRim; }, Ink());
        f.Fill([&](float x, float y) { return Box(x, y, 34 + side * 9, 57 - lift, 4, 4.5f, 1.5f); }, Hex(0x6a7a90));
    }
    // The absolute value makes the body rise twice per cycle, whenever either foot is up.
    const float bob = std::fabs(step) * 1.5f;
    f.Fill([&](float x, float y) { return Segment(x, y, 34, 24 - bob, 34, 12 - bob, 1.2f + kRim); }, Ink());
    f.Fill([&](float x, float y) { return Segment(x, y, 34, 24 - bob, 34, 12 - bob, 1.2f); }, Hex(0x8aa0b8));
    // The antenna lamp is bright on frames 0–2 and dim on 3–6.
    const bool lit = frame < 3;
    f.Fill([&](float x, float y) { return Circle(x, y, 34, 10 - bob, 4 + kRim - 1); }, Ink());
    f.Fill([&](float x, float y) { return Circle(x, y, 34, 10 - bob, 3.6f); }, lit ? Hex(0xff4060) : Hex(0x802030));
    Inked(f, [&](float x, float y) { return Box(x, y, 34, 38 - bob, 16, 15, 5); },
          [&](float x, float y) { return Mix(Hex(0x9af8f0), Hex(0x14a8b8), ((x - 18) * 0.4f + (y - 22)) / 34); });
    f.Fill([&](float x, float y) { return Box(x, y, 34, 35 - bob, 11, 7.5f, 3); }, Hex(0x102030));
    for (int side = -1; side <= 1; side += 2)
        f.Fill([&](float x, float y) { return Box(x, y, 34 + side * 5, 35 - bob, 2.3f, 2.8f + (frame == 5 ? -2 : 0), 0.5f); },
               Hex(0x60fff0));
    f.Fill([&](float x, float y) { return Box(x, y, 34, 47 - bob, 6, 1.4f, 0.6f); }, Hex(0x0e6070));
}

void Flame(Canvas &f, float ph) {
    auto tongue = [&](float x, float y, float cx, float h, float w, float p) {
        // The height flickers by ±18%. Tongues whose p exceeds 1 flicker at twice the rate of the
        // main one.
        const float hh = h * (1 + 0.18f * std::sin(ph * (p > 1 ? 2 : 1) + p));
        // A teardrop: wide at its base, pointed at the top.
        const float t = std::clamp((61 - y) / hh, 0.f, 1.f);
        // The half-width starts at 0.4·w at the base. By t = 1/3 it has risen to about 0.82·w,
        // then it narrows to 0 at the tip. For w = 20 that is 8 pixels at the base and about 16 at
        // a third of the way up.
        const float half = w * std::sqrt(std::max(0.f, 1 - t)) * (0.4f + 0.6f * std::sin(std::min(1.f, t * 3) * kPi / 2));
        // The centre line sways more toward the tip because the offset scales with t. The vertical
        // limits keep the tongue between row 60 and its flickering tip.
        return std::max(std::fabs(x - cx - std::sin(ph + p + t * 3) * 2.5f * t) - half, std::max(y - 60, (61 - hh) - y));
    };
    auto outer = [&](float x, float y) {
        // A tall central tongue with two shorter ones at x = 22 and x = 46.
        return std::min(std::min(tongue(x, y, 34, 52, 20, 0), tongue(x, y, 22, 34, 11, 2)), tongue(x, y, 46, 38, 11, 4));
    };
    Inked(f, outer, VGrad(Hex(0xffb030), Hex(0xe8301a), 12, 60));
    // A bright core drawn without ink over the outer flame.
    f.Shape(0, 0, 68, 68, [&](float x, float y) { return tongue(x, y, 34, 34, 12, 1.5f); }, VGrad(Hex(0xfff4a0), Hex(0xffa020), 28, 60));
    // The pupils look inward and less steeply down than the default.
    Eye(f, 28, 44, 4.2f, 5.2f, 2.4f, 0.3f, 0.6f);
    Eye(f, 40, 44, 4.2f, 5.2f, 2.4f, -0.3f, 0.6f);
    AngryBrows(f, 34, 37.5f, 6.5f, 2.8f);
    // Only rows above 55.5 of the ring are kept, the upper arc, so the mouth frowns.
    f.Fill([&](float x, float y) { return std::max(std::fabs(Circle(x, y, 34, 58, 5)) - 1.3f, y - 55.5f); }, Ink());
}

}  // namespace

Canvas EnemySheet() {
    return Sheet(68, 68, 7, 7, [](Canvas &f, int frame) {
        // With seven columns, the kind is the sheet row and the step is the column. Frame 23 is
        // kind 3 (Ghost) at step 2, with ph = 4π/7.
        const int kind = frame / 7, step = frame % 7;
        const float ph = step * 2 * kPi / 7;  // the game cycles frames 0..6, so motion loops over 7
        switch (kind) {
        case 0: Slime(f, ph); break;
        case 1: Beetle(f, ph); break;
        // Spiky and Robot take the step index as well as or instead of the phase because they pick
        // features per frame.
        case 2: Spiky(f, step); break;
        case 3: Ghost(f, ph); break;
        case 4: WingedEye(f, ph); break;
        case 5: Robot(f, step, ph); break;
        default: Flame(f, ph);
        }
    });
}

namespace {

Canvas PlaySprites() {
    // Only frames 0, 14, 15 and 16 are drawn. Frame 14 begins the third row, so the items sit
    // there and every other frame stays blank.
    return Sheet(36, 36, 7, 7, [](Canvas &f, int frame) {
        switch (frame) {
        case 0: DrawHopper(View{f}); break;
        case 14: Coin(f); break;
        case 15: Stopwatch(f); break;
        case 16: PowerOrb(f); break;
        default: break;
        }
    });
}

}  // namespace

Canvas Sheet(int fw, int fh, int cols, int rows, const std::function<void(Canvas &, int)> &draw) {
    // The sheet is cols·fw by rows·fh, for example 7 × 68 = 476 pixels square for the enemies.
    Canvas sheet(fw * cols, fh * rows);
    for (int i = 0; i < cols * rows; ++i) {
        // Each frame gets a fresh canvas, so drawers use frame-local coordinates and cannot spill
        // into neighbouring frames.
        Canvas f(fw, fh);
        draw(f, i);
        // Frame i goes to column i % cols and row i / cols. Frame 23 of the enemy sheet lands at
        // (136, 204).
        sheet.Blit(f, (i % cols) * fw, (i / cols) * fh);
    }
    return sheet;
}

void AddGameImages(std::vector<Job> &jobs) {
    // The sheets are rendered only when a job's function runs, and each job returns the result of
    // Save.
    jobs.push_back({"513/gfx.png", [](const std::string &p) { return PlaySprites().Save(p); }});
    jobs.push_back({"513/nme.png", [](const std::string &p) { return EnemySheet().Save(p); }});
    // The towers' jobs are added after both sprite sheets.
    AddTowers(jobs);
}

}  // namespace art
