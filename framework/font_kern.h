// Advance of each character code 32..143 of the text font at scale 1, in
// virtual units. The text layout reads it, and the font art is drawn to fit it.
#pragma once

namespace uzar {

inline constexpr int kFontKern[112] = {
    24, 9,  17, 22, 22, 22, 22, 9,  15, 15, 23, 22, 9,  22, 9,  22,  // space ! " # $ % & ' ( ) * + , - . /
    22, 22, 22, 22, 22, 22, 22, 22, 22, 22, 9,  9,  22, 22, 22, 22,  // 0-9 : ; < = > ?
    22, 22, 22, 22, 22, 22, 22, 22, 22, 22, 22, 22, 22, 22, 22, 22,  // @ A-O
    22, 22, 22, 22, 22, 22, 22, 22, 22, 22, 22, 15, 22, 15, 22, 22,  // P-Z [ \ ] ^ _
    9,  22, 22, 22, 22, 22, 22, 22, 22, 11, 18, 22, 9,  22, 22, 22,  // ` a-o
    22, 22, 22, 22, 22, 22, 22, 22, 22, 22, 22, 18, 9,  18, 22, 0,   // p-z { | } ~ 127
    0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,   // 128-143
};

}  // namespace uzar
