#pragma once

// Whole-file reading and writing, file fingerprints and small path helpers.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "core/foundations/status.h"

namespace utils {

// True when something is at the path (a link followed to its target) that is
// not a regular file: a folder, a device, a pipe, a socket. Such a thing is
// refused before it is opened for reading: opening a pipe waits for a
// writer, and a device never ends.
bool IsNonRegularFile(const std::filesystem::path& path);

// Reads the whole file into `buffer`. A `max_size` of 0 means no limit. With
// `truncate` set and a limit given, a longer file yields its first `max_size`
// bytes; without it a longer file gives too_big. Results: ok, not_a_file
// (something that is not a regular file, never opened), not_found (the file
// cannot be opened), too_big, incomplete (fewer bytes arrived than the
// file's size). The buffer is untouched on not_a_file, not_found and
// too_big; on incomplete it holds what arrived.
Status ReadFileBytes(const std::filesystem::path& path, std::vector<uint8_t>& buffer,
                     uint64_t max_size, bool truncate);

// Makes `bytes` the whole new contents of the file, through a
// ReplacementFile: a failed write leaves the old file as it was and no
// partial file behind. Results: ok or error_saving_file.
Status WriteFileBytes(const std::filesystem::path& path, const uint8_t* bytes, size_t length);
inline Status WriteFileBytes(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
  return WriteFileBytes(path, bytes.data(), bytes.size());
}

// The new version of a file while it is written: a hidden file beside the
// target (".name.tmp<pid>-<n>") that takes the target's place only when
// complete and on disk (Commit). A failure, a full disk or a kill leaves the
// earlier file byte for byte and nothing half-written under its name. Every
// writer of the programs goes through it: WriteFileBytes for bytes made in
// memory, the recorders streaming into it.
//
// A device or other special file at the target (/dev/full, a pipe) is
// written in place, and a symbolic link is written through to the file it
// names. A replaced file keeps its permissions. Opening first removes what
// earlier writers of the same target that were killed left behind
// (RemoveStaleTemporaries). Destroying the object without Commit abandons
// the new version.
class ReplacementFile {
 public:
  ReplacementFile() = default;
  ~ReplacementFile() { Abandon(); }
  ReplacementFile(const ReplacementFile&) = delete;
  ReplacementFile& operator=(const ReplacementFile&) = delete;

  // Starts a new version of `target` (abandoning one begun before). Results:
  // ok or error_opening_file (no such folder, a folder at the target, no
  // room for another file).
  Status Open(const std::filesystem::path& target);
  bool IsOpen() const { return m_fd >= 0; }
  // The open file for write(2); -1 when none.
  int Descriptor() const { return m_fd; }
  // A stdio stream over the file, for writers that use one; owned here
  // (Commit and Abandon close it). Null when no file is open.
  std::FILE* Stream();
  // The file being written (the temporary, or the target when written in
  // place), for a library that opens it by name: the library must have
  // closed it again before Commit.
  const std::filesystem::path& WritingPath() const { return m_writing; }
  // Whether the file is written in place (a special file): nothing is
  // renamed, and nothing is removed on failure.
  bool WritesInPlace() const { return m_inPlace; }

  // Puts what was written on disk and in the target's place. Results: ok,
  // or error_saving_file with the new version removed and the target as it
  // was. Nothing is open afterwards either way.
  Status Commit();
  // Closes and removes the new version; the target stays as it was.
  void Abandon();

 private:
  bool CloseFile();

  std::filesystem::path m_target;
  std::filesystem::path m_writing;
  std::FILE* m_stream = nullptr;
  int m_fd = -1;
  bool m_inPlace = false;
  bool m_replaces = false;
  unsigned m_mode = 0;
};

// Removes the hidden temporaries that writers of exactly this target left
// behind when they were killed: a temporary goes when the process its name
// holds no longer runs and no writer holds the file locked. A writer locks
// its temporary while it is open, so a live writer keeps its file whether
// it runs in this process, in another or on another machine sharing the
// folder (where process ids mean nothing here). A target whose name is too
// long to stand whole in a temporary's name is left alone. Returns how many
// were removed.
size_t RemoveStaleTemporaries(const std::filesystem::path& target);

// The zlib CRC-32 of the file's bytes as eight lower-case hex digits. `out`
// is set only on success (not_found, incomplete otherwise).
Status FileCRC32(const std::filesystem::path& path, std::string& out);

// The SHA-1 digest of the file's bytes as 40 lower-case hex digits. `out` is
// set only on success (not_found, incomplete otherwise).
Status FileSHA1(const std::filesystem::path& path, std::string& out);

// A relative `path` becomes `base` joined with it, made canonical (the file
// must exist; dot elements and symbolic links are resolved): true. When the
// file does not exist the path stays the joined path: false. An absolute path
// is left alone: false.
bool ResolveRelativeTo(const std::filesystem::path& base, std::filesystem::path& path);

// Gives `name` the extension `extension` (written without its dot): appended
// after a '.' when the name holds none, else replacing everything from the
// last '.' on.
void SetExtension(std::string& name, std::string_view extension);

}  // namespace utils
