// Numbered asset sets: image sets by slot (0..149) and sound effects by slot
// (0..99), their file names derived from the slot and the game number; sound
// effects on a rotating set of channels, and the background tune.
#pragma once

#include "engine/runtime/runtime.h"

// Slots from this one up come from the shared "common/" folder.
constexpr int kFirstCommonSlot = 70;
constexpr int kImageSlots = 150;
constexpr int kSoundSlots = 100;
// Effect channels 0..31 (the music has its own).
constexpr int kEffectChannels = 32;
// Effects above this slot (the shared interface sounds) keep their pitch.
constexpr int kLastPitchedSlot = 90;
// A rate of kRandomPitch picks a random pitch.
constexpr float kRandomPitch = -1.0f;

// Music states (bb_uzar_UZAR_MusicPlaying).
constexpr int kMusicStopped = 0;
constexpr int kMusicPlaying = 1;
constexpr int kMusicPaused = 2;

// Data-folder file names.
String bb_uzar_ImageFile(int slot, String name);
String bb_uzar_SoundFile(int slot);
String bb_uzar_TuneFile(String name);

int bb_uzar_LoadImg(int slot, String name, int frameWidth, int frameHeight, int frameCount);
int bb_uzar_LoadSFX(int slot);
// Plays an effect on the next channel; by default at a random pitch (pitch 1
// above kLastPitchedSlot), full volume and centred.
int bb_uzar_PlaySFX(int slot, float rate = kRandomPitch, float volume = 1, float pan = 0);
// Starts a tune from the game's folder; "-1" replays the last one. Flags 1
// loops it.
int bb_uzar_PlayTune(String name, int flags);
int bb_uzar_StopTune();
int bb_uzar_PauseTune();
int bb_uzar_ResumeTune();
