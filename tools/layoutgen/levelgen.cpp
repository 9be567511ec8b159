// Writes the game's layouts.cpp: the two hand-made tower layouts followed by
// 298 generated ones. The generator is seeded and leaves no choice to the
// compiler (no unsequenced draws), so every build writes the same file; the
// build runs it and compiles its output into the game.
//
//   plim-levelgen OUT.cpp
//
// Each generated layout is a union of a few drawing styles (a lattice of
// corridors, rooms, concentric rings, diagonal "argyle" paths, a holed blob),
// mirrored left to right for most layouts, then cut back to its loops: dead
// ends are removed and only the largest connected group of tiles is kept.
// Candidates that break a rule, repeat an earlier layout or miss their share
// of the quotas below are thrown away and the next one is drawn.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "tools/layoutgen/grid.h"

using namespace levelgen;

namespace {

// The two layouts every copy of the game starts its list with.
const char *const kFixed[2] = {
#include "tools/layoutgen/fixed_layouts.inc"
};

constexpr int kLayouts = 300;
// How many layouts mirror left to right, and how many leave the middle of
// row 14 empty (which makes the start search widen before it finds a tile).
constexpr int kMirrored = 276;
constexpr int kEmptyMiddle = 247;

class Rng {
public:
    explicit Rng(std::uint64_t seed) : s_(seed) {}
    std::uint64_t Next() {
        std::uint64_t z = (s_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    int Int(int lo, int hi) { return lo + static_cast<int>(Next() % static_cast<std::uint64_t>(hi - lo + 1)); }
    double Real() { return static_cast<double>(Next() >> 11) * 0x1p-53; }
    bool Chance(double p) { return Real() < p; }

private:
    std::uint64_t s_;
};

void HLine(Grid &g, int x0, int x1, int y) {
    if (x0 > x1) std::swap(x0, x1);
    for (int x = x0; x <= x1; ++x) g.Set(x, y);
}

void VLine(Grid &g, int x, int y0, int y1) {
    if (y0 > y1) std::swap(y0, y1);
    for (int y = y0; y <= y1; ++y) g.Set(x, y);
}

void Frame(Grid &g, int x0, int y0, int x1, int y1) {
    HLine(g, x0, x1, y0);
    HLine(g, x0, x1, y1);
    VLine(g, x0, y0, y1);
    VLine(g, x1, y0, y1);
}

void Fill(Grid &g, int x0, int y0, int x1, int y1) {
    for (int y = y0; y <= y1; ++y) HLine(g, x0, x1, y);
}

// A path from (x0, y0) to (x1, y1) that only ever steps to a side
// neighbour, so a slanted line becomes a staircase the hopper can walk.
void Path(Grid &g, int x0, int y0, int x1, int y1) {
    int x = x0, y = y0;
    const int dx = std::abs(x1 - x0), dy = std::abs(y1 - y0);
    const int sx = x1 > x0 ? 1 : -1, sy = y1 > y0 ? 1 : -1;
    g.Set(x, y);
    while (x != x1 || y != y1) {
        // Step along the axis that lags furthest behind the straight line.
        const long ex = static_cast<long>(std::abs(x - x0) + 1) * dy;
        const long ey = static_cast<long>(std::abs(y - y0) + 1) * dx;
        if (y == y1 || (x != x1 && ex <= ey))
            x += sx;
        else
            y += sy;
        g.Set(x, y);
    }
}

// A closed outline through the given corner points.
void Outline(Grid &g, const std::vector<std::pair<int, int>> &pts) {
    for (std::size_t i = 0; i < pts.size(); ++i) {
        auto [x0, y0] = pts[i];
        auto [x1, y1] = pts[(i + 1) % pts.size()];
        Path(g, x0, y0, x1, y1);
    }
}

// Ring shapes around a centre: 0 box, 1 diamond, 2 octagon, 3 ellipse.
void Ring(Grid &g, int shape, double cx, double cy, double rx, double ry) {
    std::vector<std::pair<int, int>> pts;
    auto at = [&](double ax, double ay) { pts.push_back({static_cast<int>(std::lround(cx + ax)), static_cast<int>(std::lround(cy + ay))}); };
    switch (shape) {
    case 0: at(-rx, -ry), at(rx, -ry), at(rx, ry), at(-rx, ry); break;
    case 1: at(0, -ry), at(rx, 0), at(0, ry), at(-rx, 0); break;
    case 2: {
        const double kx = rx * 0.45, ky = ry * 0.45;
        at(-kx, -ry), at(kx, -ry), at(rx, -ky), at(rx, ky), at(kx, ry), at(-kx, ry), at(-rx, ky), at(-rx, -ky);
        break;
    }
    default:
        for (int i = 0; i < 28; ++i) {
            const double a = i * 2 * M_PI / 28;
            at(std::cos(a) * rx, std::sin(a) * ry);
        }
    }
    Outline(g, pts);
}

// Positions from lo to hi with random gaps: the lines of a lattice.
std::vector<int> Lines(Rng &r, int lo, int hi, int gapMin, int gapMax, double doubleChance) {
    std::vector<int> v;
    for (int p = lo + r.Int(0, 2); p <= hi; p += r.Chance(doubleChance) ? 1 : r.Int(gapMin, gapMax)) v.push_back(p);
    return v;
}

// Corridors along an irregular lattice, each stretch kept by chance.
void Lattice(Grid &g, Rng &r) {
    const int top = r.Int(0, 4), bottom = r.Int(22, 27);
    auto xs = Lines(r, r.Int(0, 3), 37, 3, 7, 0.12);
    auto ys = Lines(r, top, bottom, 2, 6, 0.08);
    const double ph = 0.45 + 0.4 * r.Real(), pv = 0.45 + 0.4 * r.Real();
    for (std::size_t j = 0; j < ys.size(); ++j)
        for (std::size_t i = 0; i + 1 < xs.size(); ++i)
            if (r.Chance(ph)) HLine(g, xs[i], xs[i + 1], ys[j]);
    for (std::size_t i = 0; i < xs.size(); ++i)
        for (std::size_t j = 0; j + 1 < ys.size(); ++j)
            if (r.Chance(pv)) VLine(g, xs[i], ys[j], ys[j + 1]);
}

// Boxes of many sizes, some with a second wall or filled, and passages.
void Rooms(Grid &g, Rng &r) {
    const int n = r.Int(4, 8);
    for (int i = 0; i < n; ++i) {
        const int w = r.Int(4, 15), h = r.Int(3, 10);
        const int x = r.Int(0, kCols - 1 - w), y = r.Int(0, kRows - 1 - h);
        const int kind = r.Int(0, 9);
        if (kind < 6) {
            Frame(g, x, y, x + w, y + h);
        } else if (kind < 9) {
            Frame(g, x, y, x + w, y + h);
            if (w > 4 && h > 4) Frame(g, x + 1, y + 1, x + w - 1, y + h - 1);
        } else {
            Fill(g, x, y, x + std::min(w, 4), y + std::min(h, 3));
        }
    }
    // Each draw is its own statement: the order in which a compiler evaluates
    // function arguments is unspecified, and the layouts must not depend on
    // it. This is the order the committed layouts were first drawn in (the
    // last argument first).
    for (int i = r.Int(2, 5); i > 0; --i) {
        if (r.Chance(0.5)) {
            const int y = r.Int(0, 27), x1 = r.Int(19, 37), x0 = r.Int(0, 18);
            HLine(g, x0, x1, y);
        } else {
            const int y1 = r.Int(14, 27), y0 = r.Int(0, 12), x = r.Int(0, 37);
            VLine(g, x, y0, y1);
        }
    }
}

// Concentric rings joined by spokes.
void Rings(Grid &g, Rng &r) {
    const double cx = 18.5 + r.Int(-6, 6), cy = r.Int(10, 17);
    const int rings = r.Int(2, 4);
    const double step = r.Int(3, 5);
    const double aspect = 1.0 + 0.5 * r.Real();
    double rad = r.Int(2, 4);
    std::vector<double> radii;
    for (int i = 0; i < rings; ++i, rad += step) {
        Ring(g, r.Int(0, 3), cx, cy, rad * aspect, rad);
        radii.push_back(rad);
    }
    for (int i = 0; i + 1 < rings; ++i) {
        const int spokes = r.Int(1, 4);
        for (int s = 0; s < spokes; ++s) {
            const double a = r.Int(0, 7) * M_PI / 4;
            const double ux = std::cos(a) * aspect, uy = std::sin(a);
            Path(g, static_cast<int>(std::lround(cx + ux * radii[i])), static_cast<int>(std::lround(cy + uy * radii[i])),
                 static_cast<int>(std::lround(cx + ux * radii[i + 1])), static_cast<int>(std::lround(cy + uy * radii[i + 1])));
        }
    }
}

// Criss-crossing diagonal staircases inside a frame.
void Argyle(Grid &g, Rng &r) {
    const int x0 = r.Int(0, 8), x1 = r.Int(29, 37), y0 = r.Int(0, 5), y1 = r.Int(21, 27);
    const int p = r.Int(5, 9), q = r.Int(5, 9), o1 = r.Int(0, 8), o2 = r.Int(0, 8);
    const bool both = r.Chance(0.7);
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x)
            if ((x + y + o1) % p < 2 || (both && (x - y + 100 + o2) % q < 2)) g.Set(x, y);
    Frame(g, x0, y0, x1, y1);
}

// A random blob: its rim plus a grid of paths through its inside.
void Blob(Grid &g, Rng &r) {
    const int cw = r.Int(3, 5), ch = r.Int(3, 4);
    const int nx = kCols / cw + 1, ny = kRows / ch + 1;
    std::vector<std::vector<int>> m(ny, std::vector<int>(nx));
    for (auto &row : m)
        for (auto &c : row) c = r.Chance(0.55);
    // One smoothing pass turns noise into rounded islands.
    auto mm = m;
    for (int y = 0; y < ny; ++y)
        for (int x = 0; x < nx; ++x) {
            int n = 0;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx) {
                    const int xx = x + dx, yy = y + dy;
                    n += xx >= 0 && yy >= 0 && xx < nx && yy < ny && m[yy][xx];
                }
            mm[y][x] = n >= 5;
        }
    auto in = [&](int x, int y) { return x >= 0 && y >= 0 && x < kCols && y < kRows && mm[y / ch][x / cw]; };
    const int sx = r.Int(3, 6), sy = r.Int(3, 5), ax = r.Int(0, sx - 1), ay = r.Int(0, sy - 1);
    for (int y = 0; y < kRows; ++y)
        for (int x = 0; x < kCols; ++x) {
            if (!in(x, y)) continue;
            bool rim = false;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx) rim = rim || !in(x + dx, y + dy);
            if (rim || x % sx == ax || y % sy == ay) g.Set(x, y);
        }
}

void MirrorLeftHalf(Grid &g) {
    for (int y = 0; y < kRows; ++y)
        for (int x = 0; x < kCols / 2; ++x) g.cell[y][kCols - 1 - x] = g.cell[y][x];
}

bool MiddleOfRow14(const Grid &g) {
    for (int x = 17; x <= 21; ++x)
        if (g.At(x, 14)) return true;
    return false;
}

Grid Candidate(Rng &r, bool mirrored, bool emptyMiddle) {
    using Style = void (*)(Grid &, Rng &);
    const Style styles[] = {Lattice, Lattice, Rooms, Rings, Argyle, Blob};
    Grid g;
    const int layers = r.Chance(0.6) ? 1 : 2;
    for (int i = 0; i < layers; ++i) styles[r.Int(0, 5)](g, r);
    if (mirrored) MirrorLeftHalf(g);
    // Clearing a mirrored layout's middle keeps it mirrored: 16..21 is its own mirror image.
    if (emptyMiddle)
        for (int x = mirrored ? 16 : 17; x <= 21; ++x) g.Set(x, 14, false);
    KeepLoops(g);
    return g;
}

void Write(const std::vector<Grid> &layouts, std::FILE *out) {
    std::fprintf(out,
                 "// The 300 tower layouts: 28 rows of 38 cells each, '1' a tile and '0' open\n"
                 "// space. Written at build time by tools/layoutgen (plim-levelgen); layouts 0\n"
                 "// and 1 are hand-made, the others come from its seeded generator.\n"
                 "#include \"game/layouts.h\"\n\n"
                 "namespace {\n\n"
                 "const char *const kLayouts[bb_levs_Count] = {\n");
    for (std::size_t i = 0; i < layouts.size(); ++i) {
        std::fprintf(out, "    // %zu\n", i);
        const std::string text = layouts[i].Text();
        for (int y = 0; y < kRows; ++y)
            std::fprintf(out, "    \"%s\"%s\n", text.substr(y * kCols, kCols).c_str(), y == kRows - 1 ? "," : "");
    }
    std::fprintf(out,
                 "};\n\n"
                 "}  // namespace\n\n"
                 "String bb_levs_GetLevDat(int n) {\n"
                 "    // The remainder keeps the sign of n; a negative one counts back from the end.\n"
                 "    int i = n %% bb_levs_Count;\n"
                 "    if (i < 0) i += bb_levs_Count;\n"
                 "    return String(kLayouts[i]);\n"
                 "}\n");
}

}  // namespace

int main(int argc, char **argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: plim-levelgen OUT.cpp\n");
        return 2;
    }
    std::vector<Grid> layouts;
    std::set<std::string> seen;
    for (const char *fixed : kFixed) {
        layouts.push_back(Grid::FromText(fixed));
        seen.insert(fixed);
    }
    int mirrored = 0, emptyMiddle = 0;
    for (const Grid &g : layouts) {
        mirrored += g.MirrorsLeftRight();
        emptyMiddle += !MiddleOfRow14(g);
    }
    Rng r(0x506C696D7769636Bull);
    long tries = 0;
    while (layouts.size() < kLayouts) {
        // Spread the quotas evenly over what is still to be made.
        const int left = kLayouts - static_cast<int>(layouts.size());
        const bool wantMirror = r.Int(1, left) <= kMirrored - mirrored;
        const bool wantEmpty = r.Int(1, left) <= kEmptyMiddle - emptyMiddle;
        for (;;) {
            ++tries;
            Grid g = Candidate(r, wantMirror, wantEmpty);
            if (!RuleBreak(g).empty() || g.MirrorsTopBottom() || g.MirrorsLeftRight() != wantMirror ||
                MiddleOfRow14(g) == wantEmpty)
                continue;
            // Crowded towers are kept less often, for about 300 tiles on average.
            if (g.Count() > 340 && r.Chance(0.6)) continue;
            if (!seen.insert(g.Text()).second) continue;
            mirrored += wantMirror;
            emptyMiddle += wantEmpty;
            layouts.push_back(g);
            break;
        }
    }
    long tiles = 0;
    for (const Grid &g : layouts) {
        if (std::string why = RuleBreak(g); !why.empty()) {
            std::fprintf(stderr, "a layout %s\n", why.c_str());
            return 1;
        }
        tiles += g.Count();
    }
    std::FILE *out = std::fopen(argv[1], "w");
    if (!out) {
        std::perror(argv[1]);
        return 1;
    }
    Write(layouts, out);
    std::fclose(out);
    std::printf("%d layouts, %d mirrored, %d with an empty middle, %.1f tiles on average, %ld candidates\n", kLayouts,
                mirrored, emptyMiddle, static_cast<double>(tiles) / kLayouts, tries);
    return 0;
}
