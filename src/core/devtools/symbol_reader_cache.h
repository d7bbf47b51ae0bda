#pragma once

// The symbol reader cache: the parsed content of symbol and listing files
// kept in the application database (tables dbgcache and blob), keyed by the
// file's path and last-write time, so that a large file that has not changed
// is not parsed again at the next machine start.
//
// The symbol collection reaches a cache through ISymbolReaderCache; only the
// windowed program makes one. The cache has no lock and no state besides
// the database pointer: it runs on the thread that loads symbols and on the
// options dialog's.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

class SymbolReader;
class Trevix3;

// What the symbol collection asks of a cache. kind 0 symbols, 1 listing.
class ISymbolReaderCache {
 public:
  // Fills the reader's map of that kind from the cache; true when it did.
  virtual bool LoadContainer(const std::filesystem::path& path, SymbolReader& reader,
                             int kind) = 0;
  // Keeps the reader's map of that kind for the file.
  virtual void StoreContainer(const std::filesystem::path& path, SymbolReader& reader,
                              int kind) = 0;

 protected:
  // Owners delete the concrete class.
  ~ISymbolReaderCache() = default;
};

// One row of the cache listing.
struct CachedSymbolFile {
  std::filesystem::path file;
  std::string timeText;  // e.g. "2025-Jul-14 16:16:17"
  int64_t fileTime = 0;  // seconds since 1970-01-01 UTC
  int64_t uncompressedSize = 0;
  int64_t storedSize = 0;
};

class SymbolReaderCache final : public ISymbolReaderCache {
 public:
  explicit SymbolReaderCache(Trevix3* database) : m_database(database) {}
  ~SymbolReaderCache() = default;

  bool LoadContainer(const std::filesystem::path& path, SymbolReader& reader, int kind) override;
  void StoreContainer(const std::filesystem::path& path, SymbolReader& reader, int kind) override;

  // Removes every entry and its blob, then lets the database shrink; the
  // result of the vacuum (101 when none was needed).
  int32_t ClearAll();
  // The cached files; false when the query cannot be prepared.
  bool ListCached(std::vector<CachedSymbolFile>& out);

 private:
  Trevix3* m_database;  // not owned
};

// The last-write time of the file a path names (of the archive for
// "archive.zip:member"), in whole seconds since 1970-01-01 UTC.
bool GetSymbolFileTime(const std::filesystem::path& path, int64_t& seconds);

// "YYYY-Mon-DD HH:MM:SS" of a count of seconds since 1970-01-01 UTC.
std::string FormatCacheFileTime(int64_t seconds);
