// The audio device with the real openal-soft, its mix written to a WAV file
// by the wave backend and measured afterwards. Each test listens to a clip of
// well under a second. Moments of a test are found in the mix by the time
// since its first sound started, measured inside margins.
#include <AL/al.h>

#include "tests/audio/audio_support.h"

namespace {

using namespace audiotest;

// Seconds trimmed from each end of a measuring window, so that onsets, endings and the mixer's lag
// stay outside it. A 0.25 s tone is measured from 0.06 to 0.19 s after it starts.
constexpr double kMargin = 0.06;

// Each test gets a fresh AudioGame and a Listening device from ListenTo in SetUp. Samples made
// with Tone are kept until Finish, which stops the channels, frees the samples, closes the device
// and returns the recorded Mix.
class Device : public ::testing::Test {
protected:
    void SetUp() override { ListenTo(); }
    // A tone made by sox, loaded into a sample.
    gxtkSample *Tone(const std::string &name, const std::string &options) {
        // Sox writes the tone to a file and returns its path, and LoadSample reads that file into
        // an OpenAL buffer.
        const std::string path = Sox(name, options);
        gxtkSample *sample = ear.device->LoadSample(path.c_str());
        // This is an EXPECT rather than an ASSERT because gtest's fatal assertions can only be
        // used in functions that return void. A null sample is still returned and recorded.
        EXPECT_NE(sample, nullptr) << options;
        // Recorded so that Finish deletes it while the device is still open.
        samples.push_back(sample);
        return sample;
    }
    // Buffers are released while their device is still open: buffer names
    // are per device, and a later device would reuse them.
    Mix Finish() {
        if (ear.device) {
            // Every channel is stopped first, because a discarded buffer still attached to a
            // playing source stays queued instead of being deleted.
            for (int c = 0; c < gxtkAudio::kChannels; ++c) ear.device->StopChannel(c);
            for (gxtkSample *s : samples) delete s;
            // Cleared so that a second call, from TearDown after the test's own call, deletes
            // nothing twice.
            samples.clear();
            // Once the queue is flushed, no deleted sample's buffer may remain in it.
            FlushDiscarded();
            EXPECT_EQ(DiscardedCount(), 0);
        }
        return ear.Close();
    }
    void TearDown() override { Finish(); }
    // Reads a property straight from the channel's OpenAL source, so that a test can compare the
    // device's own ChannelState with what OpenAL reports.
    ALint SourceInt(int channel, ALenum what) {
        ALint value = 0;
        alGetSourcei(ear.device->_channels[channel]._source, what, &value);
        return value;
    }

    AudioGame game;
    Listening ear;
    // Samples for Finish to delete. A test that deletes a sample itself must remove it from here
    // first.
    std::vector<gxtkSample *> samples;
};

TEST_F(Device, PlayedSoundIsHeardAtTheChannelVolume) {
    gxtkSample *tone = Tone("loud.wav", "-r 22050 -b 16 -c 1 synth 0.25 sine 440 vol 0.5");
    gxtkAudio *audio = ear.device;
    // Setting the volume already gives the channel its source.
    audio->SetVolume(0, 1.0f);
    EXPECT_NE(audio->_channels[0]._source, 0u);
    ear.Wait(0.1);
    const double firstAt = ear.Now();
    // PlaySample returns 0 on success and -1 when the channel cannot play, as the later tests
    // check.
    ASSERT_EQ(audio->PlaySample(tone, 0, 0), 0);
    // ChannelState reads 1 while a channel plays, 2 when the game has paused it and 0 when it is
    // stopped.
    EXPECT_EQ(audio->ChannelState(0), 1);
    // The 0.35 s wait outlasts the 0.25 s tone, so the tone ends by itself.
    ear.Wait(0.35);
    EXPECT_EQ(audio->ChannelState(0), 0) << "a finished sound leaves the channel stopped";
    audio->SetVolume(0, 0.25f);
    const double secondAt = ear.Now();
    audio->PlaySample(tone, 0, 0);
    ear.Wait(0.35);
    Mix mix = Finish();
    mix.AlignTo(firstAt);

    // Both gives the level of the two sides together. Each window starts and ends a margin inside
    // its 0.25 s tone.
    const double full = mix.Both(firstAt + kMargin, firstAt + 0.25 - kMargin);
    const double quarter = mix.Both(secondAt + kMargin, secondAt + 0.25 - kMargin);
    EXPECT_GT(full, 2000.0);
    // Volume scales the level linearly, so a volume of 0.25 gives a quarter of the full level.
    EXPECT_NEAR(quarter / full, 0.25, 0.02);
    // A sine crosses zero twice a cycle, so the 440 Hz tone gives 880 crossings per second.
    EXPECT_NEAR(mix.Crossings(firstAt + kMargin, firstAt + 0.25 - kMargin), 880.0, 30.0);
}

TEST_F(Device, PanMovesTheSoundLeftAndRight) {
    gxtkSample *tone = Tone("pan.wav", "-r 22050 -b 16 -c 1 synth 0.2 sine 330 vol 0.5");
    gxtkAudio *audio = ear.device;
    // Full left puts the source on the unit circle, since 0.841² + 0.540² ≈ 1, with x negative for
    // left and z negative for ahead.
    audio->SetPan(3, -1.0f);
    ALfloat x = 0, y = 0, z = 0;
    alGetSource3f(audio->_channels[3]._source, AL_POSITION, &x, &y, &z);
    EXPECT_NEAR(x, -0.841f, 0.001f);
    EXPECT_NEAR(y, 0.0f, 0.001f);
    EXPECT_NEAR(z, -0.540f, 0.001f);
    const double leftAt = ear.Now();
    audio->PlaySample(tone, 3, 0);
    // The 0.3 s wait outlasts the 0.2 s tone before the pan changes.
    ear.Wait(0.3);
    audio->SetPan(3, 1.0f);
    const double rightAt = ear.Now();
    audio->PlaySample(tone, 3, 0);
    ear.Wait(0.3);
    // A centred pan puts the source straight ahead at distance 1.
    audio->SetPan(3, 0.0f);
    alGetSource3f(audio->_channels[3]._source, AL_POSITION, &x, &y, &z);
    EXPECT_NEAR(x, 0.0f, 0.001f);
    EXPECT_NEAR(z, -1.0f, 0.001f);
    const double centreAt = ear.Now();
    audio->PlaySample(tone, 3, 0);
    ear.Wait(0.3);
    Mix mix = Finish();
    mix.AlignTo(leftAt);

    // The left level divided by the right level over one tone's window. Above 2 means clearly
    // left, below 0.5 clearly right, and near 1 centred.
    auto balance = [&](double at) { return mix.Left(at + kMargin, at + 0.2 - kMargin) /
                                           mix.Right(at + kMargin, at + 0.2 - kMargin); };
    EXPECT_GT(balance(leftAt), 2.0);
    EXPECT_LT(balance(rightAt), 0.5);
    EXPECT_NEAR(balance(centreAt), 1.0, 0.05);
}

TEST_F(Device, SuspendSilencesEverythingAndResumeBringsBackWhatWasPlaying) {
    gxtkSample *low = Tone("low.wav", "-r 22050 -b 16 -c 1 synth 0.1 sine 300 vol 0.4");
    gxtkSample *high = Tone("high.wav", "-r 22050 -b 16 -c 1 synth 0.1 sine 1200 vol 0.4");
    gxtkAudio *audio = ear.device;
    const double playAt = ear.Now();
    // Channel 0 and the music channel play the low tone and channel 1 plays the high one, all
    // three looping.
    audio->PlaySample(low, 0, 1);
    audio->PlaySample(high, 1, 1);
    audio->PlaySample(low, gxtkAudio::kMusicChannel, 1);
    audio->PauseChannel(1);  // paused by the game before the suspension
    EXPECT_EQ(audio->ChannelState(1), 2);
    ear.Wait(0.2);

    const double suspendAt = ear.Now();
    // Suspend pauses the OpenAL sources but leaves the states the game sees unchanged.
    audio->Suspend();
    EXPECT_EQ(SourceInt(0, AL_SOURCE_STATE), AL_PAUSED);
    EXPECT_EQ(SourceInt(gxtkAudio::kMusicChannel, AL_SOURCE_STATE), AL_PAUSED);
    EXPECT_EQ(audio->ChannelState(0), 1) << "the device's pause is not the game's";
    EXPECT_EQ(audio->MusicState(), 1);
    // Long enough that the silence can be looked for well clear of both
    // ends: on a busy machine the mixer runs up to a tenth of a second
    // behind the test's clock.
    ear.Wait(0.5);
    const double resumeAt = ear.Now();
    // Resume restarts only what was playing. Channel 1, which the game paused, stays paused both
    // in OpenAL and in ChannelState.
    audio->Resume();
    EXPECT_EQ(SourceInt(0, AL_SOURCE_STATE), AL_PLAYING);
    EXPECT_EQ(SourceInt(gxtkAudio::kMusicChannel, AL_SOURCE_STATE), AL_PLAYING);
    EXPECT_EQ(SourceInt(1, AL_SOURCE_STATE), AL_PAUSED);
    EXPECT_EQ(audio->ChannelState(1), 2);
    ear.Wait(0.2);
    Mix mix = Finish();
    mix.AlignTo(playAt);

    // Before the suspension, two copies of the low tone are heard; the high tone is already
    // paused.
    const double before = mix.Both(playAt + kMargin, suspendAt - kMargin);
    EXPECT_GT(before, 1000.0);
    // The middle of the suspension must be nearly silent, with a level below 10.
    EXPECT_LT(mix.Both(suspendAt + 0.15, resumeAt - 0.15), 10.0);
    // After resuming, the same two tones play, so the level matches the one before within 10%.
    EXPECT_NEAR(mix.Both(resumeAt + kMargin, resumeAt + 0.2 - kMargin) / before, 1.0, 0.1);
    // Only the low tone on two channels: the paused high tone stays out.
    EXPECT_NEAR(mix.Crossings(resumeAt + kMargin, resumeAt + 0.2 - kMargin), 600.0, 30.0);
}

TEST_F(Device, StartingASoundOnABusyChannelReplacesIt) {
    gxtkSample *low = Tone("first.wav", "-r 22050 -b 16 -c 1 synth 0.1 sine 400 vol 0.4");
    gxtkSample *high = Tone("second.wav", "-r 22050 -b 16 -c 1 synth 0.1 sine 1600 vol 0.4");
    gxtkAudio *audio = ear.device;
    const double playAt = ear.Now();
    audio->PlaySample(low, 5, 1);
    ear.Wait(0.2);
    const double switchAt = ear.Now();
    // Playing on a busy channel rebinds its source to the new sample's buffer straight away.
    audio->PlaySample(high, 5, 1);
    EXPECT_EQ(SourceInt(5, AL_BUFFER), static_cast<ALint>(high->_buffer));
    EXPECT_EQ(audio->_channels[5]._sample, high);
    ear.Wait(0.25);
    Mix mix = Finish();
    mix.AlignTo(playAt);

    // The 400 Hz tone gives 800 crossings per second before the switch. The 1600 Hz tone gives
    // 3200 after it, with a wider tolerance for the larger count.
    EXPECT_NEAR(mix.Crossings(playAt + kMargin, switchAt - kMargin), 800.0, 30.0);
    EXPECT_NEAR(mix.Crossings(switchAt + kMargin, switchAt + 0.25 - kMargin), 3200.0, 60.0);
    // Both tones have the same volume, so the ratio of their levels stays near 1.
    EXPECT_NEAR(mix.Both(switchAt + kMargin, switchAt + 0.25 - kMargin) / mix.Both(playAt + kMargin, switchAt - kMargin),
                1.0, 0.1);
}

TEST_F(Device, WhenSourcesRunOutAChannelBorrowsAStoppedOne) {
    // Three tones of one level and different pitches, whose powers add up
    // whatever their phases.
    gxtkSample *blip = Tone("blip.wav", "-r 22050 -b 16 -c 1 synth 0.05 sine 500 vol 0.3");
    gxtkSample *a = Tone("a.wav", "-r 22050 -b 16 -c 1 synth 0.1 sine 700 vol 0.3");
    gxtkSample *b = Tone("b.wav", "-r 22050 -b 16 -c 1 synth 0.1 sine 1100 vol 0.3");
    gxtkSample *c = Tone("c.wav", "-r 22050 -b 16 -c 1 synth 0.1 sine 1500 vol 0.3");
    gxtkAudio *audio = ear.device;
    const double playAt = ear.Now();
    audio->PlaySample(blip, 0, 0);  // finishes by itself
    audio->PlaySample(a, 1, 1);     // keeps playing
    audio->PlaySample(a, 2, 1);
    audio->StopChannel(2);          // stopped by the game
    // After this wait the 0.05 s blip has ended, so channels 0 and 2 are both stopped but still
    // hold their sources.
    ear.Wait(0.3);

    // Take every source OpenAL has left.
    std::vector<ALuint> hoard;
    // Allocates sources one at a time until OpenAL reports an error. The error is cleared first so
    // that a stale one cannot end the loop early.
    for (;;) {
        alGetError();
        ALuint s = 0;
        alGenSources(1, &s);
        if (alGetError() != AL_NO_ERROR) break;
        hoard.push_back(s);
    }
    // Checks that the hoard really took many sources, so the borrowing below runs with none left
    // to allocate.
    EXPECT_GT(hoard.size(), 200u);

    // Remembered so the test can check which stopped channel hands over its source.
    const ALuint first = audio->_channels[0]._source;
    const ALuint second = audio->_channels[2]._source;
    const double borrowAt = ear.Now();
    ASSERT_EQ(audio->PlaySample(b, 7, 1), 0);
    EXPECT_EQ(audio->_channels[7]._source, first) << "the first stopped channel in order gives its source";
    // The lending channel is left without a source and reads as stopped.
    EXPECT_EQ(audio->_channels[0]._source, 0u);
    EXPECT_EQ(audio->ChannelState(0), 0);
    ASSERT_EQ(audio->PlaySample(c, 8, 1), 0) << "the channel the game stopped is next";
    EXPECT_EQ(audio->_channels[8]._source, second);
    EXPECT_EQ(audio->_channels[2]._source, 0u);
    // Channels 1, 7 and 8 are busy: nothing is left to borrow.
    EXPECT_EQ(audio->PlaySample(c, 9, 1), -1);
    // Setting a volume, which normally creates a source, cannot get one here either.
    audio->SetVolume(9, 0.5f);
    EXPECT_EQ(audio->_channels[9]._source, 0u);
    EXPECT_EQ(audio->ChannelState(9), 0);
    EXPECT_EQ(SourceInt(1, AL_SOURCE_STATE), AL_PLAYING) << "a playing channel is never robbed";
    ear.Wait(0.25);
    // The sources are returned before Finish, so the hoard does not outlive the test's device.
    alDeleteSources(static_cast<ALsizei>(hoard.size()), hoard.data());
    Mix mix = Finish();
    mix.AlignTo(playAt);

    // From 0.05 s on the blip is over, so only channel 1's 700 Hz tone is measured.
    const double alone = mix.Both(playAt + 0.05 + kMargin, borrowAt - kMargin);
    const double together = mix.Both(borrowAt + kMargin, borrowAt + 0.25 - kMargin);
    EXPECT_GT(alone, 500.0);
    // Three equal tones of different pitch add their powers, so the squared level is 3 times that
    // of the single tone.
    EXPECT_NEAR((together * together) / (alone * alone), 3.0, 0.3);
}

TEST_F(Device, DiscardedBufferIsDeletedOnlyAfterItsSoundStops) {
    gxtkSample *longer = Tone("longer.wav", "-r 22050 -b 16 -c 1 synth 0.3 sine 440 vol 0.4");
    gxtkSample *other = Tone("other.wav", "-r 22050 -b 16 -c 1 synth 0.05 sine 440 vol 0.4");
    gxtkAudio *audio = ear.device;
    // Kept because Discard zeroes the sample's own copy of the buffer name.
    const ALuint buffer = longer->_buffer;
    audio->PlaySample(longer, 4, 0);
    // Discard queues the buffer for deletion instead of deleting it at once.
    longer->Discard();
    EXPECT_EQ(longer->_buffer, 0u);
    EXPECT_EQ(DiscardedCount(), 1);

    // A play on another channel flushes the queue: the buffer is in use.
    audio->PlaySample(other, 6, 0);
    EXPECT_TRUE(alIsBuffer(buffer));
    EXPECT_EQ(DiscardedCount(), 1);
    EXPECT_EQ(SourceInt(4, AL_SOURCE_STATE), AL_PLAYING) << "still heard";
    EXPECT_EQ(SourceInt(4, AL_BUFFER), static_cast<ALint>(buffer));

    // The 0.4 s wait outlasts the 0.3 s tone, so its source has stopped, yet nothing has flushed
    // the queue.
    ear.Wait(0.4);
    EXPECT_TRUE(alIsBuffer(buffer)) << "only a load or a play flushes";
    // This play flushes the queue, and because the source no longer plays, the buffer is deleted.
    audio->PlaySample(other, 6, 0);
    EXPECT_FALSE(alIsBuffer(buffer));
    EXPECT_EQ(DiscardedCount(), 0);

    // A sample destroyed while its channel is stopped by the game goes the
    // same way, at the next load.
    gxtkSample *third = Tone("third.wav", "-r 22050 -b 16 -c 1 synth 0.2 sine 440 vol 0.4");
    audio->PlaySample(third, 2, 1);
    audio->StopChannel(2);
    const ALuint thirdBuffer = third->_buffer;
    // Removed from the list so that Finish does not delete it a second time.
    samples.pop_back();
    delete third;
    EXPECT_EQ(DiscardedCount(), 1);
    // Loading this sample flushes the queue.
    gxtkSample *fourth = Tone("fourth.wav", "-r 22050 -b 8 -c 1 synth 0.05 sine 440");
    ASSERT_NE(fourth, nullptr);
    EXPECT_EQ(DiscardedCount(), 0);
    // OpenAL hands a deleted name out again.
    EXPECT_TRUE(!alIsBuffer(thirdBuffer) || fourth->_buffer == thirdBuffer);
}

TEST_F(Device, PausingAFinishedSoundStopsTheChannel) {
    gxtkSample *blip = Tone("short.wav", "-r 22050 -b 16 -c 1 synth 0.05 sine 440 vol 0.4");
    gxtkAudio *audio = ear.device;
    // The 0.05 s blip is not looping, so it has ended after the 0.15 s wait.
    audio->PlaySample(blip, 10, 0);
    ear.Wait(0.15);
    audio->PauseChannel(10);
    // PauseChannel finds the source finished and records the channel as stopped rather than
    // paused.
    EXPECT_EQ(audio->_channels[10]._state, 0);
    audio->ResumeChannel(10);
    EXPECT_EQ(audio->ChannelState(10), 0) << "a stopped channel does not resume";

    audio->PlaySample(blip, 11, 1);
    audio->PauseChannel(11);
    EXPECT_EQ(audio->ChannelState(11), 2);
    EXPECT_EQ(SourceInt(11, AL_SOURCE_STATE), AL_PAUSED);
    audio->ResumeChannel(11);
    EXPECT_EQ(SourceInt(11, AL_SOURCE_STATE), AL_PLAYING);
    // Resuming keeps the looping flag that the play set.
    EXPECT_EQ(SourceInt(11, AL_LOOPING), AL_TRUE);
    audio->StopChannel(11);
    EXPECT_EQ(audio->ChannelState(11), 0);
    EXPECT_EQ(SourceInt(11, AL_SOURCE_STATE), AL_STOPPED);

    // Out-of-range channels are ignored.
    EXPECT_EQ(audio->PlaySample(blip, 33, 0), -1);
    EXPECT_EQ(audio->PlaySample(blip, -1, 0), -1);
    EXPECT_EQ(audio->ChannelState(40), 0);
    // This call is only expected not to fail; there is nothing to read back.
    audio->SetVolume(-5, 1.0f);
}

TEST_F(Device, BuffersHoldTheDecodedSamples) {
    // Sizes are frames × channels × bytes per sample. The option 1000s asks sox for 1000 samples,
    // so 16-bit stereo gives 1000 × 2 × 2 = 4000 bytes.
    struct Case {
        std::string options;
        int size, bits, channels, rate;
    } cases[] = {
        {"-r 8000 -b 16 -c 2 synth 1000s sine 440", 4000, 16, 2, 8000},
        {"-r 11025 -b 8 -c 1 synth 1000s sine 440", 1000, 8, 1, 11025},
        {"-r 22050 -b 8 -c 2 synth 1000s sine 440", 2000, 8, 2, 22050},
        {"-r 44100 -b 16 -c 1 synth 1000s sine 440", 2000, 16, 1, 44100},
    };
    int n = 0;
    for (const Case &c : cases) {
        gxtkSample *s = Tone("buffer" + std::to_string(n++) + ".wav", c.options);
        ASSERT_NE(s, nullptr);
        ALint size = 0, bits = 0, channels = 0, rate = 0;
        alGetBufferi(s->_buffer, AL_SIZE, &size);
        alGetBufferi(s->_buffer, AL_BITS, &bits);
        alGetBufferi(s->_buffer, AL_CHANNELS, &channels);
        alGetBufferi(s->_buffer, AL_FREQUENCY, &rate);
        EXPECT_EQ(size, c.size) << c.options;
        EXPECT_EQ(bits, c.bits) << c.options;
        EXPECT_EQ(channels, c.channels) << c.options;
        EXPECT_EQ(rate, c.rate) << c.options;
    }
}

TEST_F(Device, MusicPlaysWholeTunesOnItsOwnChannel) {
    const std::string first = Sox("tune1.wav", "-r 22050 -b 16 -c 2 synth 0.2 sine 500 vol 0.4");
    const std::string second = Sox("tune2.wav", "-r 22050 -b 16 -c 1 synth 0.2 sine 250 vol 0.4");
    // Strips the .wav extension and writes an Ogg Vorbis copy of the first tune beside it.
    Shell("oggenc -Q -o '" + first.substr(0, first.size() - 4) + ".ogg' '" + first + "'");
    gxtkAudio *audio = ear.device;
    // The bb_audio_ functions act on the device set here.
    bb_audio_SetAudioDevice(audio);
    EXPECT_EQ(bb_audio_PlayMusic((first.substr(0, first.size() - 4) + ".OGG").c_str(), 1), -1)
        << "file names are case-sensitive even where the extension is not";
    EXPECT_EQ(bb_audio_PlayMusic((first.substr(0, first.size() - 4) + ".ogg").c_str(), 1), 0);
    EXPECT_EQ(bb_audio_MusicState(), 1);
    // Playing with a loop value of 1 sets looping on the music source.
    EXPECT_EQ(SourceInt(gxtkAudio::kMusicChannel, AL_LOOPING), AL_TRUE);
    // Kept so the test can check that this buffer is released once a new tune replaces it.
    const ALuint firstBuffer = static_cast<ALuint>(SourceInt(gxtkAudio::kMusicChannel, AL_BUFFER));
    bb_audio_SetMusicVolume(0.5f);
    bb_audio_PauseMusic();
    EXPECT_EQ(bb_audio_MusicState(), 2);
    bb_audio_ResumeMusic();
    EXPECT_EQ(bb_audio_MusicState(), 1);
    ear.Wait(0.1);

    // The next tune replaces it; the old tune's buffer is released.
    EXPECT_EQ(bb_audio_PlayMusic(second.c_str(), 0), 0);
    EXPECT_NE(static_cast<ALuint>(SourceInt(gxtkAudio::kMusicChannel, AL_BUFFER)), firstBuffer);
    bb_audio_StopMusic();
    EXPECT_EQ(bb_audio_MusicState(), 0);
    // The release only takes effect when the discard queue is flushed.
    FlushDiscarded();
    EXPECT_FALSE(alIsBuffer(firstBuffer));
    // A missing file fails with -1.
    EXPECT_EQ(bb_audio_PlayMusic((WorkDir() / "no-such-tune.ogg").c_str(), 0), -1);
    // Clears the module's device before the fixture closes it.
    bb_audio_SetAudioDevice(nullptr);
}

TEST_F(Device, TheModuleWrapsSamplesInSounds) {
    const std::string path = Sox("module.wav", "-r 22050 -b 16 -c 1 synth 0.1 sine 440 vol 0.4");
    bb_audio_SetAudioDevice(ear.device);
    c_Sound *sound = bb_audio_LoadSound(path.c_str());
    ASSERT_NE(sound, nullptr);
    ASSERT_NE(sound->m_sample, nullptr);
    // Listed so that Finish deletes the sample while the device is still open.
    samples.push_back(sound->m_sample);
    EXPECT_EQ(bb_audio_LoadSound((WorkDir() / "absent.wav").c_str()), nullptr);
    // A null sound plays nothing and still returns 0.
    EXPECT_EQ(bb_audio_PlaySound(nullptr, 0, 0), 0);
    c_Sound empty;
    // A sound made by m_new2 has no sample. Playing it also returns 0 and leaves channel 0
    // stopped.
    empty.m_new2();
    EXPECT_EQ(bb_audio_PlaySound(&empty, 0, 0), 0);
    EXPECT_EQ(ear.device->ChannelState(0), 0);
    EXPECT_EQ(bb_audio_PlaySound(sound, 0, 1), 0);
    EXPECT_EQ(ear.device->ChannelState(0), 1);
    bb_audio_SetChannelVolume(0, 0.3f);
    bb_audio_SetChannelPan(0, 0.5f);
    // The rate becomes the source's pitch and the volume becomes its gain. The pan is not read
    // back.
    bb_audio_SetChannelRate(0, 2.0f);
    ALfloat gain = 0, pitch = 0;
    alGetSourcef(ear.device->_channels[0]._source, AL_GAIN, &gain);
    alGetSourcef(ear.device->_channels[0]._source, AL_PITCH, &pitch);
    EXPECT_FLOAT_EQ(gain, 0.3f);
    EXPECT_FLOAT_EQ(pitch, 2.0f);
    bb_audio_StopChannel(0);
    EXPECT_EQ(ear.device->ChannelState(0), 0);
    delete sound;
    bb_audio_SetAudioDevice(nullptr);
}

}  // namespace
