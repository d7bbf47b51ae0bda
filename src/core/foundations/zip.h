#pragma once

// Reading members of ZIP archives: a thin layer over minizip's unzip.

#include <unzip.h>

#include <filesystem>
#include <string>

class DataSource;

// Whether the file's bytes are a ZIP archive, whatever its name says: it
// begins with a member's local header and minizip opens it.
bool IsZipArchiveFile(const std::filesystem::path& path);

class CZip {
 public:
  // Opens the archive named by the source's path. When it cannot be opened
  // the object stays closed and every later call fails.
  explicit CZip(const DataSource& source);
  explicit CZip(const std::filesystem::path& archive);
  CZip(const CZip&) = delete;
  CZip& operator=(const CZip&) = delete;
  virtual ~CZip();

  bool IsOpen() const { return zip_ != nullptr; }

  // Fills the information and the name of the member the archive stands on.
  // UNZ_INTERNALERROR when the archive is not open; on any failure the name
  // is emptied.
  int GetCurrentFileInfo();

  // Closes an open member and the archive, and forgets the archive's path.
  void Close();

  // minizip's own walk and read operations on the open archive; each gives
  // UNZ_INTERNALERROR when the archive is not open.
  int GoToFirstFile();
  int GoToNextFile();
  int OpenCurrentFile();
  // Bytes read (0 at the member's end), or a negative minizip error.
  int ReadCurrentFile(void* buffer, unsigned length);
  int CloseCurrentFile();

  // The member information from the last GetCurrentFileInfo.
  const unz_file_info64& Info() const { return info_; }
  // The member's name as stored in the archive (not cut short, however long).
  const std::string& Name() const { return name_; }
  const std::filesystem::path& ArchivePath() const { return path_; }
  // minizip's handle for operations not wrapped here; null when closed.
  unzFile Handle() const { return zip_; }

 private:
  void Open(const std::filesystem::path& archive);

  unz_file_info64 info_{};
  unzFile zip_ = nullptr;
  std::string name_;
  std::filesystem::path path_;
  bool member_open_ = false;
};
