// The title menus through the real update: highlight moves and their lock,
// the ends of both lists, pointer clicks, choosing a difficulty, the back
// control, the layout of the main list, and quitting.
#include "tests/game/flow_fixture.h"

namespace {

using namespace flowtest;

// The main list with name entry and "Quit", on the default 800 x 600
// virtual screen: entries at x = 200 and y = 400, 440, ..., 560.
constexpr float kEntryX = 210;
float EntryY(int i) { return 400.0f + 40.0f * static_cast<float>(i); }
// The difficulty list: 48 apart, the last 48 above the bottom.
float ListY(int i) { return 600.0f - 144.0f + 48.0f * static_cast<float>(i); }

class Menus : public Flow {
protected:
    void SetUp() override {
        Flow::SetUp();
        StartAndLoad();
        Update();  // the start-up lock opens once nothing is held
    }
    static int MainSel() { return bb_uzar_UZAR_MenuPos[menuMainSel]; }
    static int ListSel() { return bb_uzar_UZAR_MenuPos[menuListSel]; }
    static int Page() { return bb_uzar_UZAR_MenuPos[menuPage]; }
};

TEST_F(Menus, AHeldKeyMovesTheHighlightOnceAndAgainAfterRelease) {
    struct Case {
        int page;
        int key;
        int from, to;
    };
    const Case cases[] = {{kPageMain, KEY_DOWN, 0, 1}, {kPageMain, KEY_UP, 3, 2}, {kPageList, KEY_DOWN, 0, 1},
                          {kPageList, KEY_UP, 2, 1}};
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.page) + " key " + std::to_string(c.key));
        bb_uzar_UZAR_MenuPos[menuPage] = c.page;
        int &sel = bb_uzar_UZAR_MenuPos[c.page == kPageMain ? menuMainSel : menuListSel];
        sel = c.from;
        Press(c.key);
        Updates(8);
        EXPECT_EQ(sel, c.to);
        Release(c.key);
        Update();
        EXPECT_EQ(sel, c.to);
        Press(c.key);
        Update();
        EXPECT_NE(sel, c.to);
        Release(c.key);
        Update();
    }
}

TEST_F(Menus, TheDifficultyListWrapsAndTheMainListStopsAtItsEnds) {
    struct Case {
        int page;
        int key;
        int from, to;
    };
    const Case cases[] = {{kPageMain, KEY_UP, 0, 0},  {kPageMain, KEY_DOWN, 4, 4}, {kPageList, KEY_UP, 0, 2},
                          {kPageList, KEY_DOWN, 2, 0}, {kPageList, KEY_DOWN, 0, 1}};
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.page) + " key " + std::to_string(c.key) + " from " + std::to_string(c.from));
        bb_uzar_UZAR_MenuPos[menuPage] = c.page;
        int &sel = bb_uzar_UZAR_MenuPos[c.page == kPageMain ? menuMainSel : menuListSel];
        sel = c.from;
        Tap(c.key);
        EXPECT_EQ(sel, c.to);
        EXPECT_EQ(Page(), c.page);
    }
}

TEST_F(Menus, AClickHighlightsAndASecondClickOpens) {
    ASSERT_EQ(MainSel(), 0);
    Click(kEntryX, EntryY(2));  // "Options"
    EXPECT_EQ(MainSel(), 2);
    EXPECT_EQ(bb_uzar_UZAR_OptCred, kOverlayNone);
    Click(kEntryX, EntryY(2));
    EXPECT_EQ(bb_uzar_UZAR_OptCred, kOverlayOptions);
    EXPECT_EQ(bb_uzar_UZAR_MenuPos[menuOverlayStart], 128);
}

TEST_F(Menus, EachMainEntryOpensItsScreen) {
    struct Case {
        int entry;
        int overlay;
        int page;
        int start;  // value handed to the overlay, -1 when none
    };
    const Case cases[] = {{0, kOverlayNone, kPageList, -1},
                          {1, kOverlayNameEntry, kPageMain, 0},
                          {2, kOverlayOptions, kPageMain, 128},
                          {3, kOverlayCredits, kPageMain, -1}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.entry);
        bb_uzar_UZAR_OptCred = kOverlayNone;
        bb_uzar_UZAR_MenuPos[menuPage] = kPageMain;
        bb_uzar_UZAR_MenuPos[menuMainSel] = c.entry;
        bb_uzar_UZAR_MenuPos[menuOverlayStart] = -5;
        Press(KEY_ENTER);
        Update();
        Release(KEY_ENTER);
        EXPECT_EQ(bb_uzar_UZAR_OptCred, c.overlay);
        EXPECT_EQ(Page(), c.page);
        EXPECT_EQ(bb_uzar_UZAR_MenuPos[menuOverlayStart], c.start < 0 ? -5 : c.start);
        // Held, fire does nothing more.
        bb_uzar_UZAR_OptCred = kOverlayNone;
        Press(KEY_ENTER);
        Update();
        Release(KEY_ENTER);
        Update();
        EXPECT_EQ(bb_uzar_UZAR_OptCred, kOverlayNone);
    }
}

TEST_F(Menus, ADifficultyStartsAGameAndGuessesTheControlMethod) {
    struct Case {
        std::string how;
        int entry;
        int method;
    };
    const Case cases[] = {{"enter", 2, kMethodKeyboard}, {"pointer", 0, kMethodPointer}, {"enter", 1, kMethodKeyboard}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.how + " " + std::to_string(c.entry));
        bb_uzar_UZAR_GameMode = kModeMenus;
        bb_uzar_UZAR_MenuPos[menuPage] = kPageList;
        bb_uzar_UZAR_MenuPos[menuListSel] = c.entry;
        bb_uzar_KeyPadMouse = kMethodJoystick;
        if (c.how == "enter") {
            Press(KEY_ENTER);
            Update();
            Release(KEY_ENTER);
        } else {
            Mouse(kEntryX, ListY(c.entry), true);
            Update();
            Mouse(kEntryX, ListY(c.entry), false);
        }
        EXPECT_EQ(bb_uzar_UZAR_GameMode, kModeStartGame);
        EXPECT_EQ(bb_uzar_UZAR_GameType, c.entry + 1);
        EXPECT_EQ(bb_uzar_KeyPadMouse, c.method);
        EXPECT_EQ(bb_uzar_UZAR_Levels, 3);
        EXPECT_EQ(bb_uzar_UZAR_MenuPos[menuListCount], 3);
        bb_uzar_UZAR_GameMode = kModeMenus;
        Update();
    }
}

TEST_F(Menus, BackLeavesTheDifficultyListAndDoesNothingOnTheMainList) {
    Tap(KEY_ENTER);
    ASSERT_EQ(Page(), kPageList);
    Tap(KEY_ESCAPE);
    EXPECT_EQ(Page(), kPageMain);
    Tap(KEY_ESCAPE);
    EXPECT_EQ(Page(), kPageMain);
    EXPECT_EQ(MainSel(), 0);
    EXPECT_EQ(bb_uzar_UZAR_OptCred, kOverlayNone);
    // The second button leaves too; the back icon in the corner as well.
    Tap(KEY_ENTER);
    Tap(KEY_X);
    EXPECT_EQ(Page(), kPageMain);
    Tap(KEY_ENTER);
    ASSERT_EQ(Page(), kPageList);
    Click(64, 64);
    EXPECT_EQ(Page(), kPageMain);
}

TEST_F(Menus, TheMainListLiesAboveTheBottomWithNameEntryAndQuit) {
    EXPECT_EQ(TextRows(), (std::set<int>{400, 440, 480, 520, 560}));
    // Without name entry the list is bigger and four rows of 48 start 192
    // above the bottom.
    bb_uzar_UZAR_AllowName = 0;
    Update();
    EXPECT_EQ(TextRows(), (std::set<int>{408, 456, 504, 552}));
    bb_uzar_HasQuit = 0;
    Update();
    EXPECT_EQ(TextRows(), (std::set<int>{456, 504, 552}));
    // The difficulty list: three rows, the last 48 above the bottom.
    bb_uzar_UZAR_MenuPos[menuPage] = kPageList;
    Update();
    EXPECT_EQ(TextRows(), (std::set<int>{456, 504, 552}));
}

TEST_F(Menus, TheBackgroundOpensForTheDifficultyListAndCloses) {
    // The split starts open and the main list closes it, 32 a frame.
    EXPECT_EQ(bb_uzar_UZAR_MenuPos[menuSlide], bb_uzar_jscrw - 32 - 2 * 32);
    Updates(30);
    EXPECT_EQ(bb_uzar_UZAR_MenuPos[menuSlide], 0);
    Tap(KEY_ENTER);
    Updates(30);
    EXPECT_EQ(bb_uzar_UZAR_MenuPos[menuSlide], bb_uzar_jscrw);
    Tap(KEY_ESCAPE);
    Updates(30);
    EXPECT_EQ(bb_uzar_UZAR_MenuPos[menuSlide], 0);
}

using MenusDeathTest = Menus;

TEST_F(MenusDeathTest, QuitEndsTheProgramAtOnceWithStatusZero) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    Tap(KEY_DOWN);
    Tap(KEY_DOWN);
    Tap(KEY_DOWN);
    Tap(KEY_DOWN);
    ASSERT_EQ(MainSel(), 4);
    Press(KEY_ENTER);
    EXPECT_EXIT(Update(), ::testing::ExitedWithCode(0), "");
}

}  // namespace
