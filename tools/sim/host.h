// A headless host for the whole game: the engine's game object with an
// injected clock and no window or sound card. The game draws through the
// headless graphics device: images decode into main memory only, with no
// texture, and what is drawn goes nowhere; sounds are not loaded. Each update goes the real way: game object, delegate,
// input device, c_MyGame::p_OnUpdate. Keys go in through the input device
// exactly as window events would. The game's state is global: one host at a
// time, the old one gone before the next starts.
#pragma once

#include <string>

#include "engine/app/bbgame.h"

class c_InputDevice;
class bbGraphicsDevice;

namespace plimsim {

class Host : public BBGame {
public:
    // dataDir is the folder that "vantor://data/" names; clockStart the
    // millisecond clock at the first update. The game reseeds its generator
    // from that clock, so equal starts give equal games.
    Host(std::string dataDir, int clockStart);
    ~Host() override;
    Host(const Host &) = delete;
    Host &operator=(const Host &) = delete;

    // Gives every global its start value, creates the application and its
    // devices and runs its create step.
    void Start();
    // One update, with the clock moved on by 1000/60 ms first.
    void Update();
    // Updates until the staged loader has finished.
    void FinishLoading();
    // What the difficulty menu does on a choice: the game starts next update.
    void ChooseDifficulty(int type);

    void KeyDown(int key);
    void KeyUp(int key);

    int Millisecs() override;
    String PathToFilePath(String path) override;
    unsigned char *LoadImageData(String path, int *width, int *height, int *depth) override;
    int GetDeviceWidth() override { return kWidth; }
    int GetDeviceHeight() override { return kHeight; }
    // A test that gives the host a real context draws at the device's size.
    void GetWindowSize(int *width, int *height) override {
        *width = kWidth;
        *height = kHeight;
    }
    // The stored profile stays in memory: a run never touches the disk.
    int SaveState(String state) override;
    String LoadState() override;

    long long Updates() const { return updates_; }

    // The window the virtual screen is laid out for: 800 x 600 units.
    static constexpr int kWidth = 800;
    static constexpr int kHeight = 600;

    // The data folder beside the running executable.
    static std::string DataBesideExecutable();

private:
    std::string dataDir_;
    int clockStart_;
    long long updates_ = 0;
    String state_;
    bbGraphicsDevice *graphics_ = nullptr;
    c_InputDevice *input_ = nullptr;
};

}  // namespace plimsim
