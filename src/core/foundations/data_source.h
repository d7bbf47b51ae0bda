#pragma once

// The bytes of one input or output of the emulator together with its name: a
// plain file, a member of a ZIP archive ("games/pack.zip:dir/game.tap") or
// bytes made in memory. Sources are shared between the loader and whatever
// keeps the data, and have no lock: they are loaded and parsed on the thread
// that owns the host.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "core/foundations/file_types.h"
#include "core/foundations/status.h"

enum class DataSourceKind : int32_t {
  None = 0,           // nothing named yet
  File = 1,           // a plain file
  ArchiveMember = 2,  // a member of a ZIP archive
  Memory = 3,         // a name and bytes held in memory only
};

// The usual load limit for media (32 MiB).
inline constexpr uint64_t kDataSourceDefaultLimit = 33554432;

class DataSource {
 public:
  DataSource() = default;
  // Takes a UTF-8 path, which may name an archive member.
  explicit DataSource(std::string_view utf8_path);

  // Names a file, or an archive member when the path has the form
  // archive.zip:member (split at the last ".zip:" with text on both sides,
  // letter case ignored). Data, digest and file type are left alone.
  void SetPath(const std::filesystem::path& path);
  // Sets the member name and rebuilds the display path; the kind is left
  // alone.
  void SetMember(std::string_view member);
  // Names a member of the archive, whatever the archive's own name (a ZIP
  // archive named .p, say, which the path form archive.zip:member cannot
  // carry). Data, digest and file type are left alone.
  void SetArchiveMember(const std::filesystem::path& archive, std::string_view member);
  // Makes this a memory source under `name`; the data is left alone.
  void SetName(std::string_view name);
  // A memory source under `name` holding a copy of the bytes.
  void SetNameAndData(std::string_view name, const uint8_t* bytes, size_t length);
  void SetNameAndData(std::string_view name, const std::vector<uint8_t>& bytes) {
    SetNameAndData(name, bytes.data(), bytes.size());
  }
  // A memory source named "dummy" plus the type's extension, of that type.
  void MakeDummy(FileType type);

  // Loads the bytes into the source's own data (the wanted extensions are
  // emptied first). Every caller passes a limit; 0 means none.
  Status Load(uint64_t max_size);
  // Loads the bytes into `buffer`. A plain .zip path resolves to its first
  // member not above the limit whose extension is one of the wanted ones,
  // when any are set. Results: ok, error_opening_file, not_found, too_big,
  // incomplete. A failed load leaves a file or member source without data.
  Status LoadInto(std::vector<uint8_t>& buffer, uint64_t max_size);

  // The SHA-1 digest of the data as 40 lower-case hex digits, computed once
  // per load.
  const std::string& GetSHA1();

  // True when the file (for a member, the archive) cannot be written: it has
  // no write permission at all, or the file system refuses writing.
  bool IsReadOnly() const;

  const std::filesystem::path& GetPath() const { return path_; }
  const std::string& GetMember() const { return member_; }
  // The text shown to users and written to logs.
  const std::string& GetDisplayPath() const { return display_path_; }
  DataSourceKind GetKind() const { return kind_; }
  FileType GetFileType() const { return file_type_; }
  void SetFileType(FileType type) { file_type_ = type; }

  const std::vector<uint8_t>& GetData() const { return data_; }
  // For owners that rebuild the bytes in place; they set the modified flag.
  std::vector<uint8_t>& GetData() { return data_; }

  // Extensions with their dot (".dsk") a loader can read from a plain .zip.
  const std::vector<std::string>& GetWantedExtensions() const { return wanted_extensions_; }
  void SetWantedExtensions(std::vector<std::string> extensions) {
    wanted_extensions_ = std::move(extensions);
  }

  bool IsModified() const { return modified_; }
  void SetModified(bool modified) { modified_ = modified; }

 private:
  std::filesystem::path path_;
  std::string member_;
  std::string display_path_;
  DataSourceKind kind_ = DataSourceKind::None;
  FileType file_type_ = FileType::none;
  std::vector<uint8_t> data_;
  std::string sha1_;
  std::vector<std::string> wanted_extensions_;
  bool modified_ = false;
};

// Where the member name begins in an archive path, -1 when the path names no
// archive member.
std::ptrdiff_t ArchiveMemberSplit(std::string_view path);

// Appends the separator between an archive's path and a member's name.
void AppendArchiveSeparator(std::string& path);
