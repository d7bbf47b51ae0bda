#pragma once

// The colour add-ons: the Chroma 80 and Chroma 81 interfaces of the ZX80 and
// ZX81, which add colour RAM and a control port at 0x7FEF, and the ETI colour
// video board of the Jupiter Ace, which latches a colour and stamps it on the
// character cells the program writes. The boards keep the colour state; the
// machines' display generation reads it.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/foundations/status.h"
#include "core/machine/peripheral.h"

class Machine;

// How a Chroma board colours the picture.
enum class ChromaColourMode : int32_t {
  disabled = 0,
  character_code = 1,  // one colour byte per pattern row of each character code
  attribute_file = 2,  // one colour byte per display-file byte
};

// What the Chroma 80 and 81 share: colour RAM that stays paged in while the
// board is attached, and the control port.
class ChromaBoard : public Peripheral {
 public:
  static constexpr uint16_t kControlPort = 0x7FEF;
  static constexpr std::size_t kRAMBlockSize = 16384;

  bool PagesMemory() const override { return true; }
  bool RequiresHardReset() const override { return true; }
  // Sizes the RAM (every byte 0xFF), lays out the memory map and pages it in.
  bool Initialise() override;
  // Answers the control port with the board's identification byte.
  bool Read(uint16_t address, uint8_t& value) override;
  // The control port: bits 0-3 the colour, bit 5 colour on, bit 4 attribute
  // file rather than character code.
  bool Write(uint16_t address, uint8_t value) override;

  ChromaColourMode GetColourMode() const { return m_colourMode; }
  uint8_t GetColour() const { return m_colour; }

 protected:
  ChromaBoard(Machine& machine, PeripheralId id, std::size_t blocks, uint8_t portValue);
  // The board's map entries over its RAM blocks.
  virtual void BuildMap() = 0;
  void AddEntry(uint16_t start, uint16_t length, uint8_t* block);

  std::vector<std::vector<uint8_t>> m_blocks;
  ChromaColourMode m_colourMode = ChromaColourMode::disabled;
  uint8_t m_colour = 0;
  uint8_t m_lastPortValue = 0;

 private:
  uint8_t m_portValue;
};

// Chroma 80: two 16 KB blocks, at 0xC000 and at 0x4000. No machine takes it.
class Chroma80 : public ChromaBoard {
 public:
  explicit Chroma80(Machine& machine);

 protected:
  void BuildMap() override;
};

// Chroma 81: one 16 KB block seen in several places (0xC000-0xC3FF, the
// character patterns at 0x8400 and 0xC400, and 0x2000, 0xA000 and 0xE000 for
// the upper 8 KB). Its Character Generator and Colour Board features start
// off.
class Chroma81 : public ChromaBoard {
 public:
  // Where the patterns of the character generator start.
  static constexpr uint16_t kPatternBase = 0x8400;
  // Where the colours of character-code mode start.
  static constexpr uint16_t kCharacterColourBase = 0xC000;
  static constexpr uint32_t kCharacterGeneratorBit =
      1u << static_cast<uint32_t>(PeripheralFeature::character_generator);
  static constexpr uint32_t kColourBoardBit = 1u << static_cast<uint32_t>(PeripheralFeature::colour_board);

  explicit Chroma81(Machine& machine);

  // Exactly 16384 bytes replace the RAM; any other length is bad_size.
  Status SetRAM(const std::vector<uint8_t>& image);
  // Exactly 1024 bytes replace the character patterns (RAM offset 0x0400);
  // any other length is bad_size.
  Status SetRAMBlock1K(const std::vector<uint8_t>& image);
  const std::vector<uint8_t>& GetRAM() const { return m_blocks[0]; }
  uint8_t GetLastPortValue() const { return m_lastPortValue; }
  void DumpState(std::vector<std::string>& lines) override;

  // ---- What the ZX81's display generation asks of the board ----------------

  // Inline and free of calls: the display asks for every character it draws.
  bool IsCharacterGeneratorOn() const { return (m_featureState & kCharacterGeneratorBit) != 0; }
  bool IsColourBoardOn() const { return (m_featureState & kColourBoardBit) != 0; }
  // The character number of a display byte: 0-63 for the normal codes
  // 0x00-0x3F, 64-127 for the inverse codes 0x80-0xBF.
  static uint8_t CharacterCode(uint8_t byte) {
    return static_cast<uint8_t>((byte >= 0x80 ? byte - 0x40 : byte) & 0x7F);
  }
  // The address of a character's pattern byte for a ULA row (0-7), with the
  // character generator on.
  static uint16_t PatternAddress(uint8_t byte, uint32_t ulaRow) {
    return static_cast<uint16_t>(kPatternBase + CharacterCode(byte) * 8u + (ulaRow & 7u));
  }
  // The address of the colour byte of a cell drawn from `byte` fetched at
  // `fetchAddress`, in the colour mode the machine keeps (its reset clears
  // its copy, not the board's); none when the Colour Board is off or colour
  // is disabled.
  std::optional<uint16_t> ColourAddress(ChromaColourMode mode, uint16_t fetchAddress, uint8_t byte,
                                        uint32_t ulaRow) const {
    if (!IsColourBoardOn()) return std::nullopt;
    if (mode == ChromaColourMode::character_code) {
      return static_cast<uint16_t>(kCharacterColourBase + CharacterCode(byte) * 8u + (ulaRow & 7u));
    }
    if (mode == ChromaColourMode::attribute_file) return fetchAddress;
    return std::nullopt;
  }
  // A colour byte (ink in bits 0-2, paper in bits 4-6, bright in bit 3 or 7)
  // as a display attribute (ink bits 0-2, paper bits 3-5, bright bit 6).
  static uint8_t ToAttribute(uint8_t colour) {
    uint8_t attribute = static_cast<uint8_t>(((colour >> 1) & 0x38) | (colour & 0x07));
    if (colour & 0x88) attribute |= 0x40;
    return attribute;
  }

 protected:
  void BuildMap() override;
};

// The machine's Chroma 81, or null when none is attached.
Chroma81* GetChroma81(const Machine& machine);

// ETI colour video (Jupiter Ace): writes to 0x2700 with bit 7 set load the
// colour latch; writes to the screen (0x2400-0x26FF) stamp the latch on the
// written character cell of the machine's display.
class ETIColourVideo : public Peripheral {
 public:
  static constexpr uint8_t kInitialLatch = 4;
  static constexpr uint16_t kLatchAddress = 0x2700;
  static constexpr uint16_t kScreenStart = 0x2400;

  // Fills every colour byte of the display with the latch.
  explicit ETIColourVideo(Machine& machine);

  bool PagesMemory() const override { return false; }
  // A memory write, offered before the machine stores the byte.
  bool Write(uint16_t address, uint8_t value) override;
  void DumpState(std::vector<std::string>& lines) override;
  // Leaves every cell white on black.
  void OnDetach() override;

  uint8_t GetLatch() const { return m_latch; }

 private:
  void FillColours(uint8_t colour);

  Machine& m_machine;  // not owned
  uint8_t m_latch = kInitialLatch;
};
