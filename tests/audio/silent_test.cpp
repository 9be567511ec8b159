// Without any output device the program says so once and runs silently;
// a sound file that is not there is still reported, once.
// A process of its own: openal-soft reads its configuration only once.
#include "tests/audio/audio_support.h"

namespace {

using namespace audiotest;

TEST(NoDevice, ReportsOnceAndEveryOperationIsHarmless) {
    const fs::path conf = WorkDir() / "nodevice.conf";
    std::ofstream(conf) << "[general]\ndrivers=no-such-backend\n";
    setenv("ALSOFT_CONF", conf.c_str(), 1);
    unsetenv("ALSOFT_DRIVERS");
    AudioGame game;
    const std::string path = Sox("quiet.wav", "-r 8000 -b 16 -c 1 synth 0.05 sine 440");

    testing::internal::CaptureStdout();
    auto *audio = new gxtkAudio();
    EXPECT_FALSE(audio->HasOutput());
    gxtkSample *sample = audio->LoadSample(path.c_str());
    EXPECT_EQ(audio->PlaySample(sample, 0, 0), -1);
    audio->SetVolume(0, 0.5f);
    audio->SetPan(0, 1.0f);
    audio->SetRate(0, 2.0f);
    EXPECT_EQ(audio->ChannelState(0), 0);
    audio->PauseChannel(0);
    audio->ResumeChannel(0);
    audio->StopChannel(0);
    audio->Suspend();
    audio->Resume();
    audio->PlayMusic(path.c_str(), 1);
    audio->SetMusicVolume(0.5f);
    EXPECT_EQ(audio->MusicState(), 0);
    EXPECT_EQ(audio->PlayMusic((WorkDir() / "absent.ogg").c_str(), 0), -1);
    delete sample;
    FlushDiscarded();
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "audio: alcOpenDevice failed; the game runs without sound\n"
              "audio: no sound from " + (WorkDir() / "absent.ogg").string() +
                  " (missing, or not a PCM WAV or Ogg Vorbis file); not loaded\n");
}

}  // namespace
