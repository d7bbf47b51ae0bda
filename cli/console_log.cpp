#include "console_log.h"

#include <iostream>

#include "console_output.h"
#include "core/database/log_emitter_db.h"
#include "core/database/trevix3.h"

VelvyLogEmitterStdOut::VelvyLogEmitterStdOut(bool timestamp, bool quiet)
    : VelvyLogEmitterStdOut(timestamp, quiet, console::Utf8Out()) {}

VelvyLogEmitterStdOut::VelvyLogEmitterStdOut(bool timestamp, bool quiet, std::ostream& out)
    : VelvyLogEmitter(VelvyLogEmitterType::StdOut),
      m_timestamp(timestamp),
      m_quiet(quiet),
      m_out(&out) {}

void VelvyLogEmitterStdOut::Emit(int32_t severity, const std::string& time,
                                 const std::string& text) {
  if (severity == 0 && m_quiet) return;
  std::ostream& out = *m_out;
  switch (severity) {
    case 1: console::SetColour(out, console::Colour::BrightYellow); break;
    case 2: console::SetColour(out, console::Colour::BrightRed); break;
    case 3: console::SetColour(out, console::Colour::BrightGreen); break;
    default: break;
  }
  if (m_timestamp) out << time << " ";
  out << text << "\n";
  out.flush();
  if (severity == 1 || severity == 2 || severity == 3) {
    console::SetColour(out, console::Colour::Normal);
  }
}

VelvyLogEmitterFile::VelvyLogEmitterFile(const std::filesystem::path& path, bool flush,
                                         bool append)
    : VelvyLogEmitter(VelvyLogEmitterType::File), m_flush(flush) {
  m_file.open(path, std::ios::out | std::ios::binary | (append ? std::ios::app : std::ios::trunc));
}

VelvyLogEmitterFile::~VelvyLogEmitterFile() = default;

void VelvyLogEmitterFile::Emit(int32_t, const std::string& time, const std::string& text) {
  if (!m_file.good()) return;
  m_file << time << ' ' << text << "\r\n";
  if (m_flush) m_file.flush();
}

std::unique_ptr<VelvyLogEmitter> MakeFileLogEmitter(const std::filesystem::path& path, bool flush,
                                                    bool append) {
  return std::make_unique<VelvyLogEmitterFile>(path, flush, append);
}

std::unique_ptr<VelvyLogEmitter> AddDatabaseLogEmitter(Trevix3& database) {
  return std::make_unique<VelvyLogEmitterDB>(database.GetDatabase());
}

std::string ConsoleLogFileName(std::time_t utc) {
  std::tm parts{};
  gmtime_r(&utc, &parts);
  char buffer[32];
  std::strftime(buffer, sizeof buffer, "%Y%m%dT%H%M%S", &parts);
  return std::string("velvcon_") + buffer + "_log.txt";
}
