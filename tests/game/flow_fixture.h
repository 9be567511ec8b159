// A headless game for the flow and menu tests: the real application object
// driven update by update through c_MyGame::p_OnUpdate, the real input
// device fed with the events the window would send, the real audio device
// (openal-soft mixing into a wave file of this process), a settable clock, a
// data folder of the test's choosing and the stored state kept in memory.
#pragma once

#include "engine/runtime/keycodes.h"

#include <AL/al.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "game/my_game.h"
#include "tests/framework/fixture.h"
#include "tests/support/wave_output.h"

namespace flowtest {

namespace fs = std::filesystem;

// The generated data folder of this build tree.
inline std::string RealData() { return std::string(PLIM_BUILD_DIR) + "/data"; }

// A test game object whose stored state stays in memory.
template <class Base>
class StateInMemory : public Base {
public:
    std::string stored;
    int SaveState(String state) override {
        stored = state.ToUtf8();
        return 0;
    }
    String LoadState() override { return String(stored.c_str()); }
};

using FlowGame = StateInMemory<plimtest::TestGame>;

// One audio device per process, mixing into a wave file.
inline gxtkAudio *Device() {
    static gxtkAudio *device = [] {
        plimtest::UseWaveOutput();
        return new gxtkAudio();
    }();
    return device;
}

// The program keeps its assets for good; a test gives them back.
inline void FreeAssets() {
    for (c_Sound *&sound : bb_uzar_UZAR_SFX) {
        if (!sound) continue;
        delete sound->m_sample;
        delete sound;
        sound = nullptr;
    }
    for (c_Image *&image : bb_uzar_UZAR_Img) {
        delete image;
        image = nullptr;
    }
}


class Flow : public ::testing::Test {
protected:
    void SetUp() override {
        game_.dataDir = RealData();
        bb_app_Init();
        bb_graphics_Init();
        bb_uzar_InitState();
        input_ = (new c_InputDevice)->m_new();
        bb_input_SetInputDevice(input_);
        bb_audio_SetAudioDevice(Device());
        app_ = (new c_MyGame)->m_new();
    }
    void TearDown() override {
        for (int c = 0; c < gxtkAudio::kChannels; ++c) {
            Device()->StopChannel(c);
            if (c != gxtkAudio::kMusicChannel) Device()->_channels[c]._sample = nullptr;
        }
        FreeAssets();
        bb_audio_SetAudioDevice(nullptr);
        delete bb_app__delegate;
        delete app_;
        bb_app__app = nullptr;
        bb_input_SetInputDevice(nullptr);
        for (c_JoyState *joy : input_->m__joyStates) delete joy;
        delete input_;
    }

    // One update as the delegate brackets it; the clock moves on a frame.
    void Update() {
        input_->p_BeginUpdate();
        app_->p_OnUpdate();
        input_->p_EndUpdate();
        game_.now += 17;
    }
    void Updates(int n) {
        for (int i = 0; i < n; ++i) Update();
    }
    // Start-up and the whole loader: the title menus are up afterwards.
    void StartAndLoad() {
        app_->p_OnCreate();
        Updates(61);
    }

    void Press(int key) { input_->p_KeyEvent(c_BBGameEvent::KeyDown, key); }
    void Release(int key) { input_->p_KeyEvent(c_BBGameEvent::KeyUp, key); }
    // A key pressed for one update and let go for the next.
    void Tap(int key) {
        Press(key);
        Update();
        Release(key);
        Update();
    }
    // The mouse at (x, y), left button down or up.
    void Mouse(float x, float y, bool down) {
        input_->p_MouseEvent(c_BBGameEvent::MouseMove, -1, x, y);
        input_->p_MouseEvent(down ? c_BBGameEvent::MouseDown : c_BBGameEvent::MouseUp, 0, x, y);
    }
    void Click(float x, float y) {
        Mouse(x, y, true);
        Update();
        Mouse(x, y, false);
        Update();
    }

    // The list handed over for rendering by the last update.
    static const float *Shown(int i) { return bb_uzar_UZAR_Buffer.Data() + i * kEntrySize; }
    // How many handed-over entries draw image set `set`.
    static int ShownOfSet(int set) {
        int count = 0;
        for (int i = 0; i < bb_uzar_Bufferup; ++i)
            if (Shown(i)[entryKind] == DrawKindImage && Shown(i)[entrySet] == set) ++count;
        return count;
    }
    // The rows (y) at which the last update wrote text in the left half of
    // the screen, where the menus are.
    static std::set<int> TextRows() {
        std::set<int> rows;
        for (int i = 0; i < bb_uzar_Bufferup; ++i)
            if (Shown(i)[entryKind] == DrawKindImage && Shown(i)[entrySet] == bb_uzar_UZAR_Font &&
                Shown(i)[entryX] < static_cast<float>(bb_uzar_jscrw / 2))
                rows.insert(static_cast<int>(Shown(i)[entryY]));
        return rows;
    }
    // The gain-carrying channel an effect slot last started on, if any: the
    // OpenAL source there must hold the slot's buffer and be playing.
    static bool Playing(int slot) {
        c_Sound *sound = bb_uzar_UZAR_SFX[slot];
        if (!sound || !sound->m_sample) return false;
        for (int c = 0; c < gxtkAudio::kMusicChannel; ++c) {
            const ALuint source = Device()->_channels[c]._source;
            if (!source) continue;
            ALint buffer = 0, state = 0;
            alGetSourcei(source, AL_BUFFER, &buffer);
            alGetSourcei(source, AL_SOURCE_STATE, &state);
            if (static_cast<ALuint>(buffer) == sound->m_sample->_buffer && state == AL_PLAYING) return true;
        }
        return false;
    }

    FlowGame game_;
    c_InputDevice *input_ = nullptr;
    c_MyGame *app_ = nullptr;
};

}  // namespace flowtest
