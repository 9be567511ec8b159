// The audio module the application plays through: sounds, channels and the
// tune, handed to whichever audio device the game object made (none in a
// headless run). Nothing here touches OpenAL: the device does.
#include "engine/audio/audio.h"
#include "engine/files/files.h"

#include <vector>

bbAudioDevice::~bbAudioDevice() = default;

// The vector is made with new and never deleted, so no static destructor ever runs on it, and
// samples destroyed late during program exit can still push onto it.
std::vector<unsigned int> &bbDiscardedBuffers() {
    static std::vector<unsigned int> &buffers = *new std::vector<unsigned int>;
    return buffers;
}

// A sample that still holds a buffer name hands it to the discarded list rather than releasing it
// here.
gxtkSample::~gxtkSample() {
    if (_buffer) bbDiscardedBuffers().push_back(_buffer);
}

// Zeroing _buffer after handing it over means the destructor, or a second Discard, adds nothing
// more, so each name is listed at most once.
int gxtkSample::Discard() {
    if (_buffer) {
        bbDiscardedBuffers().push_back(_buffer);
        _buffer = 0;
    }
    return 0;
}

int DiscardedCount() { return static_cast<int>(bbDiscardedBuffers().size()); }

// Null until bb_audio_SetAudioDevice is called; every wrapper below checks it and does nothing
// without a device.
bbAudioDevice *bb_audio_device = nullptr;

c_Sound *c_Sound::m_new(gxtkSample *sample) {
    m_sample = sample;
    return this;
}

c_Sound *c_Sound::m_new2() { return this; }

int bb_audio_SetAudioDevice(bbAudioDevice *device) {
    bb_audio_device = device;
    return 0;
}

c_Sound *bb_audio_LoadSound(String path) {
    if (!bb_audio_device) return nullptr;
    gxtkSample *sample = bb_audio_device->LoadSample(bb_data_FixDataPath(path));
    return sample ? (new c_Sound)->m_new(sample) : nullptr;
}

// A null sound, or one without a sample, is ignored; the result is always 0.
int bb_audio_PlaySound(c_Sound *sound, int channel, int flags) {
    if (bb_audio_device && sound && sound->m_sample) bb_audio_device->PlaySample(sound->m_sample, channel, flags);
    return 0;
}

int bb_audio_StopChannel(int channel) { return bb_audio_device ? bb_audio_device->StopChannel(channel) : 0; }
int bb_audio_PauseChannel(int channel) { return bb_audio_device ? bb_audio_device->PauseChannel(channel) : 0; }
int bb_audio_ResumeChannel(int channel) { return bb_audio_device ? bb_audio_device->ResumeChannel(channel) : 0; }
int bb_audio_ChannelState(int channel) { return bb_audio_device ? bb_audio_device->ChannelState(channel) : 0; }

int bb_audio_SetChannelVolume(int channel, float volume) {
    return bb_audio_device ? bb_audio_device->SetVolume(channel, volume) : 0;
}

int bb_audio_SetChannelPan(int channel, float pan) { return bb_audio_device ? bb_audio_device->SetPan(channel, pan) : 0; }

int bb_audio_SetChannelRate(int channel, float rate) {
    return bb_audio_device ? bb_audio_device->SetRate(channel, rate) : 0;
}

// -1 without a device, unlike the other wrappers, which give 0.
int bb_audio_PlayMusic(String path, int flags) {
    return bb_audio_device ? bb_audio_device->PlayMusic(bb_data_FixDataPath(path), flags) : -1;
}

int bb_audio_StopMusic() { return bb_audio_device ? bb_audio_device->StopMusic() : 0; }
int bb_audio_PauseMusic() { return bb_audio_device ? bb_audio_device->PauseMusic() : 0; }
int bb_audio_ResumeMusic() { return bb_audio_device ? bb_audio_device->ResumeMusic() : 0; }
int bb_audio_MusicState() { return bb_audio_device ? bb_audio_device->MusicState() : 0; }
int bb_audio_SetMusicVolume(float volume) { return bb_audio_device ? bb_audio_device->SetMusicVolume(volume) : 0; }
