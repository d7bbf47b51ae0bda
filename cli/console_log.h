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
// bright yellow, errors in bright red, successes in bright green. Under quiet,
// notices (severity 0) are dropped.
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
// opened receives nothing and nothing is reported.
class VelvyLogEmitterFile : public VelvyLogEmitter {
 public:
  VelvyLogEmitterFile(const std::filesystem::path& path, bool flush, bool append);
  ~VelvyLogEmitterFile() override;
  void Emit(int32_t severity, const std::string& time, const std::string& text) override;

 private:
  std::ofstream m_file;
  bool m_flush;
};

std::unique_ptr<VelvyLogEmitter> MakeFileLogEmitter(const std::filesystem::path& path, bool flush,
                                                    bool append);
// The database emitter bound to the database object's connection.
std::unique_ptr<VelvyLogEmitter> AddDatabaseLogEmitter(Trevix3& database);

// "velvcon_" + YYYYMMDDTHHMMSS of the UTC time + "_log.txt".
std::string ConsoleLogFileName(std::time_t utc);
