// Logical data paths, whole-file loading and the state store with its
// atomic text save. Nothing here knows about the game object: BBGame maps its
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
// file of a fixed name beside it (filePath + ".saving"), which is flushed to
// disk and renamed over the old file, so a crash, a kill or a full disk never
// leaves a half-written file behind, and any number of interrupted saves leave
// at most that one temporary file, which the next save reuses. Two programs
// saving the same file at once take turns. 0 on success, -1 if the temporary
// file cannot be created, -2 if it cannot be completely written or put in
// place (the old file is then untouched). On failure errno tells why.
int bbSaveTextFile(const String &filePath, const String &text);

// The marker file that the install rules put beside an installed executable.
extern const char *const bbInstalledMarker;

// Where the stored state lives. A copy run from its build tree keeps it in
// ".vantorstate" in the working folder. An installed copy (appFolder holds
// bbInstalledMarker) keeps it in $XDG_DATA_HOME/plimwick/.vantorstate, with
// ~/.local/share when XDG_DATA_HOME is unset or not an absolute path (the
// home folder from HOME, else the password database). These are the only
// environment variables the program reads, and only when installed. A profile
// still in the working folder is moved there first (copied whole and flushed
// to disk, then removed); while it cannot be moved it stays where it is and
// is read and written there, so it is never lost.
String bbStateFilePath(const String &appFolder);

// The stored text ("" when there is none or it cannot be read).
String bbLoadState(const String &appFolder);

// Saves the stored text where bbStateFilePath says, creating the installed
// copy's folder on the first save; the results of bbSaveTextFile.
int bbSaveState(const String &appFolder, const String &text);

// Year, month, day, hour, minute, second (local time) and 0, as many as the
// array holds (at most 7).
void bbFillDate(Array<int> date);

// One 4-byte little-endian integer, or -1 if fewer than 4 bytes remain.
int readInt(std::FILE *stream);
