#pragma once

// Log lines of the saver on the standard error stream ("time text").

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

#include "core/foundations/velvy_log.h"

class CVelvane;

class SaverLogEmitterStdErr : public VelvyLogEmitter {
 public:
  SaverLogEmitterStdErr() : VelvyLogEmitter(VelvyLogEmitterType::StdOut) {}
  void Emit(int32_t severity, const std::string& time, const std::string& text) override;
};

// Appends "time text" lines to a file (the saver's log while the setting
// Log is on), flushing each line. The file is kept below a size: a line that
// would take it past makes it the one earlier log (its name with ".old"
// before the extension, in place of any before) and a fresh file is begun,
// so that the two hold at most twice the size.
class SaverLogEmitterFile : public VelvyLogEmitter {
 public:
  static constexpr std::uintmax_t kMaxFileBytes = std::uintmax_t{8} << 20;

  explicit SaverLogEmitterFile(const std::filesystem::path& path,
                               std::uintmax_t maxBytes = kMaxFileBytes);
  ~SaverLogEmitterFile() override;
  bool IsOpen() const { return m_file != nullptr; }
  void Emit(int32_t severity, const std::string& time, const std::string& text) override;
  // The name of the earlier log beside a log file.
  static std::filesystem::path EarlierLogPath(const std::filesystem::path& path);

 private:
  void BeginAfresh();

  std::filesystem::path m_path;
  std::uintmax_t m_maxBytes;
  std::uintmax_t m_size = 0;
  std::FILE* m_file = nullptr;
};

// SQLite's error log on the debugger output: "------------> Error code N
// from SQLite3: message" and a line end. Installed before SQLite starts; it
// calls no SQLite function.
std::string SqliteErrorLine(int code, const char* message);
void SQLiteLogToDebugOutput(void* context, int code, const char* message);

// The configuration mode: the settings dialog; the exit status.
int RunSettingsDialog(CVelvane& app, int argc, char* argv[]);
