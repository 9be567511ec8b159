// Shared set-up for the framework's tests: a game object whose clock the test
// sets and whose data folder is a directory of the test's choosing, a real
// input device fed with the same events the window would send, and access to
// the recorded draw list.
#pragma once

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/app/app.h"
#include "engine/audio/audio.h"
#include "engine/graphics/graphics.h"
#include "engine/input/input.h"
#include "framework/uzar.h"

namespace plimtest {

// Maps "vantor://data/" to `dataDir` and remembers every path asked for.
template <class Base>
class TestGameOf : public Base {
public:
    int now = 1000;
    std::string dataDir;
    std::vector<std::string> asked;

    int Millisecs() override { return now; }
    String PathToFilePath(String path) override {
        std::string p = path.ToUtf8();
        const std::string prefix = "vantor://data/";
        if (p.rfind(prefix, 0) == 0) {
            asked.push_back(p.substr(prefix.size()));
            return String((dataDir + "/" + p.substr(prefix.size())).c_str());
        }
        return path;
    }
    unsigned char *LoadAudioData(String path, int *length, int *channels, int *format, int *hertz) override {
        return gxtkLoadAudioData(*this, path, length, channels, format, hertz);
    }
    unsigned char *LoadImageData(String path, int *width, int *height, int *depth) override {
        return gxtkLoadImageData(*this, path, width, height, depth);
    }
};

using TestGame = TestGameOf<BBGame>;

// A scratch directory removed again at the end of the test.
class ScratchDir {
public:
    explicit ScratchDir(const std::string &name)
        : path_(std::filesystem::temp_directory_path() / (name + "_" + std::to_string(getpid()))) {
        std::filesystem::create_directories(path_);
    }
    ~ScratchDir() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    ScratchDir(const ScratchDir &) = delete;
    ScratchDir &operator=(const ScratchDir &) = delete;
    std::string str() const { return path_.string(); }
    std::filesystem::path path() const { return path_; }

private:
    std::filesystem::path path_;
};

// The generator's state after n steps from `from`.
inline int GeneratorAfter(int from, int n) {
    auto state = static_cast<std::uint32_t>(from);
    for (int i = 0; i < n; ++i) state = state * 1664525u + 1013904223u;
    return static_cast<int>(state);
}

// Runs a shell command; true when it succeeded.
inline bool Shell(const std::string &command) { return std::system((command + " >/dev/null 2>&1").c_str()) == 0; }

class Framework : public ::testing::Test {
protected:
    void SetUp() override {
        bb_app_Init();
        bb_uzar_InitState();
        input_ = (new c_InputDevice)->m_new();
        bb_input_SetInputDevice(input_);
    }
    void TearDown() override {
        bb_input_SetInputDevice(nullptr);
        for (c_JoyState *joy : input_->m__joyStates) delete joy;
        delete input_;
    }

    void Press(int key) { input_->p_KeyEvent(c_BBGameEvent::KeyDown, key); }
    void Release(int key) { input_->p_KeyEvent(c_BBGameEvent::KeyUp, key); }
    // The mouse at window pixels (x, y), left button down or up.
    void Mouse(float x, float y, bool down) {
        input_->p_MouseEvent(c_BBGameEvent::MouseMove, -1, x, y);
        input_->p_MouseEvent(down ? c_BBGameEvent::MouseDown : c_BBGameEvent::MouseUp, 0, x, y);
    }
    // One update's input work, with the hits cleared after it as the
    // delegate does.
    void Update() {
        bb_uzar_UpdateWorld();
        input_->p_EndUpdate();
    }
    c_JoyState &Joy(int unit) { return *input_->m__joyStates[unit]; }

    static const float *Entry(int i) { return bb_uzar_UZAR_Draw.Data() + i * kEntrySize; }
    static float Control(int block, int slot) { return bb_uzar_UZAR_Control[block * kControlBlock + slot]; }

    TestGame game_;
    c_InputDevice *input_ = nullptr;
};

}  // namespace plimtest
