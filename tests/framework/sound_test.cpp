// Sound effects and tunes on the real OpenAL device (openal-soft writing to a
// wave file of this process): file names from slots, channel rotation, pitch,
// gain and pan as the sources hold them, and the music states.
#include <AL/al.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <fstream>

#include "tests/framework/fixture.h"

namespace {

namespace fs = std::filesystem;

// One device per process, opened on the wave backend before any other
// OpenAL call (the library reads its configuration once).
gxtkAudio *Device() {
    static gxtkAudio *device = [] {
        const fs::path dir = fs::temp_directory_path() / ("plim_sound_" + std::to_string(getpid()));
        fs::create_directories(dir);
        std::ofstream(dir / "alsoft.conf") << "[general]\ndrivers=wave\n[wave]\nfile=" << (dir / "mix.wav").string()
                                           << "\n";
        setenv("ALSOFT_CONF", (dir / "alsoft.conf").c_str(), 1);
        unsetenv("ALSOFT_DRIVERS");
        auto *d = new gxtkAudio();
        std::atexit([] {
            std::error_code ignored;
            fs::remove_all(fs::temp_directory_path() / ("plim_sound_" + std::to_string(getpid())), ignored);
        });
        return d;
    }();
    return device;
}

class Sound : public plimtest::Framework {
protected:
    void SetUp() override {
        Framework::SetUp();
        ASSERT_TRUE(Device()->HasOutput()) << "no OpenAL device";
        bb_audio_SetAudioDevice(Device());
        for (int c = 0; c < gxtkAudio::kChannels; ++c) Device()->StopChannel(c);
        game_.dataDir = data_.str();
        bb_uzar_UZAR_GameNum = 513;
        bb_uzar_SetDefaults();
        fs::create_directories(data_.path() / "513" / "sfx");
        fs::create_directories(data_.path() / "common");
    }
    void TearDown() override {
        for (int c = 0; c < gxtkAudio::kChannels; ++c) {
            Device()->StopChannel(c);
            if (c != gxtkAudio::kMusicChannel) Device()->_channels[c]._sample = nullptr;
        }
        for (int slot = 0; slot < kSoundSlots; ++slot) FreeSound(slot);
        bb_audio_SetAudioDevice(nullptr);
        Framework::TearDown();
    }
    // A short tone made by sox in the file of the given sound slot.
    void MakeEffect(int slot, int hertz = 440) {
        const fs::path file = data_.path() / bb_uzar_SoundFile(slot).ToUtf8();
        ASSERT_TRUE(plimtest::Shell("sox -n -r 22050 -b 16 -c 1 '" + file.string() + "' synth 2 sine " +
                                    std::to_string(hertz)));
    }
    // The program keeps its sounds for good; a test gives them back. A
    // stopped channel's buffer goes through the device's deletion queue.
    static void FreeSound(int slot) {
        if (c_Sound *sound = bb_uzar_UZAR_SFX[slot]) {
            delete sound->m_sample;
            delete sound;
            bb_uzar_UZAR_SFX[slot] = nullptr;
        }
    }
    static float SourceFloat(int channel, ALenum what) {
        float value = -1;
        alGetSourcef(Device()->_channels[channel]._source, what, &value);
        return value;
    }

    plimtest::ScratchDir data_{"plim_sound_data"};
};

TEST_F(Sound, FileNamesFollowFromSlotAndGameNumber) {
    struct Case {
        String got;
        const char *want;
    };
    const Case cases[] = {
        {bb_uzar_SoundFile(0), "513/sfx/000.wav"},  {bb_uzar_SoundFile(4), "513/sfx/004.wav"},
        {bb_uzar_SoundFile(12), "513/sfx/012.wav"}, {bb_uzar_SoundFile(69), "513/sfx/069.wav"},
        {bb_uzar_SoundFile(70), "common/070.wav"},  {bb_uzar_SoundFile(96), "common/096.wav"},
        {bb_uzar_ImageFile(69, "logo"), "513/logo.png"},
        {bb_uzar_ImageFile(70, "part-shapefull"), "common/part-shapefull.png"},
        {bb_uzar_ImageFile(0, "x"), "513/x.png"},
        {bb_uzar_TuneFile("Learning2"), "513/sfx/Learning2.ogg"},
    };
    for (const Case &c : cases) EXPECT_EQ(c.got.ToUtf8(), c.want);

    // Loading asks the data folder for exactly those names; a missing file
    // leaves the slot empty, and is reported once (the first one named).
    MakeEffect(4);
    bbWarning::RearmAll();
    testing::internal::CaptureStdout();
    for (int slot : {4, 12, 96}) bb_uzar_LoadSFX(slot);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "audio: no sound from vantor://data/513/sfx/012.wav (missing, or not a PCM WAV or Ogg Vorbis file); "
              "not loaded\n");
    EXPECT_EQ(game_.asked, (std::vector<std::string>{"513/sfx/004.wav", "513/sfx/012.wav", "common/096.wav"}));
    EXPECT_NE(bb_uzar_UZAR_SFX[4], nullptr);
    EXPECT_EQ(bb_uzar_UZAR_SFX[12], nullptr);

    // Loading again gives back the slot's sound first (the leak checker
    // sees it freed): a file gone since leaves the slot empty.
    fs::remove(data_.path() / "513" / "sfx" / "004.wav");
    bb_uzar_LoadSFX(4);
    EXPECT_EQ(bb_uzar_UZAR_SFX[4], nullptr);
}

TEST_F(Sound, ThirtyThreeEffectsRotateThroughTheChannels) {
    for (int slot = 0; slot < 33; ++slot) {
        MakeEffect(slot, 300 + 10 * slot);
        bb_uzar_LoadSFX(slot);
        ASSERT_NE(bb_uzar_UZAR_SFX[slot], nullptr) << slot;
    }
    for (int slot = 0; slot < 33; ++slot) {
        bb_uzar_PlaySFX(slot);
        EXPECT_EQ(bb_uzar_UZAR_LChan, (slot + 1) % 32) << slot;
    }
    // Channel 1 took the first effect and then the 33rd, which cut it off.
    EXPECT_EQ(Device()->_channels[1]._sample, bb_uzar_UZAR_SFX[32]->m_sample);
    EXPECT_EQ(Device()->_channels[2]._sample, bb_uzar_UZAR_SFX[1]->m_sample);
    EXPECT_EQ(Device()->_channels[0]._sample, bb_uzar_UZAR_SFX[31]->m_sample);
    ALint buffer = 0;
    alGetSourcei(Device()->_channels[1]._source, AL_BUFFER, &buffer);
    EXPECT_EQ(static_cast<unsigned>(buffer), bb_uzar_UZAR_SFX[32]->m_sample->_buffer);
    for (int c = 0; c < 32; ++c) EXPECT_EQ(Device()->ChannelState(c), 1) << c;
    EXPECT_EQ(Device()->_channels[gxtkAudio::kMusicChannel]._sample, nullptr);  // never the music channel
}

TEST_F(Sound, PitchIsRandomExceptForTheSharedSoundsAbove90) {
    MakeEffect(5);
    MakeEffect(96);
    MakeEffect(91);
    for (int slot : {5, 91, 96}) bb_uzar_LoadSFX(slot);

    for (int round = 0; round < 20; ++round) {
        const int seed = bb_random_Seed;
        bb_uzar_PlaySFX(5, kRandomPitch, 1, 0);
        const float r = static_cast<float>(static_cast<std::uint32_t>(plimtest::GeneratorAfter(seed, 1)) >> 8) / 16777216.0f;
        EXPECT_FLOAT_EQ(SourceFloat(bb_uzar_UZAR_LChan, AL_PITCH), 0.7f + 0.6f * r);
        EXPECT_GE(SourceFloat(bb_uzar_UZAR_LChan, AL_PITCH), 0.7f);
        EXPECT_LE(SourceFloat(bb_uzar_UZAR_LChan, AL_PITCH), 1.3f);
    }
    for (int slot : {96, 91}) {
        const int seed = bb_random_Seed;
        bb_uzar_PlaySFX(slot);
        EXPECT_EQ(SourceFloat(bb_uzar_UZAR_LChan, AL_PITCH), 1) << slot;
        EXPECT_EQ(bb_random_Seed, plimtest::GeneratorAfter(seed, 1)) << "the generator moves on all the same";
    }
    struct Case {
        float rate, pitch;
    };
    for (Case c : {Case{5, 3}, Case{0.1f, 0.4f}, Case{2, 2}, Case{-2, 0.4f}}) {
        const int seed = bb_random_Seed;
        bb_uzar_PlaySFX(96, c.rate, 1, 0);  // a given rate holds for every slot
        EXPECT_FLOAT_EQ(SourceFloat(bb_uzar_UZAR_LChan, AL_PITCH), c.pitch) << c.rate;
        EXPECT_EQ(bb_random_Seed, seed);
    }
}

TEST_F(Sound, TheEffectVolumeSettingScalesTheGain) {
    MakeEffect(1);
    bb_uzar_LoadSFX(1);
    struct Case {
        int setting;
        float volume;
        float gain;
        int stored;
    };
    const Case cases[] = {
        {10, 2, 0.99f, 10}, {10, 1, 0.99f, 10}, {5, 1, 0.495f, 5},  {7, 0.5f, 0.35f, 7},
        {14, 1, 0.99f, 10}, {0, 1, 0, 0},       {-3, 1, 0, 0},      {10, -1, 0, 10},
    };
    for (const Case &c : cases) {
        bb_uzar_UZAR_Set[setEffectVolume] = c.setting;
        bb_uzar_PlaySFX(1, 1, c.volume, 0);
        EXPECT_NEAR(SourceFloat(bb_uzar_UZAR_LChan, AL_GAIN), c.gain, 1e-6) << c.setting << " " << c.volume;
        EXPECT_EQ(bb_uzar_UZAR_Set[setEffectVolume], c.stored);
    }
    // Pan is clamped to -1..1 and becomes the angle of the source.
    for (float pan : {3.0f, -0.5f}) {
        bb_uzar_PlaySFX(1, 1, 1, pan);
        const float angle = std::fmax(-1.0f, std::fmin(1.0f, pan));
        float position[3];
        alGetSourcefv(Device()->_channels[bb_uzar_UZAR_LChan]._source, AL_POSITION, position);
        EXPECT_NEAR(position[0], std::sin(angle), 1e-5) << pan;
        EXPECT_NEAR(position[2], -std::cos(angle), 1e-5) << pan;
    }
}

TEST_F(Sound, AMissingSoundIsSkippedSilently) {
    bb_uzar_UZAR_LChan = 7;
    bb_uzar_UZAR_Set[setEffectVolume] = 12;
    const int seed = bb_random_Seed;
    testing::internal::CaptureStdout();
    for (int slot : {50, 0, 99, -1, 100}) bb_uzar_PlaySFX(slot);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(bb_uzar_UZAR_LChan, 7);
    for (int c = 0; c < 32; ++c) EXPECT_EQ(Device()->ChannelState(c), 0);
    EXPECT_EQ(bb_random_Seed, plimtest::GeneratorAfter(seed, 5));
    EXPECT_EQ(bb_uzar_UZAR_Set[setEffectVolume], 10);  // corrected even so
}

TEST_F(Sound, TunesPlayPauseResumeAndRestart) {
    const fs::path wav = data_.path() / "tune.wav";
    ASSERT_TRUE(plimtest::Shell("sox -n -r 22050 -b 16 -c 1 '" + wav.string() + "' synth 3 sine 330"));
    ASSERT_TRUE(plimtest::Shell("oggenc -Q -o '" + (data_.path() / "513" / "sfx" / "Learning2.ogg").string() + "' '" +
                                wav.string() + "'"));
    // Pausing or resuming with nothing playing does nothing.
    bb_uzar_PauseTune();
    bb_uzar_ResumeTune();
    EXPECT_EQ(bb_uzar_UZAR_MusicPlaying, kMusicStopped);

    // "-1" before any tune is taken as a name.
    bb_uzar_PlayTune("-1", 1);
    EXPECT_EQ(game_.asked.back(), "513/sfx/-1.ogg");
    EXPECT_EQ(bb_uzar_UZAR_MusicPlaying, kMusicPlaying);  // even though nothing loaded
    EXPECT_EQ(bb_audio_MusicState(), 0);

    bb_uzar_UZAR_Set[setMusicVolume] = 14;
    bb_uzar_PlayTune("Learning2", 1);
    EXPECT_EQ(game_.asked.back(), "513/sfx/Learning2.ogg");
    EXPECT_EQ(bb_uzar_UZAR_LastTune.ToUtf8(), "Learning2");
    EXPECT_EQ(bb_uzar_UZAR_Set[setMusicVolume], 10);
    EXPECT_EQ(bb_audio_MusicState(), 1);
    EXPECT_NEAR(SourceFloat(gxtkAudio::kMusicChannel, AL_GAIN), 0.999f, 1e-6);
    ALint looping = 0;
    alGetSourcei(Device()->_channels[gxtkAudio::kMusicChannel]._source, AL_LOOPING, &looping);
    EXPECT_EQ(looping, AL_TRUE);

    bb_uzar_PauseTune();
    EXPECT_EQ(bb_uzar_UZAR_MusicPlaying, kMusicPaused);
    EXPECT_EQ(bb_audio_MusicState(), 2);
    bb_uzar_PauseTune();
    EXPECT_EQ(bb_uzar_UZAR_MusicPlaying, kMusicPaused);
    bb_uzar_ResumeTune();
    EXPECT_EQ(bb_uzar_UZAR_MusicPlaying, kMusicPlaying);
    EXPECT_EQ(bb_audio_MusicState(), 1);

    // "-1" replays the last tune from its start.
    game_.asked.clear();
    bb_uzar_PlayTune("-1", 0);
    EXPECT_EQ(game_.asked, std::vector<std::string>{"513/sfx/Learning2.ogg"});
    alGetSourcei(Device()->_channels[gxtkAudio::kMusicChannel]._source, AL_LOOPING, &looping);
    EXPECT_EQ(looping, AL_FALSE);
    bb_uzar_PlayTune("", 1);  // an empty name changes nothing
    EXPECT_EQ(bb_uzar_UZAR_LastTune.ToUtf8(), "Learning2");
    EXPECT_EQ(bb_audio_MusicState(), 1);

    bb_uzar_UZAR_Set[setMusicVolume] = 5;
    bb_uzar_UpdateWorld();  // every update applies the music setting
    EXPECT_NEAR(SourceFloat(gxtkAudio::kMusicChannel, AL_GAIN), 5 * 0.0999f, 1e-6);

    bb_uzar_StopTune();
    EXPECT_EQ(bb_uzar_UZAR_MusicPlaying, kMusicStopped);
    EXPECT_EQ(bb_audio_MusicState(), 0);
}

}  // namespace
