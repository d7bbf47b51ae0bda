#pragma once

// Z81 snapshots of the ZX80 and ZX81: plain text in sections ("[MACHINE]",
// "[CPU]", "[MEMORY]" ...), each a sequence of whitespace-separated tokens.
// Most tokens are names followed by one value, a hexadecimal number unless
// the section says otherwise. Memory images are sequences of items: a
// two-character token is one byte, a token "*n" followed by a byte is n
// copies of it.
//
// The reader collects every setting first and builds the machine only when
// the whole text has been read without a failure.

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "core/foundations/enums.h"
#include "core/foundations/memview.h"
#include "core/foundations/status.h"
#include "core/snapshot/snapshot_reader.h"
#include "core/snapshot/snapshot_writer.h"

// The section headers, in the order the writer emits most of them.
enum class Z81Section : int32_t {
  machine = 0,
  cpu = 1,
  zx81 = 2,
  memory = 3,
  advanced = 4,
  sound = 5,
  colour = 6,
  chr_generator = 7,
  high_resolution = 8,
  rom_cartridge = 9,
  interfaces = 10,
  drives = 11,
  eof = 12,
  about = 13,
};

inline constexpr std::size_t kZ81SectionCount = 14;
inline constexpr std::array<std::string_view, kZ81SectionCount> kZ81SectionNames = {
    "[MACHINE]",
    "[CPU]",
    "[ZX81]",
    "[MEMORY]",
    "[ADVANCED]",
    "[SOUND]",
    "[COLOUR]",
    "[CHR$_GENERATOR]",
    "[HIGH_RESOLUTION]",
    "[ROM_CARTRIDGE]",
    "[INTERFACES]",
    "[DRIVES]",
    "[EOF]",
    "[ABOUT]"};

inline std::string_view Z81SectionName(Z81Section section) {
  return kZ81SectionNames[static_cast<std::size_t>(section)];
}

// The memory dump of a byte sequence: one line of items, each followed by a
// space, runs of four or more equal bytes as "*nnnn bb", then "\n".
std::string WriteZ81MemoryDump(memview bytes);
// The RAM pack word of a RAM size in bytes: "None" for 1 KB, else the
// number of K followed by "K".
std::string Z81RamPackText(uint32_t ramSize);

class SnapshotZ81 : public SnapshotReader {
 public:
  static constexpr const char* kTag = "[Z81R] ";
  // The most bytes a memory image of the file may unpack to.
  static constexpr std::size_t kMaxImageSize = 65536;

  SnapshotZ81(MachineContext& context, std::shared_ptr<DataSource> source);
  ~SnapshotZ81() override;

  // The tags and the memory, read and checked; then the machine built.
  Status Decode() override;
  Status Parse() override;

  // Reads the whole file once, dispatching every token to its section.
  Status ParseTags();
  // The next token as the value of `name`; false (after a failure line)
  // when the text is exhausted.
  bool ExpectValue(std::string_view name, std::string_view& value);
  // The hexadecimal number at the start of the text; 0 with a warning when
  // there is none or it does not fit in 32 bits.
  uint32_t ParseTokenValue(std::string_view name, std::string_view text);
  // The same, clamped to 255 with a warning.
  uint8_t ParseByteValue(std::string_view name, std::string_view text);
  // One run item ("*count" and its byte) into the vector.
  Status UnpackRun(std::vector<uint8_t>& bytes, std::string_view token, std::string_view value);
  // One byte item (a two-character token) into the vector.
  Status UnpackByte(std::vector<uint8_t>& bytes, std::string_view token);

  // The section handlers; ok means go on.
  Status ReadModel(std::string_view token);
  Status ReadCPU(std::string_view token);
  Status ReadDisplay(std::string_view token);
  Status ReadMemory(std::string_view token);
  Status ReadSoundCard(std::string_view token);
  Status ReadColourCard(std::string_view token);
  Status ReadCharGenCard(std::string_view token);

  // The RAM size in bytes the RAM pack setting names (16384 without one).
  uint32_t ReadRamPack() const;

 private:
  // Where the token reader stands in the file's bytes.
  struct Cursor {
    const uint8_t* bytes = nullptr;
    std::size_t length = 0;
    std::size_t position = 0;
  };
  static constexpr int32_t kNoSectionYet = -2;
  static constexpr int32_t kUnrecognisedSection = -1;

  std::optional<std::string_view> NextToken();
  std::string_view CurrentSectionName() const;
  void Log(int32_t severity, const std::string& text) const;
  // A value that must be there: malformed when the text is exhausted.
  Status RequireValue(std::string_view name, std::string_view& value);
  // A memory item of a card or memory section, or nullopt when the token is
  // none.
  std::optional<Status> ReadMemoryItem(std::vector<uint8_t>& bytes, std::string_view token);
  void ApplyRegisters();
  void ApplyChroma();

  std::optional<Cursor> m_cursor;
  int32_t m_section = kNoSectionYet;
  std::set<int32_t> m_seen;

  // ---- The collected settings -------------------------------------------------

  Model m_model = Model::none;
  std::map<int32_t, uint16_t> m_registers;
  std::optional<uint32_t> m_lineCounter;
  std::optional<std::string_view> m_ramPack;
  std::optional<uint16_t> m_firstAddress;
  std::optional<uint16_t> m_lastAddress;
  std::vector<uint8_t> m_memory;
  std::vector<uint8_t> m_colourMemory;
  std::vector<uint8_t> m_characterMemory;
  std::optional<uint8_t> m_chromaMode;
  std::optional<bool> m_colourEnabled;
  std::optional<bool> m_charGenEnabled;
  std::optional<bool> m_nmiGenerator;
  std::optional<bool> m_vsync;
  std::optional<bool> m_ram8KEnabled;
  std::optional<bool> m_ram8KProtected;
  std::optional<bool> m_zxPrinter;
  std::set<int32_t> m_peripherals;  // PeripheralId values
  std::set<int32_t> m_features;     // PeripheralFeature values
};

class SnapshotWriterZ81 : public SnapshotWriter {
 public:
  explicit SnapshotWriterZ81(MachineContext& context) : SnapshotWriter(context, FileType::z81) {}
  // unsupported (logged) when the host's machine is no ZX80 or ZX81.
  Status Write() override;

 private:
  void AppendSection(Z81Section section, const std::string& body);
};
