/*
 * Writes a ZIP archive holding one deflated member, and reports whether every step succeeded.
 */
#pragma once

// ZIP archives of one member for the tests, written with minizip's writer.

#include <zip.h>

#include <filesystem>
#include <string>
#include <vector>

namespace velvtest {

inline bool MakeZip(const std::filesystem::path& path, const std::string& member,
                    const std::vector<unsigned char>& data) {
  zipFile zf = zipOpen64(path.c_str(), APPEND_STATUS_CREATE);
  if (zf == nullptr) return false;
  zip_fileinfo info{};
  bool ok = zipOpenNewFileInZip64(zf, member.c_str(), &info, nullptr, 0, nullptr, 0, nullptr,
                                  Z_DEFLATED, 9, 0) == ZIP_OK;
  ok = ok && zipWriteInFileInZip(zf, data.data(), static_cast<unsigned>(data.size())) == ZIP_OK;
  ok = ok && zipCloseFileInZip(zf) == ZIP_OK;
  // zipClose stands first so that the archive is closed even when an earlier step failed; after
  // the && it would then be skipped.
  return zipClose(zf, nullptr) == ZIP_OK && ok;
}

}  // namespace velvtest
