#include "core/foundations/file_utils.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <system_error>
#include <utility>

#include "core/foundations/formatting.h"

namespace utils {

namespace {

// Owns a file descriptor for the length of one operation.
class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }
  bool valid() const { return fd_ >= 0; }
  // Closes now and reports whether the close succeeded (a delayed write
  // error may only show here).
  bool Close() {
    int fd = fd_;
    fd_ = -1;
    return fd < 0 || ::close(fd) == 0;
  }

 private:
  int fd_;
};

// Reads up to `size` bytes; returns how many arrived before the end of the
// file or an error.
size_t ReadFully(int fd, uint8_t* data, size_t size) {
  size_t done = 0;
  while (done < size) {
    size_t want = std::min<size_t>(size - done, 1u << 30);
    ssize_t got = ::read(fd, data + done, want);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    done += static_cast<size_t>(got);
  }
  return done;
}

bool WriteFully(int fd, const uint8_t* data, size_t size) {
  size_t done = 0;
  while (done < size) {
    size_t want = std::min<size_t>(size - done, 1u << 30);
    ssize_t put = ::write(fd, data + done, want);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return false;
    done += static_cast<size_t>(put);
  }
  return true;
}

// Opens a file for reading as bytes. Only a regular file has a size to read
// to: a folder, a device (/dev/zero) or a pipe does not count as a file.
// O_NONBLOCK keeps the open of a pipe with no writer from waiting for one.
int OpenForReading(const std::filesystem::path& path, struct stat& st) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return -1;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// Reads a whole file without a limit, for the fingerprints.
Status ReadWhole(const std::filesystem::path& path, std::vector<uint8_t>& data) {
  return ReadFileBytes(path, data, 0, false);
}

// Writes straight into an existing special file (a device, a pipe): there
// is nothing to replace, and renaming over it would be wrong.
Status WriteInPlace(const std::filesystem::path& path, const uint8_t* bytes, size_t length) {
  Fd fd(::open(path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC));
  if (!fd.valid()) return Status::error_saving_file;
  if (!WriteFully(fd.get(), bytes, length)) return Status::error_saving_file;
  return fd.Close() ? Status::ok : Status::error_saving_file;
}

std::atomic<unsigned> g_temp_counter{0};

}  // namespace

bool IsNonRegularFile(const std::filesystem::path& path) {
  struct stat st {};
  return !path.empty() && ::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode);
}

Status ReadFileBytes(const std::filesystem::path& path, std::vector<uint8_t>& buffer,
                     uint64_t max_size, bool truncate) {
  if (IsNonRegularFile(path)) return Status::not_a_file;
  struct stat st {};
  Fd fd(OpenForReading(path, st));
  if (!fd.valid()) return Status::not_found;

  uint64_t size = st.st_size > 0 ? static_cast<uint64_t>(st.st_size) : 0;
  if (truncate && max_size != 0 && size > max_size) size = max_size;
  if (max_size != 0 && size > max_size) return Status::too_big;
  if (size > buffer.max_size()) return Status::too_big;

  buffer.resize(static_cast<size_t>(size));
  size_t got = ReadFully(fd.get(), buffer.data(), buffer.size());
  if (got < size) {
    buffer.resize(got);
    return Status::incomplete;
  }
  return Status::ok;
}

Status WriteFileBytes(const std::filesystem::path& path, const uint8_t* bytes, size_t length) {
  if (path.empty() || (bytes == nullptr && length > 0)) return Status::error_saving_file;

  // Write through a symbolic link to the file it names rather than replacing
  // the link with a plain file.
  std::filesystem::path target = path;
  std::error_code ec;
  if (std::filesystem::is_symlink(std::filesystem::symlink_status(path, ec))) {
    std::filesystem::path resolved = std::filesystem::weakly_canonical(path, ec);
    if (!ec) target = resolved;
  }

  struct stat st {};
  bool exists = ::stat(target.c_str(), &st) == 0;
  if (exists && S_ISDIR(st.st_mode)) return Status::error_saving_file;
  if (exists && !S_ISREG(st.st_mode)) return WriteInPlace(target, bytes, length);

  std::filesystem::path folder = target.parent_path();
  if (folder.empty()) folder = ".";
  std::filesystem::path temp;
  int raw = -1;
  // The temporary name must stay within the file system's name length even
  // for a long file name.
  const std::string stem = target.filename().string().substr(0, 200);
  for (int attempt = 0; attempt < 100 && raw < 0; ++attempt) {
    temp = folder / ("." + stem + ".tmp" + std::to_string(::getpid()) + "-" +
                     std::to_string(g_temp_counter.fetch_add(1)));
    // Created with the usual permissions (the process's umask applies),
    // as a plain new file would be.
    raw = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (raw < 0 && errno != EEXIST) break;
  }
  if (raw < 0) return Status::error_saving_file;
  Fd fd(raw);

  bool written = WriteFully(fd.get(), bytes, length);
  // A replaced file keeps its permissions.
  if (written && exists) written = ::fchmod(fd.get(), st.st_mode & 07777) == 0;
  // The data must be on disk before the rename makes it the file, or a crash
  // could leave an empty file where the old one was.
  if (written) written = ::fsync(fd.get()) == 0;
  if (!fd.Close()) written = false;
  if (written) written = ::rename(temp.c_str(), target.c_str()) == 0;
  if (!written) {
    ::unlink(temp.c_str());
    return Status::error_saving_file;
  }
  return Status::ok;
}

Status FileCRC32(const std::filesystem::path& path, std::string& out) {
  std::vector<uint8_t> data;
  Status status = ReadWhole(path, data);
  if (status != Status::ok) return status;
  uLong crc = crc32_z(0L, Z_NULL, 0);
  crc = crc32_z(crc, data.data(), data.size());
  char text[9];
  std::snprintf(text, sizeof(text), "%08lx", static_cast<unsigned long>(crc & 0xFFFFFFFFul));
  out = text;
  return Status::ok;
}

Status FileSHA1(const std::filesystem::path& path, std::string& out) {
  std::vector<uint8_t> data;
  Status status = ReadWhole(path, data);
  if (status != Status::ok) return status;
  out = SHA1Hex(memview(data.data(), data.size()));
  return Status::ok;
}

bool ResolveRelativeTo(const std::filesystem::path& base, std::filesystem::path& path) {
  if (path.is_absolute()) return false;
  std::filesystem::path joined = base / path;
  std::error_code ec;
  std::filesystem::path canonical = std::filesystem::canonical(joined, ec);
  if (ec) {
    path = joined;
    return false;
  }
  path = canonical;
  return true;
}

void SetExtension(std::string& name, std::string_view extension) {
  if (!extension.empty() && extension.front() == '.') extension.remove_prefix(1);
  // Only a dot in the last element of a path counts.
  size_t dot = name.rfind('.');
  size_t slash = name.rfind('/');
  if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) name.erase(dot);
  name += '.';
  name.append(extension);
}

}  // namespace utils

namespace utils {

CreatedFile::CreatedFile(std::filesystem::path path) : m_path(std::move(path)) {
  std::error_code ec;
  // A path that cannot be looked at counts as taken: it is never removed.
  m_existed = std::filesystem::symlink_status(m_path, ec).type() !=
              std::filesystem::file_type::not_found;
}

bool CreatedFile::RemoveIfCreated() {
  const std::filesystem::path path = std::move(m_path);
  m_path.clear();
  if (path.empty() || m_existed) return false;
  std::error_code ec;
  if (!std::filesystem::is_regular_file(std::filesystem::symlink_status(path, ec))) return false;
  return std::filesystem::remove(path, ec);
}

}  // namespace utils
