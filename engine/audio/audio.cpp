#include "engine/audio/audio.h"

gxtkAudio *bb_audio_device = nullptr;

gxtkAudio::gxtkAudio() {}
int gxtkAudio::Suspend() { return 0; }
int gxtkAudio::Resume() { return 0; }

unsigned char *gxtkLoadAudioData(BBGame &, String, int *, int *, int *, int *) { return nullptr; }
