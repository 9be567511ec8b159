// The application delegate pauses the audio device when the game is
// suspended and resumes it before the application hears of the resumption.
#include <AL/al.h>

#include "engine/app/app.h"
#include "tests/audio/audio_support.h"

// Empty entry points, since this test creates and drives the application itself.
int bbInit() { return 0; }
int bbMain() { return 0; }

namespace {

using namespace audiotest;

class ResumeApp : public c_App {
public:
    // The source state of channel 0 is read inside p_OnResume. This shows whether audio was
    // already playing when the application heard of the resumption.
    ALint stateOnResume = 0;
    int p_OnResume() override {
        ALint state = 0;
        alGetSourcei(static_cast<gxtkAudio *>(bb_audio_device)->_channels[0]._source, AL_SOURCE_STATE, &state);
        stateOnResume = state;
        return 0;
    }
};

class StartedGame : public AudioGame {
public:
    // Sets the started flag directly, so that the suspend and resume guards act without StartGame.
    void MarkStarted() { _started = true; }
};

TEST(Delegate, PausesAudioWhileSuspendedAndResumesItBeforeTheApp) {
    StartedGame game;
    bb_app_Init();
    auto *app = new ResumeApp();
    app->m_new();
    Listening ear;
    bb_app__delegate->m__audio = ear.device;
    bb_audio_SetAudioDevice(ear.device);
    game.MarkStarted();

    const std::string path = Sox("loop.wav", "-r 22050 -b 16 -c 1 synth 0.1 sine 440 vol 0.3");
    c_Sound *sound = bb_audio_LoadSound(path.c_str());
    ASSERT_NE(sound, nullptr);
    bb_audio_PlaySound(sound, 0, 1);
    game.SuspendGame();
    ALint state = 0;
    alGetSourcei(ear.device->_channels[0]._source, AL_SOURCE_STATE, &state);
    // Suspending the game leaves channel 0's source paused, not stopped.
    EXPECT_EQ(state, AL_PAUSED);
    game.ResumeGame();
    EXPECT_EQ(app->stateOnResume, AL_PLAYING);

    // Channel 0 is stopped before its sample and sound are freed. The device is unset before Close
    // deletes it, and the app and delegate are deleted last.
    ear.device->StopChannel(0);
    delete sound->m_sample;
    delete sound;
    FlushDiscarded();
    bb_audio_SetAudioDevice(nullptr);
    ear.Close();
    delete app;
    delete bb_app__delegate;
}

}  // namespace
