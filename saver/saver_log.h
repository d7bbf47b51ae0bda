#pragma once

// Log lines of the saver on the standard error stream ("time text").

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
// Log is on), flushing each line.
class SaverLogEmitterFile : public VelvyLogEmitter {
 public:
  explicit SaverLogEmitterFile(const std::filesystem::path& path);
  ~SaverLogEmitterFile() override;
  bool IsOpen() const { return m_file != nullptr; }
  void Emit(int32_t severity, const std::string& time, const std::string& text) override;

 private:
  std::FILE* m_file = nullptr;
};

// SQLite's error log on the debugger output: "------------> Error code N
// from SQLite3: message" and a line end. Installed before SQLite starts; it
// calls no SQLite function.
std::string SqliteErrorLine(int code, const char* message);
void SQLiteLogToDebugOutput(void* context, int code, const char* message);

// The configuration mode: the settings dialog; the exit status.
int RunSettingsDialog(CVelvane& app, int argc, char* argv[]);
