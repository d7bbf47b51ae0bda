#include "saver_log.h"

#include <cstdio>

#include "platform/debug_output.h"

void SaverLogEmitterStdErr::Emit(int32_t, const std::string& time, const std::string& text) {
  std::fprintf(stderr, "%s %s\n", time.c_str(), text.c_str());
}

SaverLogEmitterFile::SaverLogEmitterFile(const std::filesystem::path& path)
    : VelvyLogEmitter(VelvyLogEmitterType::File), m_file(std::fopen(path.c_str(), "a")) {}

SaverLogEmitterFile::~SaverLogEmitterFile() {
  if (m_file != nullptr) std::fclose(m_file);
}

void SaverLogEmitterFile::Emit(int32_t, const std::string& time, const std::string& text) {
  if (m_file == nullptr) return;
  std::fprintf(m_file, "%s %s\n", time.c_str(), text.c_str());
  std::fflush(m_file);
}

std::string SqliteErrorLine(int code, const char* message) {
  return "------------> Error code " + std::to_string(code) + " from SQLite3: " +
         (message ? message : "") + "\n";
}

void SQLiteLogToDebugOutput(void*, int code, const char* message) {
  platform::WriteDebugOutput(SqliteErrorLine(code, message));
}
