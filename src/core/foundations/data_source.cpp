#include "core/foundations/data_source.h"

#include <algorithm>
#include <climits>
#include <filesystem>
#include <system_error>

#include "core/foundations/file_utils.h"
#include "core/foundations/formatting.h"
#include "core/foundations/velvy_log.h"
#include "core/foundations/zip.h"

namespace {

char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool EqualsAsciiNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
  }
  return true;
}

// The extension of the last element of a name, from its last dot, dot
// included; empty for none.
std::string ExtensionOf(std::string_view name) {
  return std::filesystem::path(std::string(name)).extension().string();
}

bool IsMemberSeparator(char c) { return c == '/' || c == '\\'; }

// Splits a member name into its elements; either slash separates, runs of
// separators count as one, and a trailing separator is kept as an empty
// last element.
std::vector<std::string_view> NameElements(std::string_view name) {
  std::vector<std::string_view> elements;
  size_t pos = 0;
  while (pos < name.size()) {
    if (IsMemberSeparator(name[pos])) {
      if (pos == 0) elements.emplace_back("/");
      while (pos < name.size() && IsMemberSeparator(name[pos])) ++pos;
      if (pos == name.size()) elements.emplace_back();
      continue;
    }
    size_t stop = pos;
    while (stop < name.size() && !IsMemberSeparator(name[stop])) ++stop;
    elements.push_back(name.substr(pos, stop - pos));
    pos = stop;
  }
  return elements;
}

// Member names compare as paths: element by element, '/' and '\' alike,
// letter case significant.
bool SameMemberName(std::string_view a, std::string_view b) {
  return NameElements(a) == NameElements(b);
}

bool WithinLimit(uint64_t size, uint64_t max_size) { return max_size == 0 || size <= max_size; }

// Reads the member the archive stands on into `buffer`, sized in advance from
// the member's recorded size; never more than that size is read.
Status ReadCurrentMember(CZip& zip, std::vector<uint8_t>& buffer, uint64_t max_size) {
  uint64_t size = zip.Info().uncompressed_size;
  if (!WithinLimit(size, max_size)) return Status::too_big;
  if (size > buffer.max_size()) return Status::too_big;
  if (zip.OpenCurrentFile() != UNZ_OK) return Status::error_opening_file;
  buffer.resize(static_cast<size_t>(size));
  size_t done = 0;
  while (done < buffer.size()) {
    unsigned want = static_cast<unsigned>(std::min<size_t>(buffer.size() - done, INT_MAX));
    int got = zip.ReadCurrentFile(buffer.data() + done, want);
    if (got <= 0) break;
    done += static_cast<size_t>(got);
  }
  // Closing a member read to its end checks its CRC.
  const int closed = zip.CloseCurrentFile();
  if (done < buffer.size()) {
    buffer.resize(done);
    return Status::incomplete;
  }
  if (closed == UNZ_CRCERROR) {
    VelvyLog::Get().Log(2, "[ZIPR] The member \"" + zip.Name() + "\" of " +
                               zip.ArchivePath().string() +
                               " is damaged: its contents do not match their CRC");
    buffer.clear();
    return Status::malformed;
  }
  return Status::ok;
}

}  // namespace

std::ptrdiff_t ArchiveMemberSplit(std::string_view path) {
  // The archive's part is greedy: the split is at the last ".zip:" with at
  // least one character before it and one after it.
  constexpr std::string_view kMarker = ".zip:";
  if (path.size() < kMarker.size() + 2) return -1;
  for (size_t pos = path.size() - kMarker.size() - 1; pos >= 1; --pos) {
    if (EqualsAsciiNoCase(path.substr(pos, kMarker.size()), kMarker)) {
      return static_cast<std::ptrdiff_t>(pos + kMarker.size());
    }
  }
  return -1;
}

void AppendArchiveSeparator(std::string& path) { path += ':'; }

DataSource::DataSource(std::string_view utf8_path) {
  SetPath(std::filesystem::path(std::string(utf8_path)));
}

void DataSource::SetPath(const std::filesystem::path& path) {
  const std::string& text = path.native();
  std::ptrdiff_t split = ArchiveMemberSplit(text);
  if (split >= 0) {
    path_ = text.substr(0, static_cast<size_t>(split) - 1);
    kind_ = DataSourceKind::ArchiveMember;
    SetMember(std::string_view(text).substr(static_cast<size_t>(split)));
  } else {
    path_ = path;
    member_.clear();
    display_path_ = text;
    kind_ = DataSourceKind::File;
  }
}

void DataSource::SetMember(std::string_view member) {
  display_path_ = path_.native();
  member_ = member;
  if (!member_.empty()) {
    AppendArchiveSeparator(display_path_);
    display_path_ += member_;
  }
}

void DataSource::SetArchiveMember(const std::filesystem::path& archive, std::string_view member) {
  path_ = archive;
  kind_ = DataSourceKind::ArchiveMember;
  SetMember(member);
}

void DataSource::SetName(std::string_view name) {
  path_ = std::string(name);
  member_.clear();
  display_path_ = name;
  kind_ = DataSourceKind::Memory;
}

void DataSource::SetNameAndData(std::string_view name, const uint8_t* bytes, size_t length) {
  SetName(name);
  if (length > 0 && bytes != nullptr) {
    data_.assign(bytes, bytes + length);
  } else {
    data_.clear();
  }
  sha1_.clear();
}

void DataSource::MakeDummy(FileType type) {
  file_type_ = type;
  SetName(std::string("dummy") + std::string(FileTypeToExtension(type)));
}

Status DataSource::Load(uint64_t max_size) {
  wanted_extensions_.clear();
  return LoadInto(data_, max_size);
}

Status DataSource::LoadInto(std::vector<uint8_t>& buffer, uint64_t max_size) {
  sha1_.clear();
  const bool memory = kind_ == DataSourceKind::Memory;
  if (!memory) {
    data_.clear();
    modified_ = false;
  }

  Status status = Status::error_opening_file;
  switch (kind_) {
    case DataSourceKind::File: {
      bool resolved = false;
      if (!wanted_extensions_.empty() && EqualsAsciiNoCase(ExtensionOf(path_.native()), ".zip")) {
        CZip zip(*this);
        for (int rc = zip.GoToFirstFile(); rc == UNZ_OK; rc = zip.GoToNextFile()) {
          if (zip.GetCurrentFileInfo() != UNZ_OK) break;
          if (!WithinLimit(zip.Info().uncompressed_size, max_size)) continue;
          std::string extension = ExtensionOf(zip.Name());
          bool wanted = std::any_of(wanted_extensions_.begin(), wanted_extensions_.end(),
                                    [&](const std::string& w) { return EqualsAsciiNoCase(extension, w); });
          if (!wanted) continue;
          kind_ = DataSourceKind::ArchiveMember;
          SetMember(zip.Name());
          status = ReadCurrentMember(zip, buffer, max_size);
          resolved = true;
          break;
        }
      }
      if (!resolved) status = utils::ReadFileBytes(path_, buffer, max_size, false);
      break;
    }
    case DataSourceKind::ArchiveMember: {
      CZip zip(*this);
      // An archive that is not there, or that holds no such member, is not
      // found; one that cannot be opened as an archive is the other case.
      std::error_code ec;
      status = zip.IsOpen() || !std::filesystem::exists(path_, ec) ? Status::not_found
                                                                    : Status::error_opening_file;
      for (int rc = zip.GoToFirstFile(); rc == UNZ_OK; rc = zip.GoToNextFile()) {
        if (zip.GetCurrentFileInfo() != UNZ_OK) break;
        if (SameMemberName(zip.Name(), member_)) {
          status = ReadCurrentMember(zip, buffer, max_size);
          break;
        }
      }
      break;
    }
    case DataSourceKind::Memory:
      if (data_.empty() || !WithinLimit(data_.size(), max_size)) {
        status = Status::too_big;
      } else {
        // A loader reading into a buffer of its own gets the bytes too.
        if (&buffer != &data_) buffer = data_;
        status = Status::ok;
      }
      break;
    case DataSourceKind::None:
      status = Status::error_opening_file;
      break;
  }

  if (status != Status::ok && !memory) {
    data_.clear();
    sha1_.clear();
    // A loader's own buffer holds no half file either.
    if (&buffer != &data_) buffer.clear();
  }
  return status;
}

const std::string& DataSource::GetSHA1() {
  if (sha1_.empty()) sha1_ = utils::SHA1Hex(memview(data_.data(), data_.size()));
  return sha1_;
}

bool DataSource::IsReadOnly() const {
  if (kind_ != DataSourceKind::File && kind_ != DataSourceKind::ArchiveMember) return false;
  // The rule every writer follows: no write permission for anyone, or none
  // for this process (another user's file, a read-only mount).
  return utils::IsReadOnlyFile(path_);
}
