// The game's flow through its real update: the staged loader, the step from
// the difficulty list into a game, overlays freezing what runs beneath them,
// the pause control, and the end-of-game banner leading back to the menus.
#include "tests/game/flow_fixture.h"

namespace {

using namespace flowtest;

// A data folder holding every asset file name with contents that no loader
// accepts: empty files, text, and a PNG and WAV cut short after the header.
void FillWithJunk(const fs::path &dir) {
    const char *files[] = {"common/bandwidth.png", "common/UZARLogo.png",  "common/part-shapefull.png",
                           "common/parts_shape.png", "common/parts_smoke.png", "common/parts_cluster.png",
                           "common/parts_stars.png", "common/Buttons.png",   "common/icons.png",
                           "common/circle.png",      "common/options.png",   "common/scoreboard.png",
                           "513/logo.png",           "513/menu.png",         "513/gfx.png",
                           "513/tower1.png",         "513/nme.png",          "common/096.wav",
                           "common/098.wav",         "common/099.wav"};
    int k = 0;
    for (const char *name : files) {
        fs::create_directories((dir / name).parent_path());
        std::ofstream out(dir / name, std::ios::binary);
        if (k % 3 == 1) out << "not an asset at all";
        if (k % 3 == 2) out << (std::string(name).ends_with(".png") ? std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16)
                                                                    : std::string("RIFF\x24\0\0\0WAVEfmt ", 16));
        ++k;
    }
    fs::create_directories(dir / "513/sfx");
    for (int n = 1; n <= 9; ++n) std::ofstream(dir / ("513/sfx/00" + std::to_string(n) + ".wav")) << "RIFF";
}

TEST_F(Flow, TheLoaderTakes61UpdatesWhateverTheDataFolderHolds) {
    plimtest::ScratchDir empty("plim_flow_empty"), junk("plim_flow_junk");
    FillWithJunk(junk.path());
    struct Case {
        std::string name, dir;
        bool soundsLoad;
    };
    const Case cases[] = {{"generated", RealData(), true}, {"empty", empty.str(), false}, {"junk", junk.str(), false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        game_.dataDir = c.dir;
        app_->p_OnCreate();
        for (int update = 1; update <= 60; ++update) {
            Update();
            ASSERT_EQ(bb_uzar_UZAR_Loader, update + 1);
            // The title art is held back until the loader is done.
            ASSERT_EQ(bb_uzar_UZAR_MenuPos[menuIntro], kIntroRestart);
        }
        Update();
        EXPECT_EQ(bb_uzar_UZAR_Loader, 0);
        // The 61st update already ran the title screen once.
        EXPECT_EQ(bb_uzar_UZAR_MenuPos[menuIntro], kIntroRestart + 4);
        EXPECT_EQ(bb_uzar_UZAR_GameMode, kModeMenus);
        EXPECT_EQ(bb_uzar_UZAR_Font, 99);
        for (int slot : {1, 5, 9, 96, 98, 99}) EXPECT_EQ(bb_uzar_UZAR_SFX[slot] != nullptr, c.soundsLoad) << slot;
        // Nothing loads twice, and nothing is loaded after the loader.
        const auto asked = game_.asked.size();
        Updates(5);
        EXPECT_EQ(game_.asked.size(), asked);
    }
}

TEST_F(Flow, TheLoaderAsksForEveryAssetOnceInItsOrder) {
    app_->p_OnCreate();
    Updates(61);
    // Sound slots filled more than once are asked for each time.
    const std::vector<std::string> want = {
        "common/bandwidth.png", "common/096.wav", "common/UZARLogo.png", "common/096.wav",
        "common/UZARLogo.png",  "common/098.wav", "common/part-shapefull.png", "common/099.wav",
        "common/parts_shape.png", "common/099.wav", "common/parts_smoke.png", "common/099.wav",
        "common/parts_cluster.png", "common/099.wav", "common/parts_stars.png", "common/Buttons.png",
        "common/icons.png", "common/circle.png", "513/logo.png", "513/menu.png", "common/options.png",
        "common/scoreboard.png", "513/gfx.png", "513/tower1.png", "513/nme.png", "513/sfx/001.wav",
        "513/sfx/002.wav", "513/sfx/003.wav", "513/sfx/004.wav", "513/sfx/005.wav", "513/sfx/006.wav",
        "513/sfx/007.wav", "513/sfx/008.wav", "513/sfx/009.wav"};
    // Without a renderer no image reaches the file system; the sounds do.
    std::vector<std::string> sounds;
    for (const std::string &path : want)
        if (path.ends_with(".wav")) sounds.push_back(path);
    std::vector<std::string> asked;
    for (const std::string &path : game_.asked)
        if (path.ends_with(".wav")) asked.push_back(path);
    EXPECT_EQ(asked, sounds);
}

TEST_F(Flow, TheStartUpJinglePlaysAtTheFifthLoaderUpdate) {
    app_->p_OnCreate();
    Updates(4);
    EXPECT_FALSE(Playing(96));
    Update();
    EXPECT_TRUE(Playing(96));
}

TEST_F(Flow, ChoosingADifficultyShowsOneMoreMenuFrameBeforeTheGameStarts) {
    StartAndLoad();
    Tap(KEY_ENTER);  // "Start Game"
    ASSERT_EQ(bb_uzar_UZAR_MenuPos[menuPage], kPageList);
    Tap(KEY_DOWN);  // from "Normal" to "Hard"
    ASSERT_EQ(bb_uzar_UZAR_MenuPos[menuListSel], 2);

    Press(KEY_ENTER);
    Update();
    // Chosen in this update: the mode is set, the menus were drawn, and the
    // game has not been set up yet.
    EXPECT_EQ(bb_uzar_UZAR_GameMode, kModeStartGame);
    EXPECT_EQ(bb_uzar_UZAR_GameType, 3);
    EXPECT_GT(ShownOfSet(68), 0);
    EXPECT_EQ(bb_uzar_plr[plrLives], 0);

    Update();
    EXPECT_EQ(bb_uzar_UZAR_GameMode, kModePlaying);
    EXPECT_EQ(bb_uzar_plr[plrLives], 3);
    EXPECT_EQ(bb_uzar_plr[plrScore], 0);
    EXPECT_EQ(bb_uzar_UZAR_EndofGame, 0);
    // Away from the title screen its intro waits to start again.
    Update();
    EXPECT_EQ(bb_uzar_UZAR_MenuPos[menuIntro], kIntroRestart);
    Release(KEY_ENTER);
}

// Puts the game in play with the banner of an ended game running.
void EndedGame(int count) {
    bb_uzar_UZAR_GameMode = kModePlaying;
    bb_uzar_UZAR_EndofGame = count;
}

TEST_F(Flow, AnOpenOverlayFreezesPlayAndTheBanner) {
    StartAndLoad();
    for (int overlay : {kOverlayOptions, kOverlayCredits, kOverlayNameEntry}) {
        SCOPED_TRACE(overlay);
        EndedGame(50);
        bb_uzar_plr[plrTime] = 1000;
        bb_uzar_UZAR_OptCred = overlay;
        const std::vector<float> before(bb_uzar_plr.begin(), bb_uzar_plr.end());
        Updates(10);
        EXPECT_EQ(bb_uzar_UZAR_EndofGame, 50);
        EXPECT_EQ(bb_uzar_UZAR_GameMode, kModePlaying);
        EXPECT_EQ(std::vector<float>(bb_uzar_plr.begin(), bb_uzar_plr.end()), before);
        EXPECT_EQ(bb_uzar_UZAR_MenuPos[menuIntro], kIntroRestart);

        // Closed, the banner moves on at the next update.
        bb_uzar_UZAR_OptCred = kOverlayNone;
        Update();
        EXPECT_EQ(bb_uzar_UZAR_EndofGame, 51);
    }
}

TEST_F(Flow, AnUnknownModeRunsNothingButTheBannerAndThenItsOverlays) {
    StartAndLoad();
    bb_uzar_UZAR_GameMode = 7;
    bb_uzar_UZAR_EndofGame = 0;
    Updates(3);
    EXPECT_EQ(bb_uzar_UZAR_GameMode, 7);
    EXPECT_EQ(bb_uzar_UZAR_EndofGame, 0);
    bb_uzar_UZAR_EndofGame = 20;
    Updates(3);
    EXPECT_EQ(bb_uzar_UZAR_EndofGame, 23);
}

TEST_F(Flow, ThePauseControlActsOncePerPress) {
    StartAndLoad();
    bb_uzar_UZAR_GameMode = kModeStartGame;
    Update();
    ASSERT_EQ(bb_uzar_UZAR_GameMode, kModePlaying);
    // The pause control's lock opens once play has seen it released.
    Update();

    Press(KEY_ESCAPE);
    for (int i = 0; i < 5; ++i) {
        Update();
        EXPECT_EQ(bb_uzar_UZAR_Paused, 1) << "held for " << i + 1 << " updates";
    }
    Release(KEY_ESCAPE);
    Update();
    EXPECT_EQ(bb_uzar_UZAR_Paused, 1);
    Press(KEY_ESCAPE);
    Update();
    EXPECT_EQ(bb_uzar_UZAR_Paused, 0);
    Release(KEY_ESCAPE);
    Update();
    EXPECT_EQ(bb_uzar_UZAR_Paused, 0);

    // While the banner runs a pause does not stick.
    bb_uzar_UZAR_EndofGame = 1;
    Press(KEY_ESCAPE);
    Update();
    EXPECT_EQ(bb_uzar_UZAR_Paused, 0);
    Release(KEY_ESCAPE);
}

TEST_F(Flow, OptionsOpenedFromThePauseMenuReturnToIt) {
    StartAndLoad();
    bb_uzar_UZAR_GameMode = kModeStartGame;
    Updates(2);
    Tap(KEY_ESCAPE);
    ASSERT_EQ(bb_uzar_UZAR_Paused, 1);
    Tap(KEY_DOWN);
    Tap(KEY_ENTER);
    ASSERT_EQ(bb_uzar_UZAR_OptCred, kOverlayOptions);
    // Play stays frozen and paused beneath the options.
    const std::vector<float> before(bb_uzar_plr.begin(), bb_uzar_plr.end());
    Updates(20);
    EXPECT_EQ(bb_uzar_UZAR_Paused, 1);
    EXPECT_EQ(std::vector<float>(bb_uzar_plr.begin(), bb_uzar_plr.end()), before);
    // Closed, the pause menu is back with its backdrop.
    bb_uzar_UZAR_OptCred = kOverlayNone;
    Update();
    EXPECT_EQ(bb_uzar_UZAR_Paused, 1);
    EXPECT_GT(ShownOfSet(91), 0);
    EXPECT_EQ(bb_uzar_UZAR_GameMode, kModePlaying);
}

TEST_F(Flow, TheBannerStopsTheMusicPlaysItsSoundAndReturnsToTheMenus) {
    StartAndLoad();
    bb_uzar_UZAR_GameMode = kModeStartGame;
    Update();
    // The start-up jingle may still ring: silence every effect first.
    for (int c = 0; c < gxtkAudio::kMusicChannel; ++c) Device()->StopChannel(c);
    bb_uzar_PlayTune("Learning1", 1);
    ASSERT_EQ(bb_audio_MusicState(), 1);
    bb_uzar_plr[plrScore] = 1234;
    bb_uzar_UZAR_EndofGame = 1;
    bb_uzar_UZAR_EndReason = kEndTimeUp;

    // The count is the banner's update number; it shows before the update.
    struct Moment {
        int count;
        int music;       // bb_uzar_UZAR_MusicPlaying after the update
        int jingle;      // sound 96 playing after it: 1 yes, 0 no, -1 not asked
                         // (it may have ended by then on a slow machine)
        int mode;        // game mode after the update
    };
    int count = 1;
    auto RunTo = [&](int to) {
        while (count < to) {
            Update();
            ++count;
            ASSERT_EQ(bb_uzar_UZAR_EndofGame, count > 160 ? 0 : count);
        }
    };
    const Moment moments[] = {{59, kMusicPlaying, 0, kModePlaying}, {60, kMusicStopped, 0, kModePlaying},
                              {69, kMusicStopped, 0, kModePlaying}, {70, kMusicStopped, 1, kModePlaying},
                              {89, kMusicStopped, -1, kModePlaying}, {90, kMusicStopped, -1, kModeLeaveToMenus},
                              {91, kMusicStopped, -1, kModeMenus}};
    for (const Moment &m : moments) {
        SCOPED_TRACE(m.count);
        RunTo(m.count);
        EXPECT_EQ(bb_uzar_UZAR_MusicPlaying, m.music);
        EXPECT_EQ(bb_audio_MusicState(), m.music == kMusicPlaying ? 1 : 0);
        if (m.jingle >= 0) { EXPECT_EQ(Playing(96), m.jingle == 1); }
        EXPECT_EQ(bb_uzar_UZAR_GameMode, m.mode);
    }
    // The menus show beneath the banner until it has slid out.
    RunTo(160);
    EXPECT_EQ(bb_uzar_UZAR_EndReason, kEndTimeUp);
    EXPECT_GT(ShownOfSet(68), 0);
    RunTo(161);
    EXPECT_EQ(bb_uzar_UZAR_EndofGame, 0);
    EXPECT_EQ(bb_uzar_UZAR_EndReason, 0);
    // The title art came back in over 51 updates: from -64 to 140 by 4.
    EXPECT_EQ(bb_uzar_UZAR_MenuPos[menuIntro], 140);
}

TEST_F(Flow, ResumingAllowsSendingAgain) {
    app_->p_OnCreate();
    bb_uzar_UZAR_CanSend = 0;
    app_->p_OnResume();
    EXPECT_EQ(bb_uzar_UZAR_CanSend, 1);
}

}  // namespace
