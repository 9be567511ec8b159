// Audio layer interface used by the application delegate. (Seam: the device,
// sound loading and audio module are filled in by the audio work.)
#pragma once

#include "engine/app/bbgame.h"

class gxtkAudio : public Object {
public:
    gxtkAudio();
    virtual int Suspend();
    virtual int Resume();
};

extern gxtkAudio *bb_audio_device;

// Decodes a WAV or Ogg Vorbis file found through the game's path mapping.
unsigned char *gxtkLoadAudioData(BBGame &game, String path, int *length, int *channels, int *format, int *hertz);
