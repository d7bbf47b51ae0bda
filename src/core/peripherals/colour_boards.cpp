/*
 * Lets three colour boards answer bus addresses and keep the colour state the display works from.
 * The Chroma boards own RAM and publish map entries pointing straight into it, so Initialise has
 * to size that RAM before the entries are built; their control port turns a written byte into a
 * colour and a mode. The ETI board maps no memory: it holds one latched colour and writes it into
 * the colour bytes of the machine's screen copy as screen addresses are written.
 */
#include "core/peripherals/colour_boards.h"

#include <algorithm>

#include "core/foundations/formatting.h"
#include "core/machine/machine.h"
#include "core/machine/machine_display.h"
#include "core/peripherals/peripheral_makers.h"

// ---- Chroma boards ------------------------------------------------------------------

ChromaBoard::ChromaBoard(Machine& machine, PeripheralId id, std::size_t blocks, uint8_t portValue)
    : Peripheral(&machine, id), m_blocks(blocks), m_portValue(portValue) {}

bool ChromaBoard::Initialise() {
  // The blocks get their full size before BuildMap stores raw pointers into them. Resizing fills
  // only added bytes with 0xFF, so an image set earlier survives. Clearing the map keeps a second
  // call from doubling the entries.
  for (std::vector<uint8_t>& block : m_blocks) block.resize(kRAMBlockSize, 0xFF);
  m_memoryMap.clear();
  BuildMap();
  m_pagedIn = true;
  m_initialised = true;
  return true;
}

void ChromaBoard::AddEntry(uint16_t start, uint16_t length, uint8_t* block) {
  MemoryMapEntry entry;
  entry.start = start;
  entry.length = length;
  entry.dataSize = length;
  entry.secondSize = length;
  entry.readData = block;
  entry.writeTarget = block;
  entry.romPage = ROMType::any;
  entry.ramPage = RAMPage::page_chroma;
  m_memoryMap.push_back(entry);
}

bool ChromaBoard::Read(uint16_t address, uint8_t& value) {
  if (address != kControlPort) return false;
  value = m_portValue;
  return true;
}

// Bit 5 decides first: 0x2A gives colour 10 in character-code mode, 0x3A the same colour in
// attribute-file mode, and 0x1A disables colour although bit 4 is set.
bool ChromaBoard::Write(uint16_t address, uint8_t value) {
  if (address != kControlPort) return false;
  m_colour = static_cast<uint8_t>(value & 0x0F);
  if ((value & 0x20) == 0) {
    m_colourMode = ChromaColourMode::disabled;
  } else {
    m_colourMode = (value & 0x10) ? ChromaColourMode::attribute_file : ChromaColourMode::character_code;
  }
  m_lastPortValue = value;
  return true;
}

Chroma80::Chroma80(Machine& machine) : ChromaBoard(machine, PeripheralId::chroma_80, 2, 0xBF) {}

void Chroma80::BuildMap() {
  AddEntry(0xC000, 0x4000, m_blocks[0].data());
  AddEntry(0x4000, 0x4000, m_blocks[1].data());
}

Chroma81::Chroma81(Machine& machine) : ChromaBoard(machine, PeripheralId::chroma_81, 1, 0xDF) {
  const uint32_t features = kCharacterGeneratorBit | kColourBoardBit;
  m_supportedFeatures = features;
  m_switchableFeatures = features;
}

// Entries sharing an offset are mirrors: a byte written at 0x8408 lands at RAM offset 0x0408 and
// reads back at 0xC408. Offsets 0x0800-0x1FFF have no entry.
void Chroma81::BuildMap() {
  uint8_t* ram = m_blocks[0].data();
  AddEntry(0xC000, 0x0400, ram);
  AddEntry(0x8400, 0x0400, ram + 0x0400);
  AddEntry(0xC400, 0x0400, ram + 0x0400);
  AddEntry(0x2000, 0x2000, ram + 0x2000);
  AddEntry(0xA000, 0x2000, ram + 0x2000);
  AddEntry(0xE000, 0x2000, ram + 0x2000);
}

// A wrong size is refused before the RAM is touched. After Initialise the resize changes nothing,
// so the map's pointers hold; replacing the vector's storage instead would leave them dangling.
Status Chroma81::SetRAM(const std::vector<uint8_t>& image) {
  if (image.size() != kRAMBlockSize) return Status::bad_size;
  // Copied into the block the memory map points at.
  m_blocks[0].resize(kRAMBlockSize, 0xFF);
  std::copy(image.begin(), image.end(), m_blocks[0].begin());
  return Status::ok;
}

Status Chroma81::SetRAMBlock1K(const std::vector<uint8_t>& image) {
  if (image.size() != 0x0400) return Status::bad_size;
  m_blocks[0].resize(kRAMBlockSize, 0xFF);
  std::copy(image.begin(), image.end(), m_blocks[0].begin() + 0x0400);
  return Status::ok;
}

void Chroma81::DumpState(std::vector<std::string>& lines) {
  const char* mode = "disabled";
  if (m_colourMode == ChromaColourMode::character_code) mode = "character code";
  if (m_colourMode == ChromaColourMode::attribute_file) mode = "attribute file";
  lines.push_back(std::string("  Colour mode: ") + mode);
  lines.push_back("  Border colour: " + utils::HexByte(m_colour));
}

Chroma81* GetChroma81(const Machine& machine) {
  return dynamic_cast<Chroma81*>(machine.GetPeripheral(static_cast<int32_t>(PeripheralId::chroma_81)));
}

// ---- ETI colour video ------------------------------------------------------------

namespace {

constexpr std::size_t kColourRows = 24;
constexpr std::size_t kColourColumns = 32;
constexpr std::size_t kLinesPerRow = 8;

}  // namespace

ETIColourVideo::ETIColourVideo(Machine& machine)
    : Peripheral(&machine, PeripheralId::eti_colorvideo), m_machine(machine) {
  FillColours(m_latch);
}

// Colour bytes start 32 bytes into each display line, so kColourColumns is both offset and width.
// Only whole lines present in the buffer are filled, at most 192.
void ETIColourVideo::FillColours(uint8_t colour) {
  std::vector<uint8_t>& screen = m_machine.GetDisplay().screenCopy;
  const std::size_t lines = std::min(screen.size() / MachineDisplay::kRowBytes, kColourRows * kLinesPerRow);
  for (std::size_t line = 0; line < lines; ++line) {
    uint8_t* colours = screen.data() + line * MachineDisplay::kRowBytes + kColourColumns;
    std::fill(colours, colours + kColourColumns, colour);
  }
}

// With bit 7 set, 0xD3 latches 0x2B: paper 5, ink 3. With it clear, 0x53 is still claimed but
// leaves the latch alone.
bool ETIColourVideo::Write(uint16_t address, uint8_t value) {
  if (address == kLatchAddress) {
    // Paper from bits 4-6, ink from bits 0-2; bit 3 plays no part.
    if (value & 0x80) m_latch = static_cast<uint8_t>(((value >> 1) & 0x38) | (value & 0x07));
    return true;
  }
  if (address < kScreenStart || address >= kLatchAddress) return false;
  const std::size_t cell = address - kScreenStart;
  const std::size_t row = cell / kColourColumns;
  const std::size_t column = cell % kColourColumns;
  std::vector<uint8_t>& screen = m_machine.GetDisplay().screenCopy;
  for (std::size_t line = row * kLinesPerRow; line < (row + 1) * kLinesPerRow; ++line) {
    const std::size_t at = line * MachineDisplay::kRowBytes + kColourColumns + column;
    if (at < screen.size()) screen[at] = m_latch;
  }
  return true;
}

void ETIColourVideo::DumpState(std::vector<std::string>& lines) {
  lines.push_back("  Colour latched value: " + utils::HexByte(m_latch));
}

void ETIColourVideo::OnDetach() { FillColours(0x07); }

// ---- Makers for the peripheral table (peripheral_list.inc) -----------------------

std::unique_ptr<Peripheral> MakeChroma80(Machine& machine, std::optional<int32_t>) {
  return std::make_unique<Chroma80>(machine);
}

std::unique_ptr<Peripheral> MakeChroma81(Machine& machine, std::optional<int32_t>) {
  return std::make_unique<Chroma81>(machine);
}

// The constructor already writes to the display, so the machine's display must exist by now.
std::unique_ptr<Peripheral> MakeETIColourVideo(Machine& machine, std::optional<int32_t>) {
  return std::make_unique<ETIColourVideo>(machine);
}
