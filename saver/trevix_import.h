#pragma once

// The one-time import of the first major version's settings (its registry
// values) and of its list file "Trevix.dat" into the saver's library set,
// run when the database holds no settings for the saver yet.

#include <cstdint>
#include <filesystem>

#include "core/foundations/status.h"

class Config;
class Database;

namespace trevix_import {

// Longest record the list file may hold: the 21 bytes before the path, a
// path of up to 4096 bytes and its zero.
inline constexpr uint32_t kMaxRecordLength = 21 + 4096 + 1;
inline constexpr int32_t kRowsPerTransaction = 3999;

// The rows of the set in the table `archive`.
int32_t CountSet(Database& db, int32_t set);

struct TrevixResult {
  bool opened = false;   // the file could be opened
  Status status = Status::ok;
  int32_t imported = 0;  // rows inserted (also those before a failure)
  int32_t transactions = 0;
};

// Reads the list file into the set. Every record's length is checked, its
// path must end with a zero inside the record, and a file that ends inside a
// record or inside its compressed stream is reported as truncated (status
// incomplete). Dates go into the table as UTC, as the library keeps them.
TrevixResult ImportTrevixFile(const std::filesystem::path& file, Database& db, int32_t set);

// The first version's registry values into the settings; true when at least
// one was read.
bool ImportEarlierRegistrySettings(Config& config);

// Both, as the saver runs them; true when anything was imported.
bool ImportEarlierVersion(Config& config, Database& db, int32_t set,
                          const std::filesystem::path& trevixFile);

}  // namespace trevix_import
