/*
 * Provides the console's log outputs: one emitter writes coloured lines to a stream, another
 * writes plain lines to a file, and small helpers build the file and database emitters and name
 * the log file. Each Emit call receives a finished time and text. File errors are not thrown but
 * kept as text or warned about once.
 */
#include "console_log.h"

#include <cerrno>
#include <cstring>
#include <iostream>
#include <system_error>

#include "console_output.h"
#include "core/database/log_emitter_db.h"
#include "core/database/trevix3.h"

VelvyLogEmitterStdOut::VelvyLogEmitterStdOut(bool timestamp, bool quiet)
    : VelvyLogEmitterStdOut(timestamp, quiet, console::Utf8Out()) {}

// Only the address of the stream is kept, so the stream must outlive the emitter.
VelvyLogEmitterStdOut::VelvyLogEmitterStdOut(bool timestamp, bool quiet, std::ostream& out)
    : VelvyLogEmitter(VelvyLogEmitterType::StdOut),
      m_timestamp(timestamp),
      m_quiet(quiet),
      m_out(&out) {}

void VelvyLogEmitterStdOut::Emit(int32_t severity, const std::string& time,
                                 const std::string& text) {
  // Under --quiet only warnings (1) and errors (2): notices (0) and
  // successes (3) go.
  if (m_quiet && severity != 1 && severity != 2) return;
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
  // These are the severities that set a colour above, so a notice never touches the colour. One
  // added to the switch has to be added here, or its colour would run on into later output.
  if (severity == 1 || severity == 2 || severity == 3) {
    console::SetColour(out, console::Colour::Normal);
  }
}

namespace {

// The path as the user would look for it: absolute when the current folder
// can still be named.
std::string ShownPath(const std::filesystem::path& path) {
  std::error_code ec;
  const std::filesystem::path full = std::filesystem::absolute(path, ec);
  return (ec ? path : full).string();
}

std::string ErrorText(int error) {
  return error != 0 ? std::strerror(error) : "the system gave no reason";
}

}  // namespace

VelvyLogEmitterFile::VelvyLogEmitterFile(const std::filesystem::path& path, bool flush,
                                         bool append)
    : VelvyLogEmitter(VelvyLogEmitterType::File), m_pathText(ShownPath(path)), m_flush(flush) {
  // Cleared so that a failure cannot be explained by an error left over from an earlier call.
  errno = 0;
  // Binary mode leaves the "\r\n" written by Emit exactly as it is.
  m_file.open(path, std::ios::out | std::ios::binary | (append ? std::ios::app : std::ios::trunc));
  if (!m_file.is_open()) {
    // The constructor does not throw; its creator has to look at this text to learn that the file
    // is not open.
    m_openFailure = "unable to create the log file \"" + m_pathText + "\": " + ErrorText(errno);
  }
}

VelvyLogEmitterFile::~VelvyLogEmitterFile() = default;

void VelvyLogEmitterFile::Emit(int32_t, const std::string& time, const std::string& text) {
  // Once opening or writing has failed, further lines are dropped here.
  if (!m_file.good()) return;
  errno = 0;
  m_file << time << ' ' << text << "\r\n";
  if (m_flush) m_file.flush();
  // Saved at once, before later calls can change errno. Without m_flush, a failure may show only
  // when the buffer is written out, several lines later.
  const int error = errno;
  if (!m_file.good() && !m_writeFailed) {
    m_writeFailed = true;
    // Not logged: this runs while the hub delivers a line.
    std::cerr << ConsoleWarningColour << "Warning: writing the log file \"" << m_pathText
              << "\" failed: " << ErrorText(error) << "; it holds nothing further"
              << ConsoleNormalColour << std::endl;
  }
}

std::unique_ptr<VelvyLogEmitterFile> MakeFileLogEmitter(const std::filesystem::path& path,
                                                        bool flush, bool append) {
  return std::make_unique<VelvyLogEmitterFile>(path, flush, append);
}

// Builds the emitter and passes its ownership to the caller; it is not attached to a log here.
std::unique_ptr<VelvyLogEmitter> AddDatabaseLogEmitter(Trevix3& database) {
  return std::make_unique<VelvyLogEmitterDB>(database.GetDatabase());
}

std::string ConsoleLogFileName(std::time_t utc) {
  std::tm parts{};
  gmtime_r(&utc, &parts);
  // The format yields 15 characters for a four-digit year: time 0 gives
  // "velvcon_19700101T000000_log.txt". Two calls within the same second give the same name.
  char buffer[32];
  std::strftime(buffer, sizeof buffer, "%Y%m%dT%H%M%S", &parts);
  return std::string("velvcon_") + buffer + "_log.txt";
}
