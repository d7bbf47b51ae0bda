#pragma once

// Playing every input recording under a folder (--playrzxfolder), one worker
// per processor, and the collection of the files to play.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "core/foundations/status.h"

// One file of the folder list.
struct RecordingFolderEntry {
  std::filesystem::path path;
  // The SHA-1 digest of the file once played; the status text when it could
  // not be loaded.
  std::string resultText;
  // 0 not handed out, 2 handed to a player, 3 played to its end, 4 stopped
  // before its end, 5 could not be loaded.
  int32_t resultCode = 0;
};

// Splits an argument into the folder to walk and the pattern of the file
// names (empty for a folder or a file). Only a last element holding a
// wildcard ('*', '?', ';') is a pattern: a name without one that does not
// exist is a missing folder, left as it is.
void SplitFolderAndPattern(std::filesystem::path& path, std::string& pattern);
// The folder the argument would walk when that folder does not exist (the
// argument itself, or the folder in front of its wildcards); empty when it
// does, or when the argument names a file.
std::filesystem::path MissingRecordingFolder(const std::filesystem::path& argument);
// The regular expression of the wildcards in the path's last element ('?'
// one character, '*' any run, ';' between alternatives).
std::string WildcardsToRegex(const std::filesystem::path& path);
// A backslash before each character a regular expression treats specially.
void EscapeRegexCharacters(std::string& text);
// Appends the RZX files under the folder of the argument (and its
// sub-folders) that match its wildcards; true when the list is not empty.
bool CollectRecordingFiles(const std::filesystem::path& argument,
                           std::vector<RecordingFolderEntry>& list);

// Plays the recordings the --playrzxfolder argument names and prints the
// totals; false when a recording failed (lost sync, stopped, not loaded).
bool PlayRecordingFolder();
