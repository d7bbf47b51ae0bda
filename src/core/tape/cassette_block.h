#pragma once

// One block of a tape, whatever image it came from: its kind, where it lay in
// the image, cached description texts and exactly one payload structure of
// the kind's type. Every tape reader produces these records; the deck plays
// them, the writers serialise them and the describer turns them into text.

#include <any>
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "core/tape/csw_pulse_list.h"

// The kinds of block. The TZX kinds carry their TZX block identifier; the
// other formats' kinds are numbered from 128. The script interface publishes
// these numbers, so they never change.
enum class CassetteBlockType : int32_t {
  none = 0,
  tzx_standard_speed_data = 16,
  tzx_turbo_speed_data = 17,
  tzx_pure_tone = 18,
  tzx_pulse_sequence = 19,
  tzx_pure_data = 20,
  tzx_direct_recording = 21,
  csw_recording = 24,
  tzx_generalised_data = 25,
  tzx_pause_command = 32,
  tzx_group_start = 33,
  tzx_group_end = 34,
  tzx_jump_to_block = 35,
  tzx_loop_start = 36,
  tzx_loop_end = 37,
  tzx_call_sequence = 38,
  tzx_return_from_sequence = 39,
  tzx_select_block = 40,
  tzx_stop_tape_if_48k = 42,
  tzx_set_signal_level = 43,
  tzx_text_description = 48,
  tzx_message = 49,
  tzx_archive_info = 50,
  tzx_hardware_type = 51,
  tzx_custom_info = 53,
  tzx_glue = 90,
  zx_spectrum = 128,
  jupiter_ace = 129,
  pzx_pzxt = 130,
  pzx_brws = 131,
  pzx_puls = 132,
  pzx_data = 133,
  pzx_paus = 134,
  pzx_stop = 135,
  wav = 136,
  zx80 = 137,
  zx81 = 138,
};

// True for the 37 numbers above.
bool IsCassetteBlockType(int32_t value);
// The script name of a kind ("tzx_turbo_speed_data"); empty for a number that
// is no kind.
const char* CassetteBlockTypeName(CassetteBlockType type);
// Every kind with its script name, in ascending order.
const std::vector<std::pair<CassetteBlockType, const char*>>& GetCassetteBlockTypes();
// Whether the kind's data bytes are the bytes of the signal as a ROM saver
// puts them on tape, flag byte first: TZX standard, turbo and pure data,
// Spectrum TAP blocks and PZX DATA. The Ace's TAP blocks leave the flag out.
bool HoldsFlaggedTapeBytes(CassetteBlockType type);

// A Spectrum header block decoded: the optional fields are set only for the
// file types that carry them.
struct SpectrumTapeHeader {
  std::array<uint8_t, 10> name{};
  uint16_t length = 0;
  std::optional<uint16_t> autostartLine;  // programs, below 32768 only
  std::optional<uint16_t> startAddress;   // code
  std::optional<uint8_t> arrayName;       // number and character arrays
  uint8_t type = 0;
};

struct CassetteBlock {
  using Bytes = std::vector<uint8_t>;
  using Pulses = std::vector<uint16_t>;

  // --- Spectrum, Jupiter Ace, ZX80 and ZX81 data ---------------------------

  // Flag byte, body and checksum byte, as stored or saved.
  struct TAPBlock {
    Bytes data;
  };
  // Data then checksum byte (the Ace format has no flag byte).
  struct JupiterTAPBlock {
    Bytes data;
    uint32_t isDataBlock = 0;  // 0 header, 1 data

    // A header's ten name bytes (1-10) as they are stored; empty for a data
    // block or one shorter than 11 bytes.
    std::string GetHeaderFileName() const;
    // A header's start address (bytes 13-14); 0 for a data block or one
    // shorter than 26 bytes.
    uint16_t GetHeaderWord() const;
  };
  // The saved memory image from 0x4000.
  struct ZX80Block {
    Bytes data;
  };
  // The saved memory image from 0x4009 and the program's name.
  struct ZX81Block {
    Bytes data;
    std::string name;
  };

  // --- Sampled recordings ---------------------------------------------------

  struct CSWBlock {
    std::string encodingApplication;
    // Half-wave lengths in samples. A length of 0 is a real (empty) half-wave
    // of the recording, never an end marker: the end of a recording is the
    // end of this list.
    CSWPulseList pulses;
    Bytes extensionData;
    std::optional<uint32_t> totalPulses;
    uint32_t sampleRate = 0;
    uint16_t pauseMs = 0;
    uint8_t majorVersion = 0;
    uint8_t minorVersion = 0;
    uint8_t compression = 0;   // 1 RLE, 2 Z-RLE
    bool initialLevel = false;  // level of the first half-wave
  };
  struct WAVBlock {
    Bytes samples;  // bit 7 is the level
    std::string formatText;
    uint32_t sampleRate = 0;
    uint32_t tStatesPerSample = 1;
  };

  // --- TZX data blocks --------------------------------------------------------

  struct TZXStandardSpeedDataBlock {
    uint16_t pauseMs = 0;
    Bytes data;
  };
  struct TZXTurboSpeedDataBlock {
    uint16_t pilotPulse = 0;
    uint16_t sync1Pulse = 0;
    uint16_t sync2Pulse = 0;
    uint16_t zeroPulse = 0;
    uint16_t onePulse = 0;
    uint16_t pilotPulseCount = 0;
    uint8_t usedBitsInLastByte = 0;  // as stored, not validated
    uint16_t pauseMs = 0;
    Bytes data;
  };
  struct TZXPureToneBlock {
    uint16_t pulseLength = 0;
    uint16_t pulseCount = 0;
  };
  struct TZXPulseSequenceBlock {
    Pulses pulses;
  };
  struct TZXPureDataBlock {
    uint16_t zeroPulse = 0;
    uint16_t onePulse = 0;
    uint8_t usedBitsInLastByte = 8;  // 1 to 8
    uint16_t pauseMs = 0;
    Bytes data;
  };
  struct TZXDirectRecordingBlock {
    uint16_t tStatesPerSample = 0;
    uint16_t pauseMs = 0;
    uint8_t usedBitsInLastByte = 8;  // 1 to 8
    Bytes samples;                   // empty: only the pause plays
  };
  struct GeneralisedRun {
    uint8_t symbol = 0;
    uint16_t repetitions = 0;
  };
  struct GeneralisedSymbol {
    uint8_t flags = 0;  // bits 0-1: 0 toggle, 1 keep, 2 low, 3 high
    Pulses pulses;      // a 0 ends the symbol early
  };
  struct TZXGeneralisedDataBlock {
    uint16_t pauseMs = 0;
    uint32_t pilotSymbolCount = 0;
    uint8_t maxPulsesPerPilotSymbol = 0;
    uint16_t pilotAlphabetSize = 256;  // 1 to 256
    uint32_t dataSymbolCount = 0;
    uint8_t maxPulsesPerDataSymbol = 0;
    // Bits per data symbol; 0 for a block without data symbols.
    uint8_t bitsPerDataSymbol = 0;
    uint16_t dataAlphabetSize = 256;  // 1 to 256
    std::vector<GeneralisedRun> pilotStream;
    std::vector<GeneralisedSymbol> pilotSymbols;
    std::vector<GeneralisedSymbol> dataSymbols;
    Bytes dataStream;
  };

  // --- TZX control and information blocks -------------------------------------

  struct TZXPauseCommandBlock {
    uint16_t pauseMs = 0;  // 0 stops the tape
  };
  struct TZXGroupStartBlock {
    std::string name;
  };
  struct TZXJumpToBlock {
    int16_t offset = 0;  // relative to the jump block's own index
  };
  struct TZXLoopStartBlock {
    uint16_t repetitions = 0;
  };
  struct TZXCallSequence {
    std::vector<int16_t> offsets;  // each relative to the call block's index
  };
  struct TZXReturnFromSequence {};
  struct SelectEntry {
    uint64_t targetBlock = 0;  // absolute index
    std::string text;
  };
  struct TZXSelectBlock {
    std::vector<SelectEntry> entries;
  };
  struct TZXSetSignalLevelBlock {
    bool high = false;  // the level the next block starts from
  };
  struct TZXDescriptionBlock {
    std::string text;
  };
  struct TZXMessageBlock {
    std::vector<std::string> lines;
    uint8_t displaySeconds = 0;
  };
  struct ArchiveInfoEntry {
    uint8_t id = 0;
    std::string text;
  };
  struct TZXArchiveInfoBlock {
    std::vector<ArchiveInfoEntry> entries;
  };
  struct HardwareEntry {
    uint8_t hardwareType = 0;
    uint8_t hardwareId = 0;
    uint8_t info = 0;
  };
  struct TZXHardwareTypeBlock {
    std::vector<HardwareEntry> entries;
  };
  struct TZXCustomInfoBlock {
    std::string identification;
    Bytes data;
  };
  struct TZXGlueBlock {
    std::array<uint8_t, 7> signature{};
    uint8_t majorVersion = 0;
    uint8_t minorVersion = 0;
  };
  struct DummyBlockData {};

  // --- PZX blocks -------------------------------------------------------------

  struct PZXPZXTBlock {
    uint8_t majorVersion = 0;
    uint8_t minorVersion = 0;
    std::string title;
    std::vector<std::pair<std::string, std::string>> info;
  };
  struct PZXBRWSBlock {
    std::string text;
  };
  struct PZXPulse {
    uint16_t count = 0;
    uint32_t duration = 0;
  };
  struct PZXPULSBlock {
    std::vector<PZXPulse> pulses;
  };
  struct PZXDATABlock {
    Pulses zeroPulses;
    Pulses onePulses;
    Bytes data;
    uint32_t bitCount = 0;
    uint16_t tailPulse = 0;
    uint8_t initialLevel = 0;
  };
  struct PZXPAUSBlock {
    uint32_t duration = 0;
    bool initialLevel = false;
  };
  struct PZXSTOPBlock {
    uint16_t flags = 0;
  };

  // --- The record ---------------------------------------------------------------

  // The texts a description of the block fills in (Tape block descriptions):
  // its one-line text, further lines and the file name it found.
  struct DescribedTexts {
    std::string description;
    std::vector<std::string> descriptionLines;
    std::optional<std::string> fileName;
  };
  // Holds them once made: a block never described, as most blocks of a long
  // tape are, costs one pointer for them. Copies copy the texts.
  class TextStore {
   public:
    TextStore() = default;
    TextStore(const TextStore& other) { *this = other; }
    TextStore& operator=(const TextStore& other) {
      if (this != &other) {
        m_texts = other.m_texts ? std::make_unique<DescribedTexts>(*other.m_texts) : nullptr;
      }
      return *this;
    }
    TextStore(TextStore&&) noexcept = default;
    TextStore& operator=(TextStore&&) noexcept = default;
    const DescribedTexts* Get() const { return m_texts.get(); }
    DescribedTexts& Make() {
      if (!m_texts) m_texts = std::make_unique<DescribedTexts>();
      return *m_texts;
    }

   private:
    std::unique_ptr<DescribedTexts> m_texts;
  };

  CassetteBlockType type = CassetteBlockType::none;
  uint32_t index = 0;
  uint64_t imageOffset = 0;
  uint64_t imageLength = 0;
  std::any payload;
  TextStore texts;
  bool checksumError = false;

  CassetteBlock() = default;
  CassetteBlock(CassetteBlockType type, uint32_t index, uint64_t imageOffset,
                uint64_t imageLength, std::any payload)
      : type(type),
        index(index),
        imageOffset(imageOffset),
        imageLength(imageLength),
        payload(std::move(payload)) {}

  // The described texts; empty until the block is first described.
  const std::string& GetDescription() const;
  const std::vector<std::string>& GetDescriptionLines() const;
  const std::optional<std::string>& GetFileName() const;
  // The texts for the describer to fill in, made on first use.
  DescribedTexts& Texts() { return texts.Make(); }

  // The bytes a data-carrying block holds (TAP, Ace, ZX80/ZX81, TZX
  // standard, turbo, pure and generalised data, PZX DATA); null for every
  // other kind.
  const Bytes* GetDataBytes() const;
  // Decodes a Spectrum header: true when the data bytes are exactly 19 and
  // the flag byte is 0. Otherwise false, with the name "<data>" padded to 10.
  bool GetSpectrumHeader(SpectrumTapeHeader& header) const;
  // The Jupiter Ace header a block holds, from its type byte (0 a
  // dictionary, 0x20 bytes) through the name (10 bytes), length and start
  // address to the checksum: all of a header block of an Ace TAP tape, or,
  // in a block that holds its bytes behind a flag byte, the 26 bytes after
  // the flag 0 when the block is 27 bytes long with a good checksum and a
  // type and name the Ace's ROM gives a header. Empty for any other block.
  std::span<const uint8_t> GetJupiterHeader() const;

  // The payload as the structure its kind names. Asking for another structure
  // is a programming error and throws std::bad_any_cast.
  template <typename T>
  const T& Payload() const {
    return std::any_cast<const T&>(payload);
  }
  template <typename T>
  T& Payload() {
    return std::any_cast<T&>(payload);
  }
};
