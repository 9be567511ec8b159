// Online score settings: the score keyword and the server's base address are
// read from a small settings file in the data folder ("online.cfg", lines
// "url=" and "keyword="), not built into the code. A missing, empty or
// invalid file turns online scores off: no request is ever made.
#pragma once

#include "engine/runtime/runtime.h"

// The score keyword; empty when online scores are off.
String bb_game_ScoreKeyword();
// The score server's base address ("http://host:port", maybe with a path);
// empty when off.
String bb_game_ScoreServer();

// Reads the settings text: every line blank, a "#" comment, "url=" or
// "keyword=", each key once. The keyword is 1 to 255 letters and spaces; the
// address is plain http with a host of letters, digits, dots and hyphens, an
// optional port 1 to 65535 and an optional path of plain characters, and no
// user, query or fragment (a trailing "/" is dropped). False, with both
// results empty, when the text is longer than kScoreSettingsBytes or anything
// in it is off.
constexpr int kScoreSettingsBytes = 4096;
bool bb_game_ParseScoreSettings(const String &text, String *url, String *keyword);

// Frees the finished score requests whose sockets are idle; returns how many
// are still waiting to be freed.
int bb_game_FreeFinishedRequests();

// An online name as it may be stored and shown: at most 13 characters, each
// outside 32..126 turned into a space.
String bb_game_OnlineName(const String &name);
