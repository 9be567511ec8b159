#include "framework/assets.h"

#include "engine/audio/audio.h"
#include "engine/files/files.h"
#include "engine/graphics/graphics.h"
#include "framework/numeric.h"
#include "framework/random.h"
#include "framework/settings.h"
#include "framework/state.h"
#include "framework/text.h"

using uzar::Clamp;

namespace {

constexpr int kGlyphSize = 64;
constexpr int kGlyphs = 128;

String GameFolder() { return String(bb_uzar_UZAR_GameNum) + "/"; }

// Whether count frames of w x h, laid left to right and then top to bottom,
// fit on a sheet of sheetW x sheetH.
bool FramesFit(int w, int h, int count, int sheetW, int sheetH) {
    if (w > sheetW || h > sheetH) return false;
    if (count <= 1 || w <= 0) return true;
    const long long perRow = sheetW / w;
    const long long rows = (count + perRow - 1) / perRow;
    return rows * h <= sheetH;
}

// An image set cut from a data file, or null when the file is missing,
// unreadable, or too small for the frames asked of it: a sheet that cannot
// hold its frames is treated as no sheet at all.
c_Image *LoadFrames(String file, int w, int h, int count) {
    if (!bb_graphics_device) return nullptr;
    gxtkSurface *surface = bb_graphics_device->LoadSurface(bb_data_FixDataPath(file));
    if (!surface) return nullptr;
    if (!FramesFit(w, h, count, surface->Width(), surface->Height())) {
        delete surface;
        return nullptr;
    }
    return (new c_Image)->m_new()->p_Init2(surface, 0, 0, w, h, count, c_Image::CentreHandle, nullptr, 0, 0,
                                           surface->Width(), surface->Height());
}

// A slot owns its image: loading into it again frees the old one with its
// texture first, so reloading a slot (the tower, level by level) holds on to
// nothing.
void SetImage(int slot, c_Image *image) {
    delete bb_uzar_UZAR_Img[slot];
    bb_uzar_UZAR_Img[slot] = image;
}

}  // namespace

String bb_uzar_ImageFile(int slot, String name) {
    return (slot >= kFirstCommonSlot ? String("common/") : GameFolder()) + name + ".png";
}

String bb_uzar_SoundFile(int slot) {
    String number = slot < 10 ? "00" + String(slot) : "0" + String(slot);
    return (slot >= kFirstCommonSlot ? String("common/") : GameFolder() + "sfx/") + number + ".wav";
}

String bb_uzar_TuneFile(String name) { return GameFolder() + "sfx/" + name + ".ogg"; }

int bb_uzar_LoadImg(int slot, String name, int frameWidth, int frameHeight, int frameCount) {
    if (slot < 0 || slot >= kImageSlots) return 0;
    bb_uzar_UZAR_ImgD[slot] = frameCount;
    bb_uzar_UZAR_ImgW[slot] = static_cast<float>(frameWidth);
    bb_uzar_UZAR_ImgH[slot] = static_cast<float>(frameHeight);
    SetImage(slot, nullptr);
    SetImage(slot, LoadFrames(bb_uzar_ImageFile(slot, name), frameWidth, frameHeight, frameCount));
    return 0;
}

int bb_uzar_LoadFont(int slot, String name) {
    if (slot < 0 || slot >= kImageSlots) return 0;
    SetImage(slot, nullptr);
    SetImage(slot, LoadFrames(bb_uzar_ImageFile(slot, name), kGlyphSize, kGlyphSize, kGlyphs));
    bb_uzar_UZAR_ImgD[slot] = kGlyphs;
    bb_uzar_UZAR_Font = slot;
    return 0;
}

int bb_uzar_LoadSFX(int slot) {
    if (slot < 0 || slot >= kSoundSlots) return 0;
    // The slot's previous sound is given back first, as image slots do: the
    // loader fills some slots more than once. A buffer still playing goes
    // through the audio device's deletion queue.
    if (c_Sound *old = bb_uzar_UZAR_SFX[slot]) {
        bb_uzar_UZAR_SFX[slot] = nullptr;
        delete old->m_sample;
        delete old;
    }
    bb_uzar_UZAR_SFX[slot] = bb_audio_LoadSound(bb_uzar_SoundFile(slot));
    return 0;
}

int bb_uzar_PlaySFX(int slot, float rate, float volume, float pan) {
    float pitch = 1;
    if (rate != kRandomPitch) {
        pitch = Clamp(rate, 0.4f, 3.0f);
    } else {
        // The generator moves on even for the sounds that keep their pitch.
        const float r = bb_random_Rnd();
        if (slot <= kLastPitchedSlot) pitch = Clamp(0.7f + 0.6f * r, 0.4f, 3.0f);
    }
    volume = Clamp(volume, 0.0f, 0.99f);
    pan = Clamp(pan, -1.0f, 1.0f);
    const int setting = uzar::ClampVolume(setEffectVolume);
    if (slot < 0 || slot >= kSoundSlots || !bb_uzar_UZAR_SFX[slot]) return 0;

    bb_uzar_UZAR_LChan = (bb_uzar_UZAR_LChan + 1) % kEffectChannels;
    const int channel = bb_uzar_UZAR_LChan;
    bb_audio_StopChannel(channel);
    bb_audio_PlaySound(bb_uzar_UZAR_SFX[slot], channel, 0);
    bb_audio_SetChannelRate(channel, pitch);
    bb_audio_SetChannelVolume(channel, volume * static_cast<float>(setting) * 0.1f);
    bb_audio_SetChannelPan(channel, pan);
    return 0;
}

int bb_uzar_PlayTune(String name, int flags) {
    if (name == String("-1") && !bb_uzar_UZAR_LastTune.Empty()) name = bb_uzar_UZAR_LastTune;
    if (name.Empty()) return 0;
    bb_uzar_UZAR_LastTune = name;
    if (bb_uzar_UZAR_MusicPlaying != kMusicStopped) {
        bb_audio_StopMusic();
        bb_uzar_UZAR_MusicPlaying = kMusicStopped;
    }
    bb_audio_PlayMusic(bb_uzar_TuneFile(name), flags);
    // A tune that failed to load still counts as playing.
    bb_uzar_UZAR_MusicPlaying = kMusicPlaying;
    uzar::ApplyMusicVolume();
    return 0;
}

int bb_uzar_StopTune() {
    bb_audio_StopMusic();
    bb_uzar_UZAR_MusicPlaying = kMusicStopped;
    return 0;
}

int bb_uzar_PauseTune() {
    if (bb_uzar_UZAR_MusicPlaying == kMusicPlaying) {
        bb_uzar_UZAR_MusicPlaying = kMusicPaused;
        bb_audio_PauseMusic();
    }
    return 0;
}

int bb_uzar_ResumeTune() {
    if (bb_uzar_UZAR_MusicPlaying == kMusicPaused) {
        bb_uzar_UZAR_MusicPlaying = kMusicPlaying;
        bb_audio_ResumeMusic();
    }
    return 0;
}
