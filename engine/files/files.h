// Logical data paths, whole-file loading and the atomic text save that the
// state store uses. Nothing here knows about the game object: BBGame maps its
// paths and then calls these.
#pragma once

#include <cstdio>

#include "engine/runtime/runtime.h"

// The folder holding the running executable, with '\' turned into '/' and
// cut before the last '/'. Empty if the platform cannot say.
String bbExecutableFolder();

// Maps "vantor://data/", "vantor://internal/" and "vantor://external/" below
// appPath; any other "vantor:" path maps to the empty path; anything else is
// returned unchanged. internalPath is worked out on first use and kept.
String bbMapLogicalPath(const String &appPath, String &internalPath, const String &path);

// Bare asset names resolve under "vantor://data/"; paths that already name a
// scheme or drive, or start with "./" or "/", are left alone.
String bb_data_FixDataPath(const String &path);

// Opens an already mapped path; the empty path opens nothing.
std::FILE *bbOpenMappedFile(const String &filePath, const String &mode);

// Reads the rest of a stream into one malloc'd block of exactly its size
// (never null for an open stream; a zero-length file gives a 1-byte block).
// The caller frees it with free().
unsigned char *bbReadWholeStream(std::FILE *stream, int *length);

// Replaces filePath with text encoded as UTF-8. The bytes go to a temporary
// file in the same folder, which is flushed to disk and renamed over the old
// file, so a crash or full disk never leaves a half-written file behind.
// 0 on success, -1 if the temporary file cannot be created, -2 if it cannot
// be completely written or put in place (the old file is then untouched).
int bbSaveTextFile(const String &filePath, const String &text);

// Year, month, day, hour, minute, second (local time) and 0, as many as the
// array holds (at most 7).
void bbFillDate(Array<int> date);

// One 4-byte little-endian integer, or -1 if fewer than 4 bytes remain.
int readInt(std::FILE *stream);
