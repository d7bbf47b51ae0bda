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

// Whether the user may not write the file at the path: it has no write
// permission for anyone (a file made read-only, which counts as read-only
// for the superuser too, whom the system would let write it) or this process
// may not write it (another user's file, a read-only mount). False when
// nothing is there.
bool IsReadOnlyFile(const std::filesystem::path& path);

// What a writer tells ReplacementFile of the kind of file it writes.
struct ReplacementKind {
  // The kind in messages: "snapshot", "GIF", "audio recording".
  std::string_view name = "file";
  // Mends a file that a killed writer of this kind left (where the format
  // allows: the sizes a WAV header was to be given, a GIF's trailer) and
  // says what it holds, "312 frames, 6.24 seconds". Null, or an empty
  // answer: its size is said.
  std::string (*mendKept)(const std::filesystem::path& kept) = nullptr;
  // Whether Open logs what it kept; a writer that hands those messages to
  // its user itself (KeptFiles) turns this off.
  bool logKept = true;
};

// A file that a killed writer left beside its target, kept under a name of
// its own, and the message that says so.
struct KeptFile {
  std::filesystem::path path;
  std::string message;
};

// Makes `bytes` the whole new contents of the file, through a
// ReplacementFile: a failed write leaves the old file as it was and no
// partial file behind. Results: ok, read_only (the file or the file system
// is read-only: nothing is written) or error_saving_file; the cause in words
// is LastWriteFailure().
Status WriteFileBytes(const std::filesystem::path& path, const uint8_t* bytes, size_t length,
                      const ReplacementKind& kind = {});
inline Status WriteFileBytes(const std::filesystem::path& path, const std::vector<uint8_t>& bytes,
                             const ReplacementKind& kind = {}) {
  return WriteFileBytes(path, bytes.data(), bytes.size(), kind);
}

// Why the last write of this thread through ReplacementFile or
// WriteFileBytes failed, in words: "the file is read-only", "the name is too
// long: 260 bytes, where the file system takes at most 255", "the disk is
// full". Empty while the last one has not failed.
const std::string& LastWriteFailure();
// Forgets the cause, for a caller that reads it after a call that may fail
// without writing.
void ClearLastWriteFailure();

// The new version of a file while it is written: a hidden file beside the
// target (".name.tmp<pid>-<n>") that takes the target's place only when
// complete and on disk (Commit). A failure, a full disk or a kill leaves the
// earlier file byte for byte and nothing half-written under its name. Every
// writer of the programs goes through it: WriteFileBytes for bytes made in
// memory, the recorders streaming into it.
//
// A target the user cannot write (IsReadOnlyFile) is refused, never renamed
// over, and so is a name longer than the file system takes (the rename at
// the end would fail). A device or other special file at the target
// (/dev/full, a pipe) is written in place, and a symbolic link is written
// through to the file it names. A replaced file keeps its permissions.
// Opening first keeps what earlier writers of the same target that were
// killed left behind (KeepStaleTemporaries). Destroying the object without
// Commit abandons the new version.
class ReplacementFile {
 public:
  ReplacementFile() = default;
  ~ReplacementFile() { Abandon(); }
  ReplacementFile(const ReplacementFile&) = delete;
  ReplacementFile& operator=(const ReplacementFile&) = delete;

  // Starts a new version of `target` (abandoning one begun before). Results:
  // ok, read_only (the target or the file system is read-only) or
  // error_opening_file (no such folder, a folder at the target, a name too
  // long, no room for another file); the cause is LastWriteFailure().
  Status Open(const std::filesystem::path& target, const ReplacementKind& kind = {});
  bool IsOpen() const { return m_fd >= 0; }
  // What the last Open kept of killed writers' files.
  const std::vector<KeptFile>& KeptFiles() const { return m_kept; }
  // Whether the file begun last replaces one that was there.
  bool ReplacesFile() const { return m_replaces; }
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
  // or error_saving_file with the new version removed, the target as it was
  // and the cause in LastWriteFailure(). Nothing is open afterwards either
  // way.
  Status Commit();
  // Closes and removes the new version; the target stays as it was.
  void Abandon();

 private:
  bool CloseFile();

  std::filesystem::path m_target;
  std::filesystem::path m_writing;
  std::vector<KeptFile> m_kept;
  std::FILE* m_stream = nullptr;
  int m_fd = -1;
  bool m_inPlace = false;
  bool m_replaces = false;
  unsigned m_mode = 0;
};

// Keeps what writers of exactly this target left behind when they were
// killed: a hidden temporary whose process no longer runs and that no writer
// holds locked is renamed beside the target, "name-unfinished.ext" (or
// "name-unfinished-2.ext" and so on: nothing is renamed over), mended and
// described by the kind's mendKept. A writer locks its temporary while it is
// open, so a live writer keeps its file whether it runs in this process, in
// another or on another machine sharing the folder (where process ids mean
// nothing here). A target whose name is too long to stand whole in a
// temporary's name is left alone. Returns what was kept, each with the
// message that says where it is and what it holds.
std::vector<KeptFile> KeepStaleTemporaries(const std::filesystem::path& target,
                                           const ReplacementKind& kind = {});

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
