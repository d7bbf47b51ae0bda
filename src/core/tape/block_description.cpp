/*
 * Turns a tape block into the one line of text that describes it, and on the way fills in the
 * block's file name and any further lines. TapeBlockDescription drives the work: it looks for a
 * Spectrum header, then for a Jupiter Ace header behind a flag byte, and appends the text for the
 * block's kind. Both searches get their bytes through GetDataBytes, which hides the different
 * payload types. The results are kept in the block's Texts, so a later call returns the stored
 * line.
 */
#include "core/tape/block_description.h"

#include <span>
#include <string_view>

#include "core/basic/character_table.h"
#include "core/basic/spectrum_texts.h"
#include "core/foundations/formatting.h"
#include "core/tape/tzx_info_texts.h"

namespace {

using B = CassetteBlock;
using T = CassetteBlockType;

// A fixed set of ASCII blanks, so the locale has no say as it would with isspace, and bytes from
// 0x80 up never match.
bool IsTrailingSpace(uint8_t c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// Leading and inner blanks stay; a text of blanks alone becomes empty.
std::string TrimTrailingSpace(std::string text) {
  while (!text.empty() && IsTrailingSpace(static_cast<uint8_t>(text.back()))) text.pop_back();
  return text;
}

// Takes unsigned values only. A negative number would come out huge, which is why jump targets and
// call offsets go straight to std::to_string.
std::string N(uint64_t value) { return std::to_string(value); }

const char* Level(bool high) { return high ? "high" : "low"; }

// The Spectrum header part: file type, quoted name, line or address, size
// and a trailing blank.
std::string SpectrumHeaderPart(CassetteBlock& block, const SpectrumTapeHeader& header) {
  std::string name(header.name.begin(), header.name.end());
  // Trimming is done on the tape's bytes, before they are converted to text.
  name = TrimTrailingSpace(std::move(name));
  block.Texts().fileName = ZXBytesToText(*GetCharacterTable(Model::spectrum_48k), name);
  std::string text = ZXFileTypeName(header.type) + " \"" + *block.Texts().fileName + "\"";
  // GetSpectrumHeader sets the line only for type 0 and the address only for type 3, so at most
  // one of these two parts appears.
  if (header.autostartLine) text += " (line " + N(*header.autostartLine) + ")";
  if (header.startAddress) text += " (addr " + N(*header.startAddress) + ")";
  return text + " (size " + N(header.length) + ") ";
}

// An Ace header's name as shown: bytes outside 0x20-0x7F become "?" and the
// trailing blanks go; it is also the block's file name.
const std::string& KeepJupiterName(CassetteBlock& block, std::string name) {
  for (char& c : name) {
    const auto u = static_cast<uint8_t>(c);
    if (u < 0x20 || u >= 0x80) c = '?';
  }
  // The caller gets a reference to the stored name, good only until the block's file name is set
  // again.
  block.Texts().fileName = TrimTrailingSpace(std::move(name));
  return *block.Texts().fileName;
}

// Reads a 16-bit value with the low byte first: 0x00, 0x3C gives 15360. The caller must make sure
// that at + 1 is within the span.
uint16_t Word(std::span<const uint8_t> bytes, std::size_t at) {
  return static_cast<uint16_t>(bytes[at] | (bytes[at + 1] << 8));
}

// The Ace header part of a block that holds the header behind its flag
// byte (TZX data blocks): file type, quoted name, address of a bytes file,
// size and a trailing blank, as the Spectrum header part has them.
std::string FlaggedJupiterHeaderPart(CassetteBlock& block, std::span<const uint8_t> header) {
  // Offsets count from the type byte, since the flag has been cut off: type at 0, name at 1 to 10,
  // length at 11, address at 13. GetJupiterHeader returns 26 bytes for these blocks, so all of
  // them are in range.
  const std::string& name =
      KeepJupiterName(block, std::string(header.begin() + 1, header.begin() + 11));
  std::string text = header[0] == 0 ? "Jupiter ACE Dict \"" + name + "\""
                                     : "Jupiter ACE Bytes \"" + name + "\" (addr " +
                                           N(Word(header, 13)) + ")";
  return text + " (size " + N(Word(header, 11)) + ") ";
}

// Serves blocks of the Ace's own type, whose data has no flag byte in front. A header cut short
// still gets a text: the name is then empty below 11 bytes, and the address is 0 below 26.
std::string JupiterPart(CassetteBlock& block) {
  const auto& ace = block.Payload<B::JupiterTAPBlock>();
  if (ace.isDataBlock != 0) return "[Jupiter ACE Tape Data]";
  // This must come before the type byte is read below.
  if (ace.data.empty()) return "[Jupiter ACE Tape Header. <empty>]";
  KeepJupiterName(block, ace.GetHeaderFileName());
  std::string text = "[Jupiter ACE Tape Header. ";
  text += ace.data[0] == 0 ? std::string("Dict") : "Bytes @ addr " + N(ace.GetHeaderWord());
  return text + ": " + *block.Texts().fileName + "]";
}

// The text of the block's kind; may add further lines and the file name.
std::string KindPart(CassetteBlock& block, bool wroteHeader) {
  // The block's type selects the payload type to ask for, so each case has to name the one that
  // belongs to its type.
  switch (block.type) {
    case T::tzx_standard_speed_data:
      return "[Standard Speed Data Block. Delay =  " +
             N(block.Payload<B::TZXStandardSpeedDataBlock>().pauseMs) + "ms]";
    case T::tzx_turbo_speed_data: {
      const auto& p = block.Payload<B::TZXTurboSpeedDataBlock>();
      std::string text = "[Turbo Speed Data Block. Length = " + N(p.data.size());
      if (p.pauseMs != 0) text += ". Pause " + N(p.pauseMs) + "ms";
      return text + "]";
    }
    case T::tzx_pure_tone: {
      const auto& p = block.Payload<B::TZXPureToneBlock>();
      return "[Pure Tone " + N(p.pulseCount) + " @ " + N(p.pulseLength) + "ts]";
    }
    case T::tzx_pulse_sequence:
      return "[Pulse Sequence x " + N(block.Payload<B::TZXPulseSequenceBlock>().pulses.size()) + "]";
    case T::tzx_pure_data: {
      const auto& p = block.Payload<B::TZXPureDataBlock>();
      std::string text = "[Pure Data Block x " + N(p.data.size()) + " bytes";
      // Eight used bits mean a full last byte, which needs no mention.
      if (p.usedBitsInLastByte != 8) text += ". " + N(p.usedBitsInLastByte) + " bits in final";
      if (p.pauseMs != 0) text += ". Pause " + N(p.pauseMs) + "ms";
      return text + "]";
    }
    case T::tzx_direct_recording:
      return "[Direct Recording: " +
             N(block.Payload<B::TZXDirectRecordingBlock>().samples.size()) + " sample bytes]";
    case T::csw_recording:
      return "[CSW " + N(block.Payload<B::CSWBlock>().pulses.size()) + " pulses]";
    case T::tzx_generalised_data:
      return "[Gen. Data Block,  " +
             N(block.Payload<B::TZXGeneralisedDataBlock>().dataSymbolCount) + " symbols]";
    case T::tzx_pause_command:
      return "[Pause for " + N(block.Payload<B::TZXPauseCommandBlock>().pauseMs) + "ms]";
    case T::tzx_group_start:
      return "[Group Start: " + block.Payload<B::TZXGroupStartBlock>().name + "]";
    case T::tzx_group_end:
      // The end block carries its group start's record.
      return "[Group End: " + block.Payload<B::TZXGroupStartBlock>().name + "]";
    case T::tzx_jump_to_block: {
      // The offset is relative to this block and may be negative; the added 1 makes the shown
      // number count from one. A block with index 4 and offset -2 gives block #3.
      const int64_t target =
          int64_t{block.Payload<B::TZXJumpToBlock>().offset} + block.index + 1;
      return "[Jump To Block #" + std::to_string(target) + "]";
    }
    case T::tzx_loop_start:
      return "[Loop Start x " + N(block.Payload<B::TZXLoopStartBlock>().repetitions) + "]";
    case T::tzx_loop_end:
      return "[Loop End]";
    case T::tzx_call_sequence: {
      std::string text = "[Call Sequence: ";
      const auto& offsets = block.Payload<B::TZXCallSequence>().offsets;
      for (std::size_t i = 0; i < offsets.size(); ++i) {
        if (i != 0) text += ",";
        // Call offsets are shown as stored, relative and signed, and not turned into block numbers
        // as the jump target is.
        text += std::to_string(offsets[i]);
      }
      return text + "]";
    }
    case T::tzx_return_from_sequence:
      return "[Return From Sequence]";
    case T::tzx_select_block: {
      const auto& entries = block.Payload<B::TZXSelectBlock>().entries;
      for (const auto& e : entries) {
        // Lines are appended, never cleared first, so running this twice for one block would
        // double them; the stored description in TapeBlockDescription prevents that. Targets are
        // shown one higher than stored, so 4 reads as #5.
        block.Texts().descriptionLines.push_back(e.text + " -> block #" + N(e.targetBlock + 1));
      }
      return "[Select Block " + N(entries.size()) + " choices]";
    }
    case T::tzx_stop_tape_if_48k:
      return "[Stop Tape If 48K]";
    case T::tzx_set_signal_level:
      return "[Set Signal Level]";
    case T::tzx_text_description:
      return "[Description: " + block.Payload<B::TZXDescriptionBlock>().text + "]";
    case T::tzx_message: {
      const auto& p = block.Payload<B::TZXMessageBlock>();
      for (const auto& line : p.lines) block.Texts().descriptionLines.push_back(line);
      return "[Message Block " + N(p.displaySeconds) + " Seconds]";
    }
    case T::tzx_archive_info: {
      const auto& entries = block.Payload<B::TZXArchiveInfoBlock>().entries;
      for (const auto& e : entries) {
        block.Texts().descriptionLines.push_back(TZXArchiveInfoTypeName(e.id) + ": " + e.text);
      }
      return "[Archive Info " + N(entries.size()) + " entries]";
    }
    case T::tzx_hardware_type: {
      const auto& entries = block.Payload<B::TZXHardwareTypeBlock>().entries;
      for (const auto& e : entries) block.Texts().descriptionLines.push_back(TZXHardwareInfoText(e));
      return "[Hardware Type " + N(entries.size()) + " entries]";
    }
    case T::tzx_custom_info:
      return "[Custom Info Block: " + block.Payload<B::TZXCustomInfoBlock>().identification + "]";
    case T::tzx_glue: {
      const auto& p = block.Payload<B::TZXGlueBlock>();
      return "[GlueBlock version " + N(p.majorVersion) + "." + N(p.minorVersion) + "]";
    }
    case T::zx_spectrum:
      // A header already states its size, so a block with one adds nothing here.
      return wroteHeader ? std::string() : "[" + N(block.imageLength) + " bytes of data]";
    case T::jupiter_ace:
      return JupiterPart(block);
    case T::pzx_pzxt: {
      const auto& p = block.Payload<B::PZXPZXTBlock>();
      for (const auto& [tag, value] : p.info) block.Texts().descriptionLines.push_back(tag + ": " + value);
      return "[PZXT " + p.title + "]";
    }
    case T::pzx_brws:
      return "[BRWS " + block.Payload<B::PZXBRWSBlock>().text + "]";
    case T::pzx_puls:
      return "[PULS " + N(block.Payload<B::PZXPULSBlock>().pulses.size()) + " entries]";
    case T::pzx_data: {
      const auto& p = block.Payload<B::PZXDATABlock>();
      // The length is held in bits: 155 is shown as 19 bytes + 3 bits.
      std::string text = "[DATA " + N(p.bitCount / 8) + " bytes";
      if (p.bitCount % 8 != 0) text += " + " + N(p.bitCount % 8) + " bits";
      if (p.tailPulse != 0) text += ". Tail: " + N(p.tailPulse) + "ts";
      return text + ". First pulse: " + Level(p.initialLevel != 0) + "]";
    }
    case T::pzx_paus: {
      const auto& p = block.Payload<B::PZXPAUSBlock>();
      return "[PAUS " + N(p.duration) + "ts. First pulse: " + Level(p.initialLevel) + "]";
    }
    case T::pzx_stop:
      return block.Payload<B::PZXSTOPBlock>().flags == 1 ? "[STOP only if 48K]" : "[STOP]";
    case T::wav: {
      const auto& p = block.Payload<B::WAVBlock>();
      return "[WAV " + p.formatText + " " + N(p.samples.size()) + " samples @ " +
             N(p.sampleRate) + " Hz]";
    }
    case T::zx80:
      return "[ZX80 Tape]";
    case T::zx81: {
      const auto& p = block.Payload<B::ZX81Block>();
      // Without a name the block's file name is left unset.
      if (p.name.empty()) return "[ZX81 Tape]";
      block.Texts().fileName = p.name;
      return "[ZX81 Tape Filename: " + p.name + "]";
    }
    // Types without a case are shown by their number in hex, so an unfamiliar block still gets a
    // line.
    default:
      break;
  }
  return "[Unknown block type " + utils::HexDword(static_cast<uint32_t>(block.type)) + "]";
}

}  // namespace

// The name takes bytes 1 to 10 behind the type byte, hence the minimum of 11. Data blocks and
// shorter ones give an empty string.
std::string CassetteBlock::JupiterTAPBlock::GetHeaderFileName() const {
  if (isDataBlock != 0 || data.size() < 11) return {};
  return std::string(data.begin() + 1, data.begin() + 11);
}

// The word lies at bytes 13 and 14, but a full header of 25 bytes and a checksum is asked for, so
// a cut one gives 0.
uint16_t CassetteBlock::JupiterTAPBlock::GetHeaderWord() const {
  if (isDataBlock != 0 || data.size() < 26) return 0;
  return static_cast<uint16_t>(data[13] | (data[14] << 8));
}

// The pointer leads into the block's own payload and must not outlive it. Null means that the type
// has no byte data to offer here, as with tones, pauses and direct recordings, so callers have to
// test for it.
const CassetteBlock::Bytes* CassetteBlock::GetDataBytes() const {
  switch (type) {
    case T::tzx_standard_speed_data: return &Payload<TZXStandardSpeedDataBlock>().data;
    case T::tzx_turbo_speed_data: return &Payload<TZXTurboSpeedDataBlock>().data;
    case T::tzx_pure_data: return &Payload<TZXPureDataBlock>().data;
    case T::tzx_generalised_data: return &Payload<TZXGeneralisedDataBlock>().dataStream;
    case T::zx_spectrum: return &Payload<TAPBlock>().data;
    case T::jupiter_ace: return &Payload<JupiterTAPBlock>().data;
    case T::pzx_data: return &Payload<PZXDATABlock>().data;
    case T::zx80: return &Payload<ZX80Block>().data;
    case T::zx81: return &Payload<ZX81Block>().data;
    default: return nullptr;
  }
}

// Narrower than the list in GetDataBytes: generalised data, ZX80, ZX81 and the Ace's own blocks
// have bytes too, but are not searched for a header behind a flag.
bool HoldsFlaggedTapeBytes(CassetteBlockType type) {
  switch (type) {
    case T::tzx_standard_speed_data:
    case T::tzx_turbo_speed_data:
    case T::tzx_pure_data:
    case T::zx_spectrum:
    case T::pzx_data:
      return true;
    default:
      return false;
  }
}

// Returns a view into the block's data that starts at the type byte for both kinds of block; empty
// means no header. For the Ace's own type the length is not checked, so the view can be shorter
// than 26 bytes.
std::span<const uint8_t> CassetteBlock::GetJupiterHeader() const {
  if (type == T::jupiter_ace) {
    const auto& ace = Payload<JupiterTAPBlock>();
    if (ace.isDataBlock != 0) return {};
    return ace.data;
  }
  if (!HoldsFlaggedTapeBytes(type)) return {};
  // The flag, 25 bytes and their checksum. A Spectrum block of that length
  // behind the flag 0 is rare; the type byte, the checksum and the name of
  // printable characters (as the Ace's ROM pads them) tell the two apart.
  constexpr std::size_t kFlaggedHeader = 27;
  const Bytes* bytes = GetDataBytes();
  if (bytes == nullptr || bytes->size() != kFlaggedHeader || (*bytes)[0] != 0) return {};
  // Dropping the flag gives the same offsets as in a block of the Ace's own type.
  const std::span<const uint8_t> header(bytes->data() + 1, kFlaggedHeader - 1);
  if (header[0] != 0x00 && header[0] != 0x20) return {};
  // The checksum is the XOR of the bytes before it, so including it must give 0: 0x20 and 0x41
  // make 0x61, and a checksum of 0x61 cancels that.
  uint8_t sum = 0;
  for (uint8_t b : header) sum ^= b;
  if (sum != 0) return {};
  for (std::size_t i = 1; i <= 10; ++i) {
    if (header[i] < 0x20 || header[i] >= 0x80) return {};
  }
  return header;
}

// When there is no header the result is false and only the name is filled, with a placeholder;
// type and length keep whatever the caller had in them.
bool CassetteBlock::GetSpectrumHeader(SpectrumTapeHeader& header) const {
  header.autostartLine.reset();
  header.startAddress.reset();
  const Bytes* bytes = GetDataBytes();
  // A header block is 19 bytes: the flag 0, 17 header bytes and a checksum, which is not tested
  // here.
  if (bytes == nullptr || bytes->size() != 19 || (*bytes)[0] != 0) {
    // Padded to ten characters to fill the whole name.
    constexpr std::string_view kData = "<data>    ";
    std::copy(kData.begin(), kData.end(), header.name.begin());
    return false;
  }
  const Bytes& b = *bytes;
  header.type = b[1];
  std::copy(b.begin() + 2, b.begin() + 12, header.name.begin());
  header.length = static_cast<uint16_t>(b[12] | (b[13] << 8));
  // The meaning of this word depends on the file type, so it is read once and interpreted below.
  const auto p = static_cast<uint16_t>(b[14] | (b[15] << 8));
  switch (header.type) {
    case 0:
      // A value of 32768 or more means that the program does not start by itself, so the line
      // stays unset.
      if (p < 32768) header.autostartLine = p;
      break;
    case 3:
      header.startAddress = p;
      break;
    case 1:
    case 2:
      header.arrayName = b[14];
      break;
    default:
      break;
  }
  return true;
}

const std::string& TapeBlockDescription(CassetteBlock& block) {
  // An empty description counts as not built yet. A block changed afterwards keeps its old text
  // unless the description is emptied.
  if (!block.GetDescription().empty()) return block.GetDescription();
  std::string text;
  SpectrumTapeHeader header;
  bool wroteHeader = block.GetSpectrumHeader(header);
  if (wroteHeader) {
    // The header parts end in a blank, which separates them from the kind text appended below.
    text = SpectrumHeaderPart(block, header);
  } else if (block.type != T::jupiter_ace) {
    const std::span<const uint8_t> ace = block.GetJupiterHeader();
    wroteHeader = !ace.empty();
    if (wroteHeader) text = FlaggedJupiterHeaderPart(block, ace);
  }
  text += KindPart(block, wroteHeader);
  block.Texts().description = std::move(text);
  return block.GetDescription();
}
