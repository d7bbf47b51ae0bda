#pragma once

// Symbol and listing files of other Z80 assemblers (sjasmplus, Pasmo, TASM),
// read into maps keyed by page descriptor.
//
// One reader holds one slot of the debugger's symbol collection: its names
// by address, its source-listing lines by address and, built on the first
// look-up by name, an index from name to address. Several names may share
// one address; the one stored first is the one found by address. A reader
// writes either map to a byte string and reads it back, which is what the
// symbol cache keeps in the database.
//
// A reader has no lock; its owner serialises use.

#include <cstdint>
#include <cstddef>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/foundations/page_descriptor.h"

class DataSource;

// The assembler whose output a file is; 0 lets the reader find out.
enum class AssemblerImportType : int32_t {
  automatic = 0,
  sjasmplus = 1,
  pasmo = 2,
  tasm = 3,
  tasm_double_sc = 4,  // TASM, symbols taken from ";; name" comments of a listing
};

// "automatic", "SjAsmPlus", "Pasmo", "Tasm", "Tasm (taking symbols from
// listing)"; "<Unknown AssemblerImportType>" for other values.
const char* AssemblerImportTypeToString(int32_t type);

// Memory for the entries of one map: taken in order from large blocks and
// given back all at once when the map is emptied, since a reader only ever
// adds entries or drops them all. A map of 200,000 names then costs a few
// block allocations instead of one allocation and one release per name.
class EntryArena {
 public:
  EntryArena() = default;
  EntryArena(const EntryArena&) = delete;
  EntryArena& operator=(const EntryArena&) = delete;

  void* Take(std::size_t bytes, std::size_t alignment);
  // Frees every block; only once nothing taken is in use.
  void Release();

 private:
  std::vector<std::unique_ptr<std::byte[]>> m_blocks;
  std::byte* m_next = nullptr;
  std::size_t m_left = 0;
};

// Gives a map's entries arena memory; everything else (the bucket array)
// comes from the heap as usual.
template <typename T>
class EntryAllocator {
 public:
  using value_type = T;

  explicit EntryAllocator(EntryArena* arena) noexcept : m_arena(arena) {}
  template <typename U>
  EntryAllocator(const EntryAllocator<U>& other) noexcept : m_arena(other.m_arena) {}

  T* allocate(std::size_t n) {
    if (FromArena(n)) return static_cast<T*>(m_arena->Take(sizeof(T), alignof(T)));
    return std::allocator<T>().allocate(n);
  }
  void deallocate(T* p, std::size_t n) noexcept {
    if (!FromArena(n)) std::allocator<T>().deallocate(p, n);
  }

  template <typename U>
  bool operator==(const EntryAllocator<U>& other) const noexcept {
    return m_arena == other.m_arena;
  }

 private:
  template <typename U>
  friend class EntryAllocator;
  // One entry at a time, larger than the bucket array's pointers.
  static constexpr bool FromArena(std::size_t n) {
    return n == 1 && sizeof(T) > sizeof(void*) && alignof(T) <= alignof(std::max_align_t);
  }

  EntryArena* m_arena;
};

class SymbolReader {
 public:
  using EntryMap =
      std::unordered_multimap<PageDescriptor, std::string, std::hash<PageDescriptor>,
                              std::equal_to<PageDescriptor>,
                              EntryAllocator<std::pair<const PageDescriptor, std::string>>>;

  // Which map Serialise and Deserialise work on.
  static constexpr int kSymbols = 0;
  static constexpr int kListing = 1;
  // Largest symbol or listing file read (32 MiB).
  static constexpr uint64_t kMaxFileSize = 0x2000000;

  SymbolReader() = default;
  SymbolReader(const SymbolReader&) = delete;
  SymbolReader& operator=(const SymbolReader&) = delete;

  // Empties the index, both maps and both recorded types.
  void Clear();
  // The DebuggerLogLevel the reader (and a cache filling it) logs by; 0
  // until its owner sets it.
  void SetLogLevel(int32_t level) { m_logLevel = level; }
  int32_t GetLogLevel() const { return m_logLevel; }

  // Reads a symbol file (a path, or archive.zip:member) and adds what it
  // holds. The slot's ROM keys the TASM forms; sjasmplus and Pasmo symbols
  // carry their own pages. False when the file cannot be read, is too big or
  // its format is not recognised.
  bool LoadSymbolFile(uint8_t slotRom, AssemblerImportType type, const std::filesystem::path& path);
  // Reads a listing file; an unrecognised listing is read as sjasmplus.
  bool LoadListingFile(uint8_t slotRom, AssemblerImportType type,
                       const std::filesystem::path& path);

  // Parses bytes already in memory the way the loaders parse a file (the
  // path only names the file in log lines).
  bool ParseSymbols(uint8_t slotRom, AssemblerImportType type, const std::vector<uint8_t>& bytes,
                    const std::string& pathForLog);
  bool ParseListing(uint8_t slotRom, AssemblerImportType type, const std::vector<uint8_t>& bytes);

  // The address of a name, letter case counting. Of several entries with one
  // name the last in iteration order wins.
  bool FindAddress(std::string_view name, PageDescriptor& out);

  // The first name or listing text stored under exactly this key.
  bool FindName(const PageDescriptor& key, std::string& name) const;
  bool FindListingText(const PageDescriptor& key, std::string& text) const;

  // Adds a name after any already stored under the same key.
  void AddSymbol(const PageDescriptor& key, std::string_view name);
  void AddListingLine(const PageDescriptor& key, std::string_view text);

  const EntryMap& GetSymbols() const { return m_symbols; }
  const EntryMap& GetListing() const { return m_listing; }
  std::size_t GetSymbolCount() const { return m_symbols.size(); }

  // The formats actually read (0 when nothing was read).
  AssemblerImportType GetSymbolType() const { return m_symbolType; }
  AssemblerImportType GetListingType() const { return m_listingType; }
  void SetSymbolType(AssemblerImportType type) { m_symbolType = type; }
  void SetListingType(AssemblerImportType type) { m_listingType = type; }

  // The map as bytes: "C", version 1, the entry count (32-bit little
  // endian), then per entry the key's four bytes, the text length (16-bit),
  // the text and a 0 byte. An empty map writes nothing.
  void Serialise(int which, std::vector<uint8_t>& out) const;
  // Replaces the map by the entries of such bytes; true when it now holds
  // any. Records are read while they fit; damaged data never makes the
  // reader reserve more than the bytes present can hold.
  bool Deserialise(int which, const std::vector<uint8_t>& data);

  // Format detection from the first line of a file.
  static bool DetectSymbolFileType(const std::vector<uint8_t>& bytes, AssemblerImportType& type);
  static bool DetectListingFileType(const std::vector<uint8_t>& bytes, AssemblerImportType& type);

 private:
  void ParseSjasmSymbols(const std::vector<uint8_t>& bytes);
  void ParsePasmoSymbols(const std::vector<uint8_t>& bytes);
  void ParseTASMSymbols(const std::vector<uint8_t>& bytes, const PageDescriptor& keyTemplate);
  void ParseTASMDoubleSCSymbols(const std::vector<uint8_t>& bytes,
                                const PageDescriptor& keyTemplate);
  void ParseTASMListing(const std::vector<uint8_t>& bytes, const PageDescriptor& keyTemplate);
  void ParseSjasmListing(const std::vector<uint8_t>& bytes);

  static void Append(EntryMap& map, const PageDescriptor& key, std::string_view text);

  // Declared before the maps, which must go first.
  EntryArena m_symbolArena;
  EntryArena m_listingArena;
  EntryMap m_symbols{EntryMap::allocator_type(&m_symbolArena)};
  EntryMap m_listing{EntryMap::allocator_type(&m_listingArena)};
  // Views of the names held in m_symbols; emptied whenever m_symbols changes.
  std::unordered_map<std::string_view, PageDescriptor> m_names;
  AssemblerImportType m_symbolType = AssemblerImportType::automatic;
  int32_t m_logLevel = 0;
  AssemblerImportType m_listingType = AssemblerImportType::automatic;
};

// The page an address is given when a file names none: 0xC000 up RAM page 0,
// 0x8000 up page 2, 0x4000 up page 5, below that no page; ROM none.
PageDescriptor DefaultPaging(uint16_t address);

// Reads the file's bytes (at most SymbolReader::kMaxFileSize); false when it
// cannot be read or is longer.
bool LoadSymbolFileBytes(const std::filesystem::path& path, std::vector<uint8_t>& bytes);
