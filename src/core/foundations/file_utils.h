#pragma once

// Whole-file reading and writing, file fingerprints and small path helpers.

#include <cstddef>
#include <cstdint>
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

// Makes `bytes` the whole new contents of the file. The bytes go to a new
// file beside it that then replaces it, so a failed write leaves the old file
// as it was and no partial file behind. A device or other special file is
// written in place. Results: ok or error_saving_file.
Status WriteFileBytes(const std::filesystem::path& path, const uint8_t* bytes, size_t length);
inline Status WriteFileBytes(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
  return WriteFileBytes(path, bytes.data(), bytes.size());
}

// Remembers whether something was at a writer's target before the writer
// opened it, so that a write that fails can take away the file it created
// and leave no empty or broken file behind. Nothing that was there before is
// ever removed (a file it replaced, a device such as /dev/full, a link), and
// only a regular file is.
class CreatedFile {
 public:
  CreatedFile() = default;
  // Looks at the path; call it before opening the file.
  explicit CreatedFile(std::filesystem::path path);

  // Removes the file when it was not there before and is a regular file now;
  // true when it was removed. Forgets the path either way.
  bool RemoveIfCreated();
  // The file is complete: nothing is to be removed.
  void Keep() { m_path.clear(); }

 private:
  std::filesystem::path m_path;
  bool m_existed = true;
};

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
