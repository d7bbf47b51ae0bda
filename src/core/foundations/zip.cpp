/*
 * Sorts out ZIP archives and walks their members through one minizip handle. Opening sets the
 * handle, or leaves it null, and the later calls test it before they reach minizip. A flag beside
 * the handle records whether a member is open, so that reads without one are refused and closing
 * the archive also ends the member.
 */
#include "core/foundations/zip.h"

#include <array>
#include <fstream>
#include <vector>

#include "core/foundations/data_source.h"
#include "core/foundations/file_utils.h"

bool IsZipArchiveFile(const std::filesystem::path& path) {
  if (utils::IsNonRegularFile(path)) return false;
  std::ifstream file(path, std::ios::binary);
  std::array<char, 4> signature{};
  if (!file.read(signature.data(), signature.size())) return false;
  // An archive without members starts with its end record instead of a local header, so it is
  // refused here.
  if (signature != std::array<char, 4>{'P', 'K', 3, 4}) return false;
  file.close();
  return CZip(path).IsOpen();
}

CZip::CZip(const DataSource& source) { Open(source.GetPath()); }

CZip::CZip(const std::filesystem::path& archive) { Open(archive); }

CZip::~CZip() { Close(); }

void CZip::Open(const std::filesystem::path& archive) {
  // A pipe would keep fopen waiting for a writer, a device never ends.
  if (utils::IsNonRegularFile(archive)) return;
  // minizip opens with fopen, which takes the path's bytes as they are.
  zip_ = unzOpen64(archive.c_str());
  // A failed open leaves the path empty, in step with the null handle.
  if (zip_ != nullptr) path_ = archive;
}

int CZip::GetCurrentFileInfo() {
  name_.clear();
  if (zip_ == nullptr) return UNZ_INTERNALERROR;
  // The first call passes no buffers and just learns the name's length, which sizes the buffer for
  // the second.
  int rc = unzGetCurrentFileInfo64(zip_, &info_, nullptr, 0, nullptr, 0, nullptr, 0);
  if (rc != UNZ_OK) return rc;
  // The stored name may be up to 65535 bytes; it is read whole so that long
  // names still match.
  std::vector<char> name(static_cast<size_t>(info_.size_filename) + 1, '\0');
  rc = unzGetCurrentFileInfo64(zip_, &info_, name.data(), static_cast<uLong>(name.size()),
                               nullptr, 0, nullptr, 0);
  if (rc != UNZ_OK) return rc;
  name_.assign(name.data(), static_cast<size_t>(info_.size_filename));
  return UNZ_OK;
}

void CZip::Close() {
  if (zip_ != nullptr) {
    if (member_open_) unzCloseCurrentFile(zip_);
    unzClose(zip_);
  }
  zip_ = nullptr;
  member_open_ = false;
  path_.clear();
}

int CZip::GoToFirstFile() { return zip_ ? unzGoToFirstFile(zip_) : UNZ_INTERNALERROR; }

int CZip::GoToNextFile() { return zip_ ? unzGoToNextFile(zip_) : UNZ_INTERNALERROR; }

int CZip::OpenCurrentFile() {
  if (zip_ == nullptr) return UNZ_INTERNALERROR;
  // Reopening restarts the member at its first byte.
  if (member_open_) {
    unzCloseCurrentFile(zip_);
    member_open_ = false;
  }
  int rc = unzOpenCurrentFile(zip_);
  member_open_ = rc == UNZ_OK;
  return rc;
}

int CZip::ReadCurrentFile(void* buffer, unsigned length) {
  if (zip_ == nullptr || !member_open_) return UNZ_INTERNALERROR;
  return unzReadCurrentFile(zip_, buffer, length);
}

int CZip::CloseCurrentFile() {
  if (zip_ == nullptr || !member_open_) return UNZ_INTERNALERROR;
  // Cleared before the call, because minizip ends the member even when it reports a checksum
  // error.
  member_open_ = false;
  return unzCloseCurrentFile(zip_);
}
