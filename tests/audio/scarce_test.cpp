// What the device cannot hold or play it reports, once per cause, and goes
// on: a sound whose samples OpenAL refuses (24-bit PCM, which it has no
// buffer format for) and a channel for which no OpenAL source is left
// (openal-soft limited to two sources: the music channel's and one more).
// A process of its own: openal-soft reads its configuration only once.
#include "tests/audio/audio_support.h"

namespace {

using namespace audiotest;

TEST(ScarceDevice, ReportsRefusedSamplesAndMissingSourcesOnce) {
    const fs::path conf = WorkDir() / "two-sources.conf";
    std::ofstream(conf) << "[general]\ndrivers=wave\nsources=2\n[wave]\nfile=" << (WorkDir() / "mix.wav").string()
                        << "\n";
    setenv("ALSOFT_CONF", conf.c_str(), 1);
    unsetenv("ALSOFT_DRIVERS");
    AudioGame game;
    const std::string deep = (WorkDir() / "deep.wav").string();
    Shell("sox -n -r 8000 -b 24 -c 1 -t wavpcm '" + deep + "' synth 0.05 sine 440 2>/dev/null");
    const std::string tone = Sox("tone.wav", "-r 8000 -b 16 -c 1 synth 2 sine 440");

    bbWarning::RearmAll();
    testing::internal::CaptureStdout();
    auto *audio = new gxtkAudio();
    ASSERT_TRUE(audio->HasOutput());
    EXPECT_EQ(audio->LoadSample(deep.c_str()), nullptr);
    EXPECT_EQ(audio->LoadSample(deep.c_str()), nullptr);
    gxtkSample *sample = audio->LoadSample(tone.c_str());
    ASSERT_NE(sample, nullptr);
    EXPECT_EQ(audio->PlaySample(sample, 0, 1), 0);   // the second source
    EXPECT_EQ(audio->PlaySample(sample, 1, 1), -1);  // none left: channel 0 still plays
    EXPECT_EQ(audio->PlaySample(sample, 2, 1), -1);
    EXPECT_EQ(audio->ChannelState(0), 1);
    audio->StopChannel(0);
    EXPECT_EQ(audio->PlaySample(sample, 1, 0), 0);  // channel 0's source, free again
    audio->StopChannel(1);
    delete sample;
    delete audio;
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "audio: alBufferData failed (OpenAL error 0xA002) for " + deep +
                  " (1 channels, 24 bits, 8000 Hz); not loaded\n"
                  "audio: no OpenAL source free for channel 1; sound not played\n");
}

}  // namespace
