/*
 * Writes log lines to the error stream or to a size-limited file, and formats SQLite's messages
 * for the debugger output. The file emitter tracks the length in m_size instead of asking the file
 * system at each line, so every write and restart has to keep that count in step.
 */
#include "saver_log.h"

#include <cstdio>

#include "platform/debug_output.h"

void SaverLogEmitterStdErr::Emit(int32_t, const std::string& time, const std::string& text) {
  std::fprintf(stderr, "%s %s\n", time.c_str(), text.c_str());
}

SaverLogEmitterFile::SaverLogEmitterFile(const std::filesystem::path& path,
                                         std::uintmax_t maxBytes)
    : VelvyLogEmitter(VelvyLogEmitterType::File),
      m_path(path),
      m_maxBytes(maxBytes),
      m_file(std::fopen(path.c_str(), "a")) {
  if (m_file == nullptr) return;
  std::error_code error;
  // Opening in append mode keeps earlier content, so the count starts from the length already on
  // disk.
  const std::uintmax_t size = std::filesystem::file_size(path, error);
  m_size = error ? 0 : size;
}

SaverLogEmitterFile::~SaverLogEmitterFile() {
  if (m_file != nullptr) std::fclose(m_file);
}

std::filesystem::path SaverLogEmitterFile::EarlierLogPath(const std::filesystem::path& path) {
  std::filesystem::path earlier = path;
  // "saver.log" becomes "saver.old.log".
  earlier.replace_filename(path.stem().string() + ".old" + path.extension().string());
  return earlier;
}

void SaverLogEmitterFile::BeginAfresh() {
  // Needs an open file. The reopening may fail and leave m_file null, which Emit checks before
  // writing.
  std::fclose(m_file);
  std::error_code error;
  std::filesystem::rename(m_path, EarlierLogPath(m_path), error);
  // Kept from growing even when the earlier log cannot be made.
  m_file = std::fopen(m_path.c_str(), "w");
  m_size = 0;
}

void SaverLogEmitterFile::Emit(int32_t, const std::string& time, const std::string& text) {
  if (m_file == nullptr) return;
  const std::uintmax_t line = time.size() + 1 + text.size() + 1;
  // With a limit of 100 and 90 bytes used, a 15-byte line starts a new file. An empty file takes
  // any line, however long, since starting again would gain no room.
  if (m_size > 0 && m_size + line > m_maxBytes) {
    BeginAfresh();
    if (m_file == nullptr) return;
  }
  std::fprintf(m_file, "%s %s\n", time.c_str(), text.c_str());
  std::fflush(m_file);
  m_size += line;
}

std::string SqliteErrorLine(int code, const char* message) {
  return "------------> Error code " + std::to_string(code) + " from SQLite3: " +
         (message ? message : "") + "\n";
}

void SQLiteLogToDebugOutput(void*, int code, const char* message) {
  platform::WriteDebugOutput(SqliteErrorLine(code, message));
}
