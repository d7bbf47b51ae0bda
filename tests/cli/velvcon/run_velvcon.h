#pragma once

// Runs the real console program as a child process in a folder of its own,
// with the test process's private HOME and VELVANE_BASE and, unless the
// caller passes one, a private configuration folder (so each run starts from
// the factory settings unless it shares a folder on purpose).

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "core/database/config.h"
#include "core/database/config_serialiser.h"
#include "core/database/trevix3.h"
#include "test_support.h"

namespace velvcontest {

struct Run {
  int status = -1;
  std::string output;  // standard output, and standard error unless kept apart
  std::string errors;  // standard error, when kept apart
};

// How a run is made beyond its arguments.
struct RunHow {
  int seconds = 0;     // a wall-clock limit (0: none); a run over it ends with 124
  std::string before;  // shell text run first in the program's shell (a limit, say)
  std::string under;   // a command the program runs under (setpriv, say)
  bool errorsApart = false;
};

inline std::string Quote(const std::string& s) {
  std::string q = "'";
  for (char c : s) {
    if (c == '\'') {
      q += "'\\''";
    } else {
      q += c;
    }
  }
  return q + "'";
}

inline Run RunVelvconHow(const RunHow& how, const std::vector<std::string>& args,
                         const std::filesystem::path& cwd,
                         const std::filesystem::path& configHome = {}) {
  std::filesystem::path config =
      configHome.empty() ? velvtest::MakeTempDir("config") : configHome;
  const std::filesystem::path errors =
      how.errorsApart ? velvtest::MakeTempDir("stderr") / "errors.txt" : std::filesystem::path();
  std::string command = "cd " + Quote(cwd.string()) + " && " +
                        (how.before.empty() ? std::string() : how.before + "; ") +
                        "XDG_CONFIG_HOME=" + Quote(config.string()) + " COLUMNS=80 " +
                        (how.seconds > 0 ? "timeout " + std::to_string(how.seconds) + " "
                                         : std::string()) +
                        (how.under.empty() ? std::string() : how.under + " ") + Quote(VELVCON_PATH);
  for (const auto& a : args) command += " " + Quote(a);
  command += how.errorsApart ? " 2>" + Quote(errors.string()) : std::string(" 2>&1");
  Run run;
  run.status = velvtest::RunCommand(command, &run.output);
  if (how.errorsApart) {
    const auto bytes = velvtest::ReadFileBytes(errors);
    run.errors.assign(bytes.begin(), bytes.end());
  }
  return run;
}

// With a wall-clock limit in seconds (0: none): a run that would hang ends
// with the status of timeout(1), 124.
inline Run RunVelvconWithin(int seconds, const std::vector<std::string>& args,
                            const std::filesystem::path& cwd,
                            const std::filesystem::path& configHome = {}) {
  RunHow how;
  how.seconds = seconds;
  return RunVelvconHow(how, args, cwd, configHome);
}

inline Run RunVelvcon(const std::vector<std::string>& args, const std::filesystem::path& cwd,
                      const std::filesystem::path& configHome = {}) {
  return RunVelvconWithin(0, args, cwd, configHome);
}

// Lua put before a script of the machine's own pace: the machine runs
// unthrottled, frames(n) lets it run n frames, and ready(limit) lets it run
// until nothing is being typed and the ROM waits for a key (true), or for
// `limit` frames (false).
inline constexpr const char* kLuaPacing =
    "velv.throttle(false)\n"
    "local function frames(n)\n"
    "  local s = velv.get_num_frames_executed()\n"
    "  while velv.get_num_frames_executed() - s < n do velv.sleep(0) end\n"
    "end\n"
    "local function ready(limit)\n"
    "  for _ = 1, limit or 3000 do\n"
    "    frames(1)\n"
    "    if velv.is_system_ready_for_keyboard_assist() then return true end\n"
    "  end\n"
    "  return false\n"
    "end\n";

inline bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// Hands the configuration folder's database, opened as the programs open it
// (and made if missing), to use. Wrap calls in ASSERT_NO_FATAL_FAILURE.
template <typename Use>
void WithStoredSettings(const std::filesystem::path& config, Use&& use) {
  std::filesystem::create_directories(config / "Harrowmere");
  Trevix3 db;
  db.SetStorageMode(Trevix3::kStorageFile);
  db.SetDatabasePath(config / "Harrowmere" / "Velvane.sqlite");
  ASSERT_TRUE(db.OpenDatabase());
  db.SetOpen(true);
  ConfigSerialiser serialiser(Config::Get(), &db.GetDatabase());
  use(serialiser);
}

// Writes one setting as the windowed program would have stored it.
template <typename T>
void StoreSetting(const std::filesystem::path& config, const char* key, T value) {
  WithStoredSettings(config, [&](ConfigSerialiser& settings) { ASSERT_TRUE(settings.WriteKey(key, value)); });
}

// Reads one setting a run stored.
template <typename T>
void ReadSetting(const std::filesystem::path& config, const char* key, T& value) {
  WithStoredSettings(config, [&](ConfigSerialiser& settings) { ASSERT_TRUE(settings.ReadKey(key, value)); });
}

// A tape of the shared test data.
inline std::filesystem::path Tape(const char* name) {
  return velvtest::SharedPath(std::string("testdata/tapes/") + name);
}

// The settings database of a configuration folder.
inline std::filesystem::path DatabaseIn(const std::filesystem::path& config) {
  return config / "Harrowmere" / "Velvane.sqlite";
}

// The GIF's first frame as RGB bytes, through ffmpeg.
inline std::vector<unsigned char> DecodeGif(const std::filesystem::path& gif, int& width, int& height) {
  std::string probe;
  velvtest::RunCommand("ffprobe -v error -select_streams v:0 -show_entries stream=width,height "
                       "-of csv=p=0:s=x " + Quote(gif.string()), &probe);
  width = height = 0;
  std::sscanf(probe.c_str(), "%dx%d", &width, &height);
  std::filesystem::path raw = gif.parent_path() / "frame.rgb";
  velvtest::RunCommand("ffmpeg -v error -y -i " + Quote(gif.string()) +
                       " -frames:v 1 -f rawvideo -pix_fmt rgb24 " + Quote(raw.string()));
  return velvtest::ReadFileBytes(raw);
}

// One TAP block: its length, the bytes and their XOR checksum.
inline void AddBlock(std::vector<unsigned char>& tap, const std::vector<unsigned char>& bytes) {
  unsigned char sum = 0;
  for (unsigned char b : bytes) sum ^= b;
  const std::size_t length = bytes.size() + 1;
  tap.push_back(static_cast<unsigned char>(length));
  tap.push_back(static_cast<unsigned char>(length >> 8));
  tap.insert(tap.end(), bytes.begin(), bytes.end());
  tap.push_back(sum);
}

inline void AddWord(std::vector<unsigned char>& bytes, uint16_t word) {
  bytes.push_back(static_cast<unsigned char>(word));
  bytes.push_back(static_cast<unsigned char>(word >> 8));
}

}  // namespace velvcontest
