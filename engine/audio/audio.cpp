/*
 * Implements the audio device over OpenAL. The constructor opens a device and makes a context
 * current, and each of the 33 channels gets a source on first use. Each channel keeps its own
 * state (0 stopped, 1 playing, 2 paused), which is brought back in step with the source only when
 * a call finds a playing channel whose source has stopped. Each sample holds its whole decoded
 * sound in one buffer. Buffers that samples give up wait in a shared queue, which FlushDiscarded
 * empties before loads and plays; any name OpenAL refuses to delete stays queued. Without an
 * output, a sample loads empty.
 */
#include "engine/audio/audio.h"

#include <AL/al.h>
#include <AL/alc.h>

#include <cmath>
#include <cstdlib>
#include <vector>

#include "engine/files/files.h"

// Points at the most recently constructed device, so FlushDiscarded can reach its channels; the
// destructor clears it only while it still points at that device.
gxtkAudio *gxtkAudio::audio = nullptr;

// Exists only when the device opened and its context became current; the destructor makes no
// context current, then destroys the context and closes the device.
struct gxtkAudio::Output {
    ALCdevice *device = nullptr;
    ALCcontext *context = nullptr;
};

namespace {

// Buffer names given up by their samples, deleted once no source holds them.
std::vector<unsigned int> &discarded = bbDiscardedBuffers();

// Channels 0 to 32, where 32 is the music channel.
bool ValidChannel(int channel) { return channel >= 0 && channel < gxtkAudio::kChannels; }

// A channel without a source (0) reads as AL_INITIAL, so it never matches AL_STOPPED, AL_PLAYING
// or AL_PAUSED in the checks below.
ALint SourceState(ALuint source) {
    ALint state = AL_INITIAL;
    if (source) alGetSourcei(source, AL_SOURCE_STATE, &state);
    return state;
}

// Takes the decoder's bytes per sample and channel count; any other pairing gives 0, and the
// failure alBufferData then raises is reported by the loader.
ALenum BufferFormat(int bytes, int channels) {
    if (bytes == 1 && channels == 1) return AL_FORMAT_MONO8;
    if (bytes == 1 && channels == 2) return AL_FORMAT_STEREO8;
    if (bytes == 2 && channels == 1) return AL_FORMAT_MONO16;
    if (bytes == 2 && channels == 2) return AL_FORMAT_STEREO16;
    return 0;
}

// Prints the low 16 bits as four hex digits; for example, error 40963 gives shifts 12, 8, 4, 0 →
// A, 0, 0, 3, so "0xA003".
String ErrorCode(ALenum error) {
    static const char digits[] = "0123456789ABCDEF";
    std::string hex = "0x";
    for (int shift = 12; shift >= 0; shift -= 4) hex += digits[(error >> shift) & 15];
    return String(hex.c_str());
}

}  // namespace


void FlushDiscarded() {
    if (discarded.empty()) return;
    // A stopped source still holds its buffer; let go of it so the buffer
    // can be deleted. That includes channels stopped by StopChannel, whose
    // buffer would otherwise stay until the source is used again.
    if (gxtkAudio *device = gxtkAudio::audio) {
        for (gxtkChannel &chan : device->_channels)
            if (chan._source && SourceState(chan._source) == AL_STOPPED) alSourcei(chan._source, AL_BUFFER, 0);
    }
    std::vector<ALuint> kept;
    for (ALuint buffer : discarded) {
        // Clearing the error first means the check after the delete sees only that delete's
        // result; a refused name is kept for the next flush.
        alGetError();
        alDeleteBuffers(1, &buffer);
        if (alGetError() != AL_NO_ERROR) kept.push_back(buffer);
    }
    discarded.swap(kept);
}

gxtkAudio::gxtkAudio() {
    // The device registers itself before its output is known, so FlushDiscarded reaches its
    // channels even when no output opens.
    audio = this;
    ALCdevice *device = alcOpenDevice(nullptr);
    // If the default device fails, two devices are then tried by name.
    if (!device) device = alcOpenDevice("Generic Hardware");
    if (!device) device = alcOpenDevice("Generic Software");
    ALCcontext *context = nullptr;
    static bbWarning noOutput("audio");
    if (!device) {
        noOutput.Report([] { return String("alcOpenDevice failed; the game runs without sound"); });
    } else {
        context = alcCreateContext(device, nullptr);
        if (!context) {
            noOutput.Report([] { return String("alcCreateContext failed; the game runs without sound"); });
        } else if (!alcMakeContextCurrent(context)) {
            noOutput.Report([] { return String("alcMakeContextCurrent failed; the game runs without sound"); });
        }
    }
    // A context that is not current plays nothing either, but is still the
    // device's to destroy.
    if (device && context && alcGetCurrentContext() == context) {
        _output = new Output{device, context};
    } else {
        if (context) alcDestroyContext(context);
        if (device) alcCloseDevice(device);
    }
    // Distance attenuation is off, so the position SetPan gives a source changes only its
    // direction, not its loudness.
    alDistanceModel(AL_NONE);
    for (gxtkChannel &chan : _channels) chan = gxtkChannel();
    // The music channel takes its source before any effect can use up OpenAL's supply, and the
    // borrowing in Source looks only at effect channels.
    Source(kMusicChannel);
}

gxtkAudio::~gxtkAudio() {
    // Stopping every channel first, and deleting the tune (which queues its buffer), lets
    // FlushDiscarded detach the stopped sources and delete the queued buffers before the sources
    // go.
    for (int channel = 0; channel < kChannels; ++channel) StopChannel(channel);
    delete _music;
    FlushDiscarded();
    for (gxtkChannel &chan : _channels)
        if (chan._source) alDeleteSources(1, &chan._source);
    if (audio == this) audio = nullptr;
    if (_output) {
        alcMakeContextCurrent(nullptr);
        alcDestroyContext(_output->context);
        alcCloseDevice(_output->device);
        delete _output;
        _output = nullptr;
    }
    // Buffer names belong to the device; any still queued died with it.
    discarded.clear();
}

unsigned int gxtkAudio::Source(int channel) {
    gxtkChannel &chan = _channels[channel];
    if (chan._source) return chan._source;
    // Clears any earlier error so the check below judges only this generation.
    alGetError();
    ALuint source = 0;
    alGenSources(1, &source);
    if (alGetError() == AL_NO_ERROR && source) {
        chan._source = source;
        return source;
    }
    // Out of sources: take one from an effect channel that has finished.
    for (int i = 0; i < kMusicChannel; ++i) {
        gxtkChannel &other = _channels[i];
        if (!other._source) continue;
        // A channel marked playing whose sound has ended counts as stopped, so its source can be
        // lent; a paused channel (2) keeps its source.
        if (other._state == 1 && SourceState(other._source) == AL_STOPPED) other._state = 0;
        if (other._state != 0) continue;
        chan._source = other._source;
        other._source = 0;
        return chan._source;
    }
    return 0;
}

bool gxtkAudio::SourceStopped(int channel) { return SourceState(_channels[channel]._source) == AL_STOPPED; }

int gxtkAudio::Suspend() {
    for (gxtkChannel &chan : _channels)
        if (chan._state == 1 && chan._source && SourceState(chan._source) == AL_PLAYING) alSourcePause(chan._source);
    return 0;
}

int gxtkAudio::Resume() {
    for (gxtkChannel &chan : _channels)
        if (chan._state == 1 && chan._source && SourceState(chan._source) == AL_PAUSED) alSourcePlay(chan._source);
    return 0;
}

gxtkSample *gxtkAudio::LoadSample(String path) {
    // Every load gives the queued buffers another chance at deletion.
    FlushDiscarded();
    auto *sample = new gxtkSample();
    if (!LoadSample__UNSAFE__(sample, path)) {
        delete sample;
        return nullptr;
    }
    return sample;
}

// Returns false, leaving the sample untouched, on missing or undecodable data or an OpenAL
// failure; returns true with no buffer when there is no output.
bool gxtkAudio::LoadSample__UNSAFE__(gxtkSample *sample, String path) {
    BBGame *game = BBGame::Game();
    if (!sample || !game) return false;
    int length = 0, channels = 0, format = 0, hertz = 0;
    unsigned char *data = game->LoadAudioData(path, &length, &channels, &format, &hertz);
    if (!data) {
        static bbWarning unloadable("audio");
        unloadable.Report([&] {
            return "no sound from " + path + " (missing, or not a PCM WAV or Ogg Vorbis file); not loaded";
        });
        return false;
    }
    // Without an output there is nothing to hold the sound: the sample stays
    // empty and plays nothing, and the missing output was reported already.
    if (!_output) {
        std::free(data);
        return true;
    }
    alGetError();
    ALuint buffer = 0;
    alGenBuffers(1, &buffer);
    if (const ALenum error = alGetError(); error != AL_NO_ERROR || !buffer) {
        std::free(data);
        static bbWarning noBuffer("audio");
        noBuffer.Report([&] { return "alGenBuffers failed (OpenAL error " + ErrorCode(error) + "); " + path + " not loaded"; });
        return false;
    }
    // Length counts sample frames, so for stereo 16-bit audio with 44100 frames: 2 × 44100 × 2 =
    // 176400 bytes. The product is formed in long long so it cannot overflow int before the cast.
    const long long bytes = static_cast<long long>(channels) * length * format;
    alBufferData(buffer, BufferFormat(format, channels), data, static_cast<ALsizei>(bytes), hertz);
    std::free(data);
    if (const ALenum error = alGetError(); error != AL_NO_ERROR) {
        alDeleteBuffers(1, &buffer);
        static bbWarning noData("audio");
        noData.Report([&] {
            return "alBufferData failed (OpenAL error " + ErrorCode(error) + ") for " + path + " (" + String(channels) +
                   " channels, " + String(format * 8) + " bits, " + String(hertz) + " Hz); not loaded";
        });
        return false;
    }
    sample->SetBuffer(buffer);
    return true;
}

int gxtkAudio::PlaySample(gxtkSample *sample, int channel, int flags) {
    if (!ValidChannel(channel)) return -1;
    FlushDiscarded();
    const ALuint source = Source(channel);
    if (!source) {
        // Without an output every channel is silent, and that was said once.
        if (_output) {
            static bbWarning noSource("audio");
            noSource.Report([&] {
                return "no OpenAL source free for channel " + String(channel) + "; sound not played";
            });
        }
        return -1;
    }
    gxtkChannel &chan = _channels[channel];
    // The source is stopped before its buffer changes, because OpenAL refuses a new buffer on a
    // playing or paused source; a null sample attaches buffer 0.
    alSourceStop(source);
    alSourcei(source, AL_BUFFER, sample ? static_cast<ALint>(sample->_buffer) : 0);
    // Any non-zero flags value loops.
    alSourcei(source, AL_LOOPING, flags ? AL_TRUE : AL_FALSE);
    alSourcePlay(source);
    chan._sample = sample;
    chan._flags = flags;
    chan._state = 1;
    return 0;
}

int gxtkAudio::StopChannel(int channel) {
    if (!ValidChannel(channel)) return 0;
    gxtkChannel &chan = _channels[channel];
    if (chan._state != 0) {
        if (chan._source) alSourceStop(chan._source);
        chan._state = 0;
    }
    return 0;
}

int gxtkAudio::PauseChannel(int channel) {
    if (!ValidChannel(channel)) return 0;
    gxtkChannel &chan = _channels[channel];
    if (chan._state != 1) return 0;
    // A playing channel whose sound has already ended becomes stopped rather than paused.
    if (SourceStopped(channel)) {
        chan._state = 0;
    } else {
        if (chan._source) alSourcePause(chan._source);
        chan._state = 2;
    }
    return 0;
}

int gxtkAudio::ResumeChannel(int channel) {
    if (!ValidChannel(channel)) return 0;
    gxtkChannel &chan = _channels[channel];
    if (chan._state != 2) return 0;
    if (chan._source) alSourcePlay(chan._source);
    chan._state = 1;
    return 0;
}

int gxtkAudio::ChannelState(int channel) {
    if (!ValidChannel(channel)) return 0;
    gxtkChannel &chan = _channels[channel];
    // The channel's state is brought in step with the source only here and in the checks above, so
    // a finished one-shot reads 1 until it is asked about.
    if (chan._state == 1 && SourceStopped(channel)) chan._state = 0;
    return chan._state;
}

int gxtkAudio::SetVolume(int channel, float volume) {
    if (!ValidChannel(channel)) return 0;
    // Asking for the source here creates or borrows one, so volume, pan and rate can be set before
    // the channel first plays.
    if (const ALuint source = Source(channel)) alSourcef(source, AL_GAIN, volume);
    return 0;
}

// Pan is an angle in radians around the listener: -1 is about 57 degrees to
// the left, 0 straight ahead.
int gxtkAudio::SetPan(int channel, float pan) {
    if (!ValidChannel(channel)) return 0;
    if (const ALuint source = Source(channel))
        alSource3f(source, AL_POSITION, std::sin(pan), 0.0f, -std::cos(pan));
    return 0;
}

int gxtkAudio::SetRate(int channel, float rate) {
    if (!ValidChannel(channel)) return 0;
    if (const ALuint source = Source(channel)) alSourcef(source, AL_PITCH, rate);
    return 0;
}

int gxtkAudio::PlayMusic(String path, int flags) {
    // The old tune is stopped before the new one loads; if the load fails, -1 is returned and the
    // old tune stays loaded but silent.
    StopMusic();
    gxtkSample *sample = LoadSample(path);
    if (!sample) return -1;
    // The previous tune has stopped; its buffer goes through the deletion
    // queue with the sample.
    if (_music) {
        // The channel drops its pointer before the sample is deleted, so it never refers to freed
        // memory.
        if (_channels[kMusicChannel]._sample == _music) _channels[kMusicChannel]._sample = nullptr;
        delete _music;
    }
    _music = sample;
    PlaySample(sample, kMusicChannel, flags);
    return 0;
}

int gxtkAudio::StopMusic() { return StopChannel(kMusicChannel); }
int gxtkAudio::PauseMusic() { return PauseChannel(kMusicChannel); }
int gxtkAudio::ResumeMusic() { return ResumeChannel(kMusicChannel); }
int gxtkAudio::MusicState() { return ChannelState(kMusicChannel); }
int gxtkAudio::SetMusicVolume(float volume) { return SetVolume(kMusicChannel, volume); }
