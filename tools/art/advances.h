// The framework's fixed advances of the text font at scale 1, for character
// codes 32..127: the font art is fitted to them, and the preview lays text
// out with them.
#pragma once

namespace art {

inline constexpr int kFontAdvance[96] = {
    24, 9,  17, 22, 22, 22, 22, 9,  15, 15, 23, 22, 9,  22, 9,  22,  // space ! " # $ % & ' ( ) * + , - . /
    22, 22, 22, 22, 22, 22, 22, 22, 22, 22, 9,  9,  22, 22, 22, 22,  // 0-9 : ; < = > ?
    22, 22, 22, 22, 22, 22, 22, 22, 22, 22, 22, 22, 22, 22, 22, 22,  // @ A-O
    22, 22, 22, 22, 22, 22, 22, 22, 22, 22, 22, 15, 22, 15, 22, 22,  // P-Z [ \ ] ^ _
    9,  22, 22, 22, 22, 22, 22, 22, 22, 11, 18, 22, 9,  22, 22, 22,  // ` a-o
    22, 22, 22, 22, 22, 22, 22, 22, 22, 22, 22, 18, 9,  18, 22, 0,   // p-z { | } ~ 127
};

}  // namespace art
