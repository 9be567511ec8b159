// The audio device: 32 sound-effect channels and one music channel over
// OpenAL sources, playing whole decoded sounds held in OpenAL buffers
// (audio.cpp, library plim_openal); the sound decoders (audio_load.cpp) and
// the audio module the application uses on top of the device
// (audio_module.cpp), both in plim_audio, which links no OpenAL.
#pragma once

#include <cstdio>
#include <vector>

#include "engine/app/bbgame.h"


class gxtkSample : public Object {
public:
    gxtkSample() = default;
    explicit gxtkSample(unsigned int buffer) : _buffer(buffer) {}
    // A sound still playing may hold the buffer: it goes to the deletion
    // queue instead of being deleted here.
    ~gxtkSample() override;
    gxtkSample(const gxtkSample &) = delete;
    gxtkSample &operator=(const gxtkSample &) = delete;

    void SetBuffer(unsigned int buffer) { _buffer = buffer; }
    virtual int Discard();

    unsigned int _buffer = 0;
};

struct gxtkChannel {
    unsigned int _source = 0;      // 0 until the channel first needs one
    gxtkSample *_sample = nullptr;  // last sample started here
    int _flags = 0;                // non-zero = looping
    int _state = 0;                // 0 stopped, 1 playing, 2 paused
};

// What the audio module plays through: the OpenAL device of the desktop game
// object, or none at all in a headless run. Its type information lives with
// the module, so the layers above link no OpenAL even when the sanitizers
// check every call through it.
class bbAudioDevice : public Object {
public:
    ~bbAudioDevice() override;
    virtual int Suspend() = 0;
    virtual int Resume() = 0;
    virtual gxtkSample *LoadSample(String path) = 0;
    virtual int PlaySample(gxtkSample *sample, int channel, int flags) = 0;
    virtual int StopChannel(int channel) = 0;
    virtual int PauseChannel(int channel) = 0;
    virtual int ResumeChannel(int channel) = 0;
    virtual int ChannelState(int channel) = 0;
    virtual int SetVolume(int channel, float volume) = 0;
    virtual int SetPan(int channel, float pan) = 0;
    virtual int SetRate(int channel, float rate) = 0;
    virtual int PlayMusic(String path, int flags) = 0;
    virtual int StopMusic() = 0;
    virtual int PauseMusic() = 0;
    virtual int ResumeMusic() = 0;
    virtual int MusicState() = 0;
    virtual int SetMusicVolume(float volume) = 0;
};

class gxtkAudio : public bbAudioDevice {
public:
    static constexpr int kChannels = 33;
    static constexpr int kMusicChannel = 32;

    // Opens the default output. Without a device or context it warns once
    // and every later operation simply has no effect.
    gxtkAudio();
    // The program keeps its one device to the end; closing one (tests do)
    // releases its tune, its sources and the output.
    ~gxtkAudio() override;
    gxtkAudio(const gxtkAudio &) = delete;
    gxtkAudio &operator=(const gxtkAudio &) = delete;

    int Suspend() override;
    int Resume() override;
    gxtkSample *LoadSample(String path) override;
    virtual bool LoadSample__UNSAFE__(gxtkSample *sample, String path);
    int PlaySample(gxtkSample *sample, int channel, int flags) override;
    int StopChannel(int channel) override;
    int PauseChannel(int channel) override;
    int ResumeChannel(int channel) override;
    int ChannelState(int channel) override;
    int SetVolume(int channel, float volume) override;
    int SetPan(int channel, float pan) override;
    int SetRate(int channel, float rate) override;
    int PlayMusic(String path, int flags) override;
    int StopMusic() override;
    int PauseMusic() override;
    int ResumeMusic() override;
    int MusicState() override;
    int SetMusicVolume(float volume) override;

    static gxtkAudio *audio;

    // Whether the output opened: a device with a current context.
    bool HasOutput() const { return _output != nullptr; }

    gxtkChannel _channels[kChannels];

private:
    // The channel's source, generated on first use or borrowed from a
    // stopped effect channel when OpenAL has none left; 0 if neither works.
    unsigned int Source(int channel);
    // True when OpenAL reports the channel's source stopped.
    bool SourceStopped(int channel);

    gxtkSample *_music = nullptr;  // the tune PlayMusic loaded; owned here
    // The OpenAL device and context, known only to the device's own source
    // file so that no OpenAL type reaches the layers above; null without
    // an output.
    struct Output;
    Output *_output = nullptr;
};

// Deletes the queued buffers that no source holds any more; the others stay
// queued for the next call.
void FlushDiscarded();
// Buffer names waiting for deletion.
int DiscardedCount();
// The queue itself: samples (with the audio module) add to it, the device
// deletes from it.
std::vector<unsigned int> &bbDiscardedBuffers();

// Decoders for an open stream, reading from its current position (which is
// left wherever decoding stopped; the stream is not closed). Each returns
// one malloc'd block of interleaved PCM (free() it) with its length in
// sample frames, channel count, bytes per sample (1 unsigned, 2 signed
// little-endian) and rate; or null.
unsigned char *LoadWAV(std::FILE *file, int *length, int *channels, int *format, int *hertz);
unsigned char *LoadOGG(std::FILE *file, int *length, int *channels, int *format, int *hertz);

// Opens path through the game and decodes it by its extension (".wav" or
// ".ogg", any case); null for anything else or anything undecodable.
unsigned char *gxtkLoadAudioData(BBGame &game, String path, int *length, int *channels, int *format, int *hertz);

// The audio module.
class c_Sound : public Object {
public:
    c_Sound *m_new(gxtkSample *sample);
    c_Sound *m_new2();
    gxtkSample *m_sample = nullptr;
};

extern bbAudioDevice *bb_audio_device;

int bb_audio_SetAudioDevice(bbAudioDevice *device);
c_Sound *bb_audio_LoadSound(String path);
int bb_audio_PlaySound(c_Sound *sound, int channel, int flags);
int bb_audio_StopChannel(int channel);
int bb_audio_PauseChannel(int channel);
int bb_audio_ResumeChannel(int channel);
int bb_audio_ChannelState(int channel);
int bb_audio_SetChannelVolume(int channel, float volume);
int bb_audio_SetChannelPan(int channel, float pan);
int bb_audio_SetChannelRate(int channel, float rate);
int bb_audio_PlayMusic(String path, int flags);
int bb_audio_StopMusic();
int bb_audio_PauseMusic();
int bb_audio_ResumeMusic();
int bb_audio_MusicState();
int bb_audio_SetMusicVolume(float volume);
