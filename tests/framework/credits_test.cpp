// The credits screen driven through the real input device: how long each
// record stays, fast forward, the records shown and skipped, the heading
// list, closing, and the record store's limits.
#include <algorithm>
#include <string>

#include "tests/framework/options_fixture.h"

namespace {

using namespace plimtest;

// Fixture for the credits screen: each test starts from the default records plus one empty record
// appended after them, with the credits overlay open.
class Credits : public Screen {
protected:
    void SetUp() override {
        Screen::SetUp();
        bb_uzar_DefaultCredits();
        bb_uzar_AddCredit("", "", "", "", "");  // as the game does after the defaults
        bb_uzar_UZAR_OptCred = kOverlayCredits;
    }
    // One update of the credits screen; the overloaded Run repeats it a given number of times.
    void Run() { Step([] { bb_uzar_Credits(); }); }
    void Run(int updates) {
        for (int i = 0; i < updates; ++i) Run();
    }
    // Drawn glyph runs carry no spaces, so expected lines are compared with their spaces removed.
    static std::string NoSpaces(const String &s) {
        std::string out;
        for (char c : s.ToUtf8())
            if (c != ' ') out += c;
        return out;
    }
    // Glyph runs drawn at the given scale.
    static std::vector<TextLine> LinesAtScale(float scale) {
        std::vector<TextLine> found;
        for (const TextLine &line : Lines())
            if (std::fabs(line.first[styleScaleX] - scale) < 1e-4f) found.push_back(line);
        return found;
    }
    // The updates (counted from 1) at which the current record changed.
    std::vector<int> Changes(int updates) {
        std::vector<int> at;
        int last = bb_uzar_UZAR_CredTickB;
        for (int u = 1; u <= updates; ++u) {
            Run();
            if (bb_uzar_UZAR_CredTickB != last) at.push_back(u);
            last = bb_uzar_UZAR_CredTickB;
        }
        return at;
    }
};

// 14 records of 5 lines each make 70 lines. From the fixture's start the first change comes at
// update 271, then one every 360: 631, 991, 1351.
TEST_F(Credits, ARecordStays360UpdatesOr72WithADirectionHeld) {
    EXPECT_EQ(bb_uzar_UZAR_Creds, 14 * 5);
    std::vector<int> at = Changes(271 + 3 * 360);
    EXPECT_EQ(at, (std::vector<int>{271, 631, 991, 1351}));
    // The angle carries over from the previous key, so only the gaps between the three changes are
    // fixed at 72, not where the first change falls.
    for (int key : {KEY_RIGHT, KEY_UP, KEY_LEFT, KEY_DOWN}) {
        Press(key);
        at = Changes(3 * 72);
        Release(key);
        ASSERT_EQ(at.size(), 3u) << key;
        EXPECT_EQ(at[1] - at[0], 72);
        EXPECT_EQ(at[2] - at[1], 72);
        EXPECT_EQ(bb_uzar_UZAR_OptCred, kOverlayCredits) << "a direction does not close";
    }
}

TEST_F(Credits, TheMiddleShowsEveryRecordButTheEmptyLast) {
    // Holding a direction makes each record last 72 updates, so 2160 updates cover about 30
    // records and wrap past the end.
    Press(KEY_RIGHT);
    std::vector<int> shown;
    for (int u = 0; u < 72 * 30; ++u) {
        Run();
        // Records the start line of each distinct record in the order shown.
        if (shown.empty() || shown.back() != bb_uzar_UZAR_CredTickB) shown.push_back(bb_uzar_UZAR_CredTickB);
        // Halfway through a record: its five lines at full size, heading first.
        if (bb_uzar_UZAR_CredTickA == 90) {
            // Empty lines of a record draw nothing, so they are left out of the expected list.
            const std::vector<TextLine> lines = LinesAtScale(0.75f);
            std::vector<std::string> want;
            for (int i = 0; i < 5; ++i) {
                const std::string line = NoSpaces(bb_uzar_UZAR_Cred[bb_uzar_UZAR_CredTickB + i]);
                if (!line.empty()) want.push_back(line);
            }
            std::vector<std::string> got;
            for (const TextLine &line : lines) got.push_back(line.text);
            EXPECT_EQ(got, want) << "record " << bb_uzar_UZAR_CredTickB / 5;
        }
    }
    // After the record at 60 the cycle goes straight back to 0, skipping the empty record at 65.
    std::vector<int> cycle(shown.begin(), shown.begin() + 14);
    EXPECT_EQ(cycle, (std::vector<int>{0, 5, 10, 15, 20, 25, 30, 35, 40, 45, 50, 55, 60, 0}));
    EXPECT_EQ(std::count(shown.begin(), shown.end(), 65), 0);
}

TEST_F(Credits, EveryDefaultRecordStaysClearOfTheHeadingList) {
    // A wide screen, where the heading list reaches up beside the record.
    bb_uzar_jscrw = 800;
    bb_uzar_jscrh = 450;
    // 70 / 5 - 1 = 13 records are checked.
    const int records = bb_uzar_UZAR_Creds / 5 - 1;  // the empty one is never shown
    auto glyphs = [](float scale) {
        return Entries([scale](const float *e) {
            return e[entryKind] == DrawKindImage && e[entrySet] == kTestFont &&
                   std::fabs(e[styleScaleX] - scale) < 1e-4f;
        });
    };
    for (int r = 0; r < records; ++r) {
        SCOPED_TRACE(bb_uzar_UZAR_Cred[5 * r].ToUtf8());
        bb_uzar_UZAR_CredTickB = 5 * r;
        // The update adds 1, so the record is drawn at angle 90, full size.
        bb_uzar_UZAR_CredTickA = 89;
        Run();
        float listRight = 0;
        for (const float *e : glyphs(0.25f)) listRight = std::max(listRight, e[entryX]);
        const std::vector<const float *> record = glyphs(0.75f);
        ASSERT_FALSE(record.empty());
        // A glyph's ink reaches about 24 of its units left of its place.
        for (const float *e : record) {
            // The left edge of a glyph's ink lies 24 * 0.75 = 18 units left of its x. It must
            // still be right of the rightmost heading-list glyph.
            EXPECT_GT(e[entryX] - 24 * 0.75f, listRight);
            EXPECT_LT(e[entryX], 800);
        }
    }
}

// After the update the angles are -90 and 270, where the scale is 0, and 90, -30 and 210, where it
// is 0.75.
TEST_F(Credits, TheRecordIsInvisibleAtMinus90And270) {
    struct Case {
        int angleBefore;  // the update adds 1
        float scale;
    };
    for (Case c : {Case{-91, 0}, Case{269, 0}, Case{89, 0.75f}, Case{-31, 0.75f}, Case{209, 0.75f}}) {
        bb_uzar_UZAR_CredTickA = c.angleBefore;
        Run();
        // The record's first line; at scale 0 all five collapse onto one spot.
        const float *heading = nullptr;
        for (const TextLine &line : Lines())
            if (line.text.rfind("Plimwick", 0) == 0 && line.first[styleScaleX] != 0.25f) heading = line.first;
        ASSERT_NE(heading, nullptr) << c.angleBefore;
        EXPECT_FLOAT_EQ(heading[styleScaleX], c.scale) << c.angleBefore;
    }
}

TEST_F(Credits, TheHeadingListFadesDownTheLeftEdge) {
    bb_uzar_UZAR_CredTickB = 50;  // record 10
    Run();
    const std::vector<TextLine> lines = LinesAtScale(0.25f);
    const int records = bb_uzar_UZAR_Creds / 5;
    std::vector<std::string> want;
    std::vector<int> rows;
    for (int k = 0; k < 17; ++k) {
        const std::string heading = NoSpaces(bb_uzar_UZAR_Cred[(10 + k) % records * 5]);
        if (heading.empty()) continue;  // the empty record: a blank line
        want.push_back(heading);
        rows.push_back(k);
    }
    ASSERT_EQ(lines.size(), want.size());
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const int k = rows[i];
        EXPECT_EQ(lines[i].text, want[i]);
        // The alpha falls by 0.05 a row: k = 0 gives 0.8 and k = 16 gives 0, though that row is
        // still drawn.
        EXPECT_FLOAT_EQ(lines[i].first[styleAlpha], std::clamp((16 - k) * 0.05f, 0.0f, 1.0f)) << k;
        // Rows start at 408 and step 12 down the screen.
        EXPECT_NEAR(lines[i].y, 600 - 192 + 12 * k, 6) << k;
        EXPECT_LT(lines[i].x, 24);
    }
    EXPECT_EQ(rows.size(), 16u) << "17 rows, one of them the empty record";
}

TEST_F(Credits, TheCornerShowsGamesPlayedAndTheWindowSize) {
    bb_uzar_UZAR_Set[setGamesPlayed] = 12;
    bb_uzar_RealW = 1024;
    bb_uzar_RealH = 768;
    Run();
    // Shows matches text with spaces removed, so "Plays : 12" is looked for as "Plays:12".
    EXPECT_TRUE(Shows("Plays:12"));
    EXPECT_TRUE(Shows("1024:768"));
    EXPECT_TRUE(Shows("AGameby"));
    EXPECT_TRUE(Shows("Createdusing"));
}

TEST_F(Credits, ClosesOnTheFirstButtonOrTouchAfterARelease) {
    struct Case {
        const char *what;
        int key;  // 0: the pointer
    };
    for (Case c : {Case{"touch", 0}, Case{"action 1", KEY_Z}, Case{"action 2", KEY_X}, Case{"action 3", KEY_C},
                   Case{"escape", KEY_ESCAPE}}) {
        SCOPED_TRACE(c.what);
        bb_uzar_UZAR_OptCred = kOverlayCredits;
        // Input stays locked while the button is held, so holding it through three updates must
        // leave the screen open.
        bb_uzar_LockKeys();  // as the menu leaves things when it opens the screen
        const int angle = bb_uzar_UZAR_CredTickA;
        auto hold = [&](bool down) {
            if (c.key == 0)
                Pointer(400, 300, down);
            else if (down)
                Press(c.key);
            else
                Release(c.key);
        };
        hold(true);
        Run(3);
        EXPECT_EQ(bb_uzar_UZAR_OptCred, kOverlayCredits);
        hold(false);
        Run();
        // The seed is sampled so StepsSince can confirm that the close happened on the single
        // update after the second press.
        const int seed = bb_random_Seed;
        hold(true);
        Run();
        hold(false);
        EXPECT_EQ(bb_uzar_UZAR_OptCred, kOverlayNone);
        EXPECT_EQ(StepsSince(seed), 1);
        EXPECT_EQ(bb_uzar_kdis[0], 1);
        EXPECT_EQ(bb_uzar_mdis[0], 1);
        // Five updates ran in this case (3 + 1 + 1), and each one moved the angle by 1, the
        // closing update included.
        EXPECT_EQ(bb_uzar_UZAR_CredTickA, angle + 5) << "the animation keeps its place";
        EXPECT_GT(bb_uzar_Sprtup, 100) << "the closing update still draws";
    }
}

TEST_F(Credits, WithoutRecordsNothingIsListed) {
    // With the count at 0 and every line cleared, the current record is reset to 0. Neither text
    // list draws, but the corner still shows.
    bb_uzar_UZAR_Creds = 0;
    for (int i = 0; i < bb_uzar_UZAR_Cred.Length(); ++i) bb_uzar_UZAR_Cred[i] = String();
    bb_uzar_UZAR_CredTickB = 35;
    Run(400);
    EXPECT_EQ(bb_uzar_UZAR_CredTickB, 0);
    EXPECT_TRUE(LinesAtScale(0.25f).empty());
    EXPECT_TRUE(LinesAtScale(0.75f).empty());
    EXPECT_TRUE(Shows("Plays:0"));
}

TEST_F(Credits, RecordsPastTheStoreAreIgnored) {
    bb_uzar_UZAR_Creds = 0;
    for (int r = 0; r < 210; ++r)
        bb_uzar_AddCredit(String("Heading ") + String(r), "one", "two", "three", String(r));
    EXPECT_EQ(bb_uzar_UZAR_Creds, 204 * 5);
    EXPECT_EQ(bb_uzar_UZAR_Cred[1019].ToUtf8(), "203");
    EXPECT_EQ(bb_uzar_UZAR_Cred[1020].ToUtf8(), "");
    bb_uzar_UZAR_CredTickB = 1010;
    bb_uzar_UZAR_CredTickA = 270;
    Run();
    EXPECT_EQ(bb_uzar_UZAR_CredTickB, 0) << "the last record is skipped";
    const std::vector<TextLine> list = LinesAtScale(0.25f);
    ASSERT_EQ(list.size(), 17u);
    EXPECT_EQ(list[0].text, "Heading0");
    EXPECT_EQ(list[16].text, "Heading16");
    // Where the player's name stood before, another record's line is left alone.
    for (int r = 0; r < 204; ++r) EXPECT_EQ(bb_uzar_UZAR_Cred[5 * r + 2].ToUtf8(), "two") << r;
}

TEST_F(Credits, ThePlayerRecordFollowsTheName) {
    int line = -1;
    for (int i = 0; i < bb_uzar_UZAR_Creds; i += 5)
        if (bb_uzar_UZAR_Cred[i] == String("Player")) line = i + 2;
    ASSERT_GE(line, 0);
    // Name characters are stored as their code minus 32, the glyph numbering also used by the font
    // frames.
    const int name[] = {'P' - 32, 'L' - 32, 'I' - 32, 'M' - 32};
    for (int i = 0; i < 4; ++i) bb_uzar_UZAR_Username[i] = name[i];
    Run();
    EXPECT_EQ(bb_uzar_UZAR_Cred[line], bb_uzar_MyName());
}

// On a screen of odd size the record's lines and its glow stand on
// whole-number halves of it; the emblems are drawn at their own size.
TEST_F(Credits, TheRecordStandsOnWholeHalvesAndTheEmblemsAtFullSize) {
    bb_uzar_jscrw = 801;
    bb_uzar_jscrh = 451;
    // Frame counts are set by hand so that frames 9 and 10 of set 90 and frames 0 to 3 of set 91
    // stay in range and are not wrapped.
    bb_uzar_UZAR_ImgD[90] = 16;  // the icons' and the glow's frame counts, as loaded
    bb_uzar_UZAR_ImgD[91] = 4;
    bb_uzar_UZAR_CredTickB = 5;  // "Language"
    bb_uzar_UZAR_CredTickA = 89;  // full size
    Run();
    const char *const lines[5] = {"Language", "Written in", "C++20", "built with CMake and Ninja",
                                  "tested with GoogleTest"};
    const std::vector<TextLine> shown = LinesAtScale(0.75f);
    for (int line = 0; line < 5; ++line) {
        SCOPED_TRACE(lines[line]);
        const TextLine want = CentredAt(400, 225 + (line - 2) * 32.0f, lines[line], 0.75f);
        bool found = false;
        for (const TextLine &got : shown) {
            if (NoSpaces(String(got.text.c_str())) != NoSpaces(String(lines[line]))) continue;
            found = true;
            EXPECT_FLOAT_EQ(got.x, want.x);
            EXPECT_FLOAT_EQ(got.y, want.y);
        }
        EXPECT_TRUE(found);
    }
    for (int frame = 0; frame < 4; ++frame) {
        // Each of the four glow frames is drawn exactly once, all at the same centre.
        const std::vector<const float *> glow = Images(91, frame);
        ASSERT_EQ(glow.size(), 1u) << "glow frame " << frame;
        EXPECT_FLOAT_EQ(glow[0][entryX], 400);
        EXPECT_FLOAT_EQ(glow[0][entryY], 225);
    }
    const struct {
        int frame;
        float x, y;
    } emblems[] = {{10, 96, 128}, {9, 801 - 96, 451 - 80}};
    for (const auto &e : emblems) {
        const std::vector<const float *> found = Images(90, e.frame);
        ASSERT_EQ(found.size(), 1u) << "emblem " << e.frame;
        EXPECT_FLOAT_EQ(found[0][entryX], e.x);
        EXPECT_FLOAT_EQ(found[0][entryY], e.y);
        EXPECT_FLOAT_EQ(found[0][styleScaleX], 1);
        EXPECT_FLOAT_EQ(found[0][styleScaleY], 1);
    }
}

}  // namespace
