// The text font's advances at scale 1, for character codes 32..143: the font
// art is fitted to them, and the preview lays text out with them.
#pragma once

#include "framework/font_kern.h"

namespace art {

inline constexpr const auto &kFontAdvance = uzar::kFontKern;

}  // namespace art
