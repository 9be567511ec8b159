// The audio device: 32 sound-effect channels and one music channel over
// OpenAL sources, playing whole decoded sounds held in OpenAL buffers
// (audio.cpp, library plim_openal); the sound decoders (audio_load.cpp) and
// the audio module the application uses on top of the device
// (audio_module.cpp), both in plim_audio, which links no OpenAL.
#pragma once

#include <cstdio>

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

class gxtkAudio : public Object {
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

    virtual int Suspend();
    virtual int Resume();
    virtual gxtkSample *LoadSample(String path);
    virtual bool LoadSample__UNSAFE__(gxtkSample *sample, String path);
    virtual int PlaySample(gxtkSample *sample, int channel, int flags);
    virtual int StopChannel(int channel);
    virtual int PauseChannel(int channel);
    virtual int ResumeChannel(int channel);
    virtual int ChannelState(int channel);
    virtual int SetVolume(int channel, float volume);
    virtual int SetPan(int channel, float pan);
    virtual int SetRate(int channel, float rate);
    virtual int PlayMusic(String path, int flags);
    virtual int StopMusic();
    virtual int PauseMusic();
    virtual int ResumeMusic();
    virtual int MusicState();
    virtual int SetMusicVolume(float volume);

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

extern gxtkAudio *bb_audio_device;

int bb_audio_SetAudioDevice(gxtkAudio *device);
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
