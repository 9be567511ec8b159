#include "tools/sim/host.h"

#include <cstdint>
#include <utility>

#include "engine/app/app.h"
#include "engine/app/std_main.h"
#include "engine/audio/audio.h"
#include "engine/files/files.h"
#include "engine/graphics/graphics.h"
#include "engine/graphics/headless.h"
#include "engine/input/input.h"
#include "framework/uzar.h"

namespace plimsim {

namespace {
constexpr const char *kDataRoot = "vantor://data/";
}  // namespace

Host::Host(std::string dataDir, int clockStart) : dataDir_(std::move(dataDir)), clockStart_(clockStart) {}

Host::~Host() {
    // The program keeps its assets and devices until it ends; a host that
    // ends before its process gives them back.
    for (c_Image *&image : bb_uzar_UZAR_Img) {
        delete image;
        image = nullptr;
    }
    for (c_Sound *&sound : bb_uzar_UZAR_SFX) {
        delete sound;
        sound = nullptr;
    }
    delete bb_app__app;
    bb_app__app = nullptr;
    delete bb_app__delegate;
    bb_app__delegate = nullptr;
    SetDelegate(nullptr);
    bb_input_SetInputDevice(nullptr);
    if (input_) {
        for (c_JoyState *joy : input_->m__joyStates) delete joy;
        delete input_;
    }
    delete graphics_;
    bb_graphics_Init();
}

void Host::Start() {
    bb_app_Init();
    bbInit();
    bbMain();
    // What the delegate does when the window opens, without the window and
    // without the audio device: sounds are simply not loaded.
    graphics_ = new bbHeadlessGraphics();
    bb_graphics_device = graphics_;
    bb_graphics_SetFont(nullptr, 32);
    input_ = (new c_InputDevice)->m_new();
    bb_input_SetInputDevice(input_);
    if (bb_app__delegate) {
        bb_app__delegate->m__graphics = graphics_;
        bb_app__delegate->m__input = input_;
    }
    bb_app_ValidateDeviceWindow(false);
    bb_app_EnumDisplayModes();
    _started = true;
    bb_app__app->p_OnCreate();
}

void Host::Update() {
    ++updates_;
    UpdateGame();
}

void Host::FinishLoading() {
    while (bb_uzar_UZAR_Loader > 0) Update();
}

void Host::ChooseDifficulty(int type) {
    bb_uzar_UZAR_GameType = type;
    bb_uzar_UZAR_GameMode = kModeStartGame;
}

void Host::KeyDown(int key) { KeyEvent(c_BBGameEvent::KeyDown, key); }
void Host::KeyUp(int key) { KeyEvent(c_BBGameEvent::KeyUp, key); }

int Host::Millisecs() {
    // The clock starts at the seed and may pass INT_MAX (a seed near it):
    // like a millisecond counter it wraps, in unsigned arithmetic, which is
    // the plain sum wherever that fits.
    const auto elapsed = static_cast<std::uint32_t>(updates_ * 1000 / 60);
    return static_cast<int>(static_cast<std::uint32_t>(clockStart_) + elapsed);
}

String Host::PathToFilePath(String path) {
    const std::string p = path.ToUtf8();
    const std::string root = kDataRoot;
    if (p.rfind(root, 0) == 0) return String((dataDir_ + "/" + p.substr(root.size())).c_str());
    // Nothing else is read; other logical paths name nothing.
    if (p.rfind("vantor:", 0) == 0) return String();
    return path;
}

unsigned char *Host::LoadImageData(String path, int *width, int *height, int *depth) {
    return gxtkLoadImageData(*this, path, width, height, depth);
}

int Host::SaveState(String state) {
    state_ = std::move(state);
    return 0;
}

String Host::LoadState() { return state_; }

std::string Host::DataBesideExecutable() { return bbExecutableFolder().ToUtf8() + "/data"; }

}  // namespace plimsim
