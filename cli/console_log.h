#pragma once

// The console program's log emitters: one that prints records on standard
// output (always registered) and one that writes a log file (--log).

#include <cstdint>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <ostream>
#include <string>

#include "core/foundations/velvy_log.h"

class Trevix3;

// Prints each record on the UTF-8 stream of standard output: warnings in
// bright yellow, errors in bright red, successes in bright green. Under quiet
// only warnings and errors are printed: notices (severity 0) and successes
// (3) are dropped.
class VelvyLogEmitterStdOut : public VelvyLogEmitter {
 public:
  VelvyLogEmitterStdOut(bool timestamp, bool quiet);
  // Writes to another stream (tests).
  VelvyLogEmitterStdOut(bool timestamp, bool quiet, std::ostream& out);
  void Emit(int32_t severity, const std::string& time, const std::string& text) override;

 private:
  bool m_timestamp;
  bool m_quiet;
  std::ostream* m_out;
};

// Writes "time text" CR LF per record to a file. A file that could not be
// opened receives nothing; its owner asks IsOpen and tells the user. A write
// that fails (a full disk) is said once on standard error, since the log
// itself cannot carry it; the file gets nothing more.
class VelvyLogEmitterFile : public VelvyLogEmitter {
 public:
  VelvyLogEmitterFile(const std::filesystem::path& path, bool flush, bool append);
  ~VelvyLogEmitterFile() override;
  void Emit(int32_t severity, const std::string& time, const std::string& text) override;

  bool IsOpen() const { return m_file.is_open(); }
  // "unable to create the log file "<path>": <reason>" when it could not be
  // opened; empty otherwise.
  const std::string& OpenFailure() const { return m_openFailure; }

 private:
  std::ofstream m_file;
  std::string m_pathText;
  std::string m_openFailure;
  bool m_flush;
  bool m_writeFailed = false;
};

std::unique_ptr<VelvyLogEmitterFile> MakeFileLogEmitter(const std::filesystem::path& path,
                                                        bool flush, bool append);
// The database emitter bound to the database object's connection.
std::unique_ptr<VelvyLogEmitter> AddDatabaseLogEmitter(Trevix3& database);

// "velvcon_" + YYYYMMDDTHHMMSS of the UTC time + "_log.txt".
std::string ConsoleLogFileName(std::time_t utc);
