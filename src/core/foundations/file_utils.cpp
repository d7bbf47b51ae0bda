#include "core/foundations/file_utils.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <string_view>
#include <system_error>
#include <utility>

#include "core/foundations/formatting.h"
#include "core/foundations/text_utils.h"
#include "core/foundations/velvy_log.h"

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

std::atomic<unsigned> g_temp_counter{0};

thread_local std::string t_last_write_failure;

// Why a file could not be written at the path, in words, from the system's
// error.
std::string WriteErrorText(const std::filesystem::path& path, int error) {
  switch (error) {
    case EROFS: return "the file system is read-only";
    case ENOSPC:
    case EDQUOT: return "the disk is full";
    case ENAMETOOLONG: return "the name is too long";
    case EISDIR: return "it is a folder";
    default: break;
  }
  const std::filesystem::path folder = path.parent_path();
  if (error == ENOENT || error == ENOTDIR) {
    if (!folder.empty()) {
      std::error_code ec;
      const auto status = std::filesystem::status(folder, ec);
      if (!std::filesystem::exists(status)) return "the folder " + QuotedPath(folder) + " does not exist";
      if (!std::filesystem::is_directory(status)) return QuotedPath(folder) + " is not a folder";
    }
  }
  if (error == EACCES || error == EPERM) {
    return "the folder " + QuotedPath(folder.empty() ? std::filesystem::path(".") : folder) +
           " may not be written to";
  }
  return std::strerror(error);
}

void NoteWriteFailure(const std::string& text) { t_last_write_failure = text; }
void NoteWriteFailure(const std::filesystem::path& path, int error) {
  NoteWriteFailure(WriteErrorText(path, error));
}

}  // namespace

const std::string& LastWriteFailure() { return t_last_write_failure; }

void ClearLastWriteFailure() { t_last_write_failure.clear(); }

bool IsReadOnlyFile(const std::filesystem::path& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return false;
  if ((st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) return true;
  return ::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0 && errno != ENOENT;
}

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

Status WriteFileBytes(const std::filesystem::path& path, const uint8_t* bytes, size_t length,
                      const ReplacementKind& kind) {
  if (path.empty() || (bytes == nullptr && length > 0)) return Status::error_saving_file;
  ReplacementFile file;
  const Status opened = file.Open(path, kind);
  if (opened == Status::read_only) return opened;
  if (opened != Status::ok) return Status::error_saving_file;
  if (!WriteFully(file.Descriptor(), bytes, length)) {
    NoteWriteFailure(path, errno != 0 ? errno : EIO);
    return Status::error_saving_file;  // abandoned
  }
  return file.Commit();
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

// ---- Writing aside ---------------------------------------------------------------

namespace {

// Names longer than this are cut in a temporary's name (which must stay
// within the file system's limit of 255 bytes).
constexpr size_t kTemporaryStemLimit = 200;
// Links followed from a target before giving up on a loop of links (the
// system's own limit).
constexpr int kMaxLinkHops = 40;

std::string TemporaryPrefix(const std::string& name) {
  return "." + name.substr(0, kTemporaryStemLimit) + ".tmp";
}

// The process id of a temporary's name after its prefix: "<pid>-<n>".
bool ParseTemporarySuffix(std::string_view rest, pid_t& pid) {
  const size_t dash = rest.find('-');
  if (dash == 0 || dash == std::string_view::npos || dash + 1 == rest.size()) return false;
  const auto digits = [](std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
  };
  if (!digits(rest.substr(0, dash)) || !digits(rest.substr(dash + 1)) || dash > 9) return false;
  pid = static_cast<pid_t>(std::stol(std::string(rest.substr(0, dash))));
  return pid > 0;
}

// Whether the process runs: one that has ended but was not yet waited for
// by its parent (a zombie) writes nothing any more.
bool ProcessRuns(pid_t pid) {
  if (::kill(pid, 0) != 0 && errno != EPERM) return false;
  // /proc gives no size: read what it has.
  Fd fd(::open(("/proc/" + std::to_string(pid) + "/stat").c_str(), O_RDONLY | O_CLOEXEC));
  uint8_t stat[512];
  const size_t got = fd.valid() ? ReadFully(fd.get(), stat, sizeof stat) : 0;
  if (got > 0) {
    // "pid (name) state ...": the name may hold anything, the state follows
    // its last ')'.
    const std::string_view text(reinterpret_cast<const char*>(stat), got);
    const size_t close = text.rfind(')');
    if (close != std::string_view::npos && close + 2 < text.size() && text[close + 2] == 'Z') return false;
  }
  return true;
}

}  // namespace

namespace {

// Gives the temporary its kept name beside the target without replacing
// anything there; false when no name could be had.
bool ClaimKeptName(const std::filesystem::path& temp, const std::filesystem::path& target,
                   std::filesystem::path& kept) {
  const std::string stem = target.stem().native();
  const std::string extension = target.extension().native();
  for (int n = 1; n <= 999; ++n) {
    const std::string suffix = n == 1 ? "-unfinished" : "-unfinished-" + std::to_string(n);
    kept = target.parent_path() / (stem + suffix + extension);
    if (::renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, kept.c_str(), RENAME_NOREPLACE) == 0) return true;
    if (errno == EEXIST) continue;
    if (errno != EINVAL && errno != ENOSYS) return false;
    // A file system without a renaming that never replaces: a second link,
    // which fails as well when the name is taken, then the first goes.
    if (::link(temp.c_str(), kept.c_str()) == 0) {
      ::unlink(temp.c_str());
      return true;
    }
    if (errno == EEXIST) continue;
    return false;
  }
  return false;
}

std::string SizeText(uint64_t bytes) {
  return std::to_string(bytes) + (bytes == 1 ? " byte" : " bytes");
}

}  // namespace

std::vector<KeptFile> KeepStaleTemporaries(const std::filesystem::path& target, const ReplacementKind& kind) {
  std::vector<KeptFile> kept;
  const std::string name = target.filename().native();
  if (name.empty() || name.size() > kTemporaryStemLimit) return kept;
  std::filesystem::path folder = target.parent_path();
  const std::filesystem::path listed = folder.empty() ? std::filesystem::path(".") : folder;
  DIR* dir = ::opendir(listed.c_str());
  if (dir == nullptr) return kept;
  const std::string prefix = TemporaryPrefix(name);
  const pid_t self = ::getpid();
  std::vector<std::filesystem::path> stale;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string_view entryName(entry->d_name);
    if (entryName.size() <= prefix.size() || entryName.compare(0, prefix.size(), prefix) != 0) continue;
    pid_t pid = 0;
    if (!ParseTemporarySuffix(entryName.substr(prefix.size()), pid)) continue;
    // This process's own writers end with their file removed or renamed.
    if (pid == self || ProcessRuns(pid)) continue;
    stale.push_back(folder / std::string(entryName));
  }
  ::closedir(dir);
  std::sort(stale.begin(), stale.end());

  for (const std::filesystem::path& path : stale) {
    Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
    struct stat st {};
    if (!fd.valid() || ::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) continue;  // a writer has it open
    KeptFile file;
    const std::string what = "An earlier run was stopped while it wrote the " + std::string(kind.name) + " " +
                             QuotedPath(target) + ": ";
    if (!ClaimKeptName(path, target, file.path)) {
      if (errno == ENOENT) continue;  // another writer of the name has kept it
      file.path = path;
      file.message = what + "what it wrote is still in " + QuotedPath(path) + " (" +
                     SizeText(static_cast<uint64_t>(st.st_size)) + ")";
    } else {
      std::string holds = kind.mendKept != nullptr ? kind.mendKept(file.path) : std::string();
      if (holds.empty()) holds = SizeText(static_cast<uint64_t>(st.st_size));
      file.message = what + "what it wrote is kept as " + QuotedPath(file.path) + " (" + holds + ")";
    }
    kept.push_back(std::move(file));
  }
  return kept;
}

Status ReplacementFile::Open(const std::filesystem::path& path, const ReplacementKind& kind) {
  Abandon();
  m_kept.clear();
  m_replaces = false;
  NoteWriteFailure(std::string());
  if (path.empty()) {
    NoteWriteFailure("no name was given");
    return Status::error_opening_file;
  }

  // Write through a symbolic link to the file it names rather than replacing
  // the link with a plain file, also when that file does not exist yet (a
  // dangling link): the chain of links is followed to its last name.
  std::filesystem::path target = path;
  std::error_code ec;
  for (int hops = 0; hops < kMaxLinkHops; ++hops) {
    if (!std::filesystem::is_symlink(std::filesystem::symlink_status(target, ec)) || ec) break;
    const std::filesystem::path link = std::filesystem::read_symlink(target, ec);
    if (ec) break;
    target = link.is_absolute() ? link : target.parent_path() / link;
  }
  if (target != path) {
    std::filesystem::path resolved = std::filesystem::weakly_canonical(target, ec);
    if (!ec) target = resolved;
  }

  struct stat st {};
  const bool exists = ::stat(target.c_str(), &st) == 0;
  if (exists && S_ISDIR(st.st_mode)) {
    NoteWriteFailure(target, EISDIR);
    return Status::error_opening_file;
  }
  if (exists && !S_ISREG(st.st_mode)) {
    // Nothing to replace, and renaming over a device would be wrong.
    m_fd = ::open(target.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    if (m_fd < 0) {
      const int error = errno;
      if (error == EACCES || error == EPERM) {
        NoteWriteFailure("the file is read-only");
        return Status::read_only;
      }
      NoteWriteFailure(target, error);
      return error == EROFS ? Status::read_only : Status::error_opening_file;
    }
    m_target = target;
    m_writing = target;
    m_inPlace = true;
    return Status::ok;
  }

  std::filesystem::path folder = target.parent_path();
  if (folder.empty()) folder = ".";
  // A file the user made read-only stays as it is: renaming over it would
  // need only the folder's permission.
  if (exists && IsReadOnlyFile(target)) {
    const bool mount = (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) != 0 &&
                       ::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0 && errno == EROFS;
    NoteWriteFailure(mount ? "the file system is read-only" : "the file is read-only");
    return Status::read_only;
  }
  // The rename at the end would fail on a name the file system does not
  // take, after the whole file was written.
  const std::string name = target.filename().native();
  const long nameMax = ::pathconf(folder.c_str(), _PC_NAME_MAX);
  const size_t limit = nameMax > 0 ? static_cast<size_t>(nameMax) : size_t{NAME_MAX};
  if (name.size() > limit) {
    NoteWriteFailure("the name is too long: " + std::to_string(name.size()) +
                     " bytes, where the file system takes at most " + std::to_string(limit));
    return Status::error_opening_file;
  }

  m_kept = KeepStaleTemporaries(target, kind);
  if (kind.logKept) {
    for (const KeptFile& file : m_kept) VelvyLog::Get().Log(1, "[FILE] " + file.message);
  }
  const std::string prefix = TemporaryPrefix(name);
  std::filesystem::path temp;
  int raw = -1;
  for (int attempt = 0; attempt < 100 && raw < 0; ++attempt) {
    temp = folder / (prefix + std::to_string(::getpid()) + "-" + std::to_string(g_temp_counter.fetch_add(1)));
    // Created with the usual permissions (the process's umask applies),
    // as a plain new file would be.
    raw = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (raw < 0 && errno != EEXIST) break;
  }
  if (raw < 0) {
    const int error = errno;
    NoteWriteFailure(target, error);
    return error == EROFS ? Status::read_only : Status::error_opening_file;
  }
  // Held while the file is open: KeepStaleTemporaries leaves it alone.
  (void)::flock(raw, LOCK_EX | LOCK_NB);
  m_fd = raw;
  m_target = target;
  m_writing = temp;
  m_inPlace = false;
  m_replaces = exists;
  m_mode = st.st_mode & 07777;
  return Status::ok;
}

std::FILE* ReplacementFile::Stream() {
  if (m_stream == nullptr && m_fd >= 0) m_stream = ::fdopen(m_fd, "wb");
  return m_stream;
}

bool ReplacementFile::CloseFile() {
  bool ok = true;
  if (m_stream != nullptr) {
    ok = std::fclose(m_stream) == 0;  // closes the descriptor too
  } else if (m_fd >= 0) {
    ok = ::close(m_fd) == 0;
  }
  m_stream = nullptr;
  m_fd = -1;
  return ok;
}

Status ReplacementFile::Commit() {
  if (m_fd < 0) {
    NoteWriteFailure("no file is open");
    return Status::error_saving_file;
  }
  int error = 0;
  const auto check = [&error](bool done) {
    if (!done && error == 0) error = errno != 0 ? errno : EIO;
    return done;
  };
  errno = 0;
  bool written = check(m_stream == nullptr || std::fflush(m_stream) == 0);
  if (!m_inPlace) {
    // A replaced file keeps its permissions.
    if (written && m_replaces) written = check(::fchmod(m_fd, m_mode) == 0);
    // The data must be on disk before the rename makes it the file, or a
    // crash could leave an empty file where the old one was.
    if (written) written = check(::fsync(m_fd) == 0);
  }
  // A delayed write error may only show at the close.
  if (!check(CloseFile())) written = false;
  if (written && !m_inPlace) written = check(::rename(m_writing.c_str(), m_target.c_str()) == 0);
  if (!written) {
    NoteWriteFailure(m_target, error);
    if (!m_inPlace) ::unlink(m_writing.c_str());
  }
  m_writing.clear();
  m_target.clear();
  return written ? Status::ok : Status::error_saving_file;
}

void ReplacementFile::Abandon() {
  if (m_fd < 0) return;
  CloseFile();
  if (!m_inPlace) ::unlink(m_writing.c_str());
  m_writing.clear();
  m_target.clear();
}

}  // namespace utils
