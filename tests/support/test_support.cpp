/*
 * Finds the shared data, hands out scratch folders, reads and writes whole files, and runs shell
 * commands for the tests. The process's root must be set before MakeTempDir is called: the scratch
 * folders, and so the mount point of SmallFileSystem, lie below it. HaveTool goes through
 * RunCommand and looks only at the exit status.
 */
#include "test_support.h"

#include <sys/mount.h>
#include <sys/statvfs.h>
#include <sys/wait.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <vector>

namespace velvtest {

namespace fs = std::filesystem;

std::filesystem::path g_process_temp_root;  // set by test_main.cpp

fs::path SharedDir() {
  // A variable set to nothing counts as unset.
  if (const char* env = std::getenv("VELV_SHARED"); env && *env) return fs::path(env);
  return fs::path(VELV_SHARED_DEFAULT);
}

// An absolute argument replaces the shared folder instead of being joined to it.
fs::path SharedPath(const std::string& relative) { return SharedDir() / relative; }

bool HaveSharedData() {
  std::error_code ec;
  return fs::is_directory(SharedDir() / "roms", ec) && fs::is_directory(SharedDir() / "testdata", ec);
}

std::string SharedDataMissingText() {
  return "the shared data folder \"" + SharedDir().string() +
         "\" (ROM images and sample media) is missing: set VELV_SHARED to it";
}

fs::path ProcessTempRoot() { return g_process_temp_root; }

fs::path MakeTempDir(const std::string& hint) {
  static std::atomic<int> counter{0};
  for (;;) {
    fs::path p = g_process_temp_root / "work" / (hint + "_" + std::to_string(counter++));
    std::error_code ec;
    // False without an error means the folder was already there, so the next number is tried; only
    // a real error throws.
    if (fs::create_directories(p, ec)) return p;
    if (ec) throw std::runtime_error("cannot create temporary folder " + p.string());
  }
}

std::vector<unsigned char> ReadFileBytes(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::vector<unsigned char>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Walks the blocks by their own lengths, which count the id byte and the length field: a block at
// 10 of length 18 puts the next at 28. A damaged block ends the walk, and the frames summed so far
// are returned.
uint64_t RecordedRZXFrames(const fs::path& file) {
  const std::vector<unsigned char> bytes = ReadFileBytes(file);
  if (bytes.size() < 10 || std::string(bytes.begin(), bytes.begin() + 4) != "RZX!") return 0;
  const auto le32 = [&](std::size_t at) {
    return static_cast<uint32_t>(bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 | bytes[at + 3] << 24);
  };
  uint64_t frames = 0;
  for (std::size_t at = 10; at + 5 <= bytes.size();) {
    const uint32_t length = le32(at + 1);
    // A length of 0 would otherwise keep the loop in place for ever.
    if (length < 5 || at + length > bytes.size()) break;
    // The count takes the bytes at + 5 to at + 8, hence a length of 9 at least.
    if (bytes[at] == 0x80 && length >= 9) frames += le32(at + 5);
    at += length;
  }
  return frames;
}

void WriteFileBytes(const fs::path& p, const std::vector<unsigned char>& bytes) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

void WriteFileText(const fs::path& p, const std::string& text) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out << text;
}

fs::path FileBeingWritten(const fs::path& target) {
  const std::string prefix = "." + target.filename().string() + ".tmp";
  std::error_code ec;
  // With the error code, a folder that cannot be opened gives no entries, so the result is empty.
  for (const auto& entry : fs::directory_iterator(target.parent_path(), ec)) {
    if (entry.path().filename().string().rfind(prefix, 0) == 0) return entry.path();
  }
  return {};
}

SmallFileSystem::SmallFileSystem(std::size_t bytes) : m_path(MakeTempDir("smallfs")) {
  const std::string options = "size=" + std::to_string(bytes) + ",mode=0777";
  if (::mount("tmpfs", m_path.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) == 0) {
    m_mounted = true;
  } else {
    m_failure = std::strerror(errno);
  }
}

SmallFileSystem::~SmallFileSystem() {
  // Detaching works even while a file on it is still open.
  if (m_mounted) ::umount2(m_path.c_str(), MNT_DETACH);
}

void SmallFileSystem::Fill(std::size_t leave) {
  // Block by block while the space left is more than asked for, then byte
  // by byte to the last block.
  const fs::path filler = m_path / "filler";
  FILE* out = std::fopen(filler.c_str(), "ab");
  if (out == nullptr) return;
  // Unbuffered, so that each write has taken its space before statvfs is asked again.
  std::setvbuf(out, nullptr, _IONBF, 0);
  const std::vector<char> block(4096, 'f');
  struct statvfs st {};
  while (::statvfs(m_path.c_str(), &st) == 0 && uint64_t{st.f_bavail} * st.f_frsize > leave) {
    // With 4096-byte blocks, 12288 free and 5000 to leave, this writes 4096, then 3192, and stops
    // at 4096 free.
    const std::size_t room = static_cast<std::size_t>(uint64_t{st.f_bavail} * st.f_frsize - leave);
    if (std::fwrite(block.data(), 1, std::min(room, block.size()), out) == 0) break;
  }
  std::fclose(out);
}

bool HaveTool(const std::string& name) {
  return RunCommand("command -v '" + name + "' >/dev/null 2>&1") == 0;
}

bool UnderCI() {
  const char* ci = std::getenv("CI");
  // Only the exact text "true" counts, not "1".
  return ci && std::string(ci) == "true";
}

int RunCommand(const std::string& command, std::string* output) {
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return -1;
  std::string out;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, pipe)) > 0) out.append(buf, n);
  int status = pclose(pipe);
  if (output) *output = std::move(out);
  if (status == -1) return -1;
  // A command ended by a signal gives -1, as does one that could not be started.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace velvtest
