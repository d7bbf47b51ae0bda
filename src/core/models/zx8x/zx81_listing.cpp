// The ZX80 and ZX81 as the debugger, the tape browser and the assembler see
// them: the BASIC program and variables in memory, the BASIC programs on the
// tape in the deck, the screen as text, and assembled code loaded into memory
// or made into an auto-starting program file.

#include <algorithm>

#include "core/basic/basic_generator.h"
#include "core/basic/basic_listing.h"
#include "core/basic/character_table.h"
#include "core/basic/zx8x_program_image.h"
#include "core/basic/zx_machine_texts.h"
#include "core/foundations/data_source.h"
#include "core/foundations/file_types.h"
#include "core/foundations/file_utils.h"
#include "core/foundations/velvy_log.h"
#include "core/machine/machine_context.h"
#include "core/machine/machine_tape_deck.h"
#include "core/models/zx8x/zx81.h"
#include "core/tape/cassette_block.h"

namespace {

namespace zx80_memory {
constexpr uint16_t kVars = 0x4008;
constexpr uint16_t kELine = 0x400A;
constexpr uint16_t kProg = 0x4028;
constexpr std::size_t kVarsOffset = 8;  // VARS in a saved image, which starts at 0x4000
}  // namespace zx80_memory

namespace zx81_memory {
constexpr uint16_t kDFile = 0x400C;
constexpr uint16_t kVars = 0x4010;
constexpr uint16_t kELine = 0x4014;
constexpr uint16_t kProg = 0x407D;
// An address inside the image becomes a file offset by subtracting this: D_FILE at 0x400C sits at
// byte 3, VARS at 0x4010 at byte 7.
constexpr uint16_t kImageStart = 0x4009;  // VERSN: the first byte of a saved image
constexpr uint8_t kNumberPrefix = 126;
}  // namespace zx81_memory

constexpr uint8_t kNewline = 0x76;
// ReadBASICVariables tests for this byte under the ZX80 ROM as well.
constexpr uint8_t kZX81EndOfVariables = 0x80;
constexpr std::size_t kScreenLines = 24;
constexpr std::size_t kScreenColumns = 32;
// The longest program name a .p81 file is given, in characters.
constexpr std::size_t kMaxP81Name = 127;

void LogListing(int32_t severity, const std::string& text) {
  VelvyLog::Get().Log(severity, std::string(ZX81::kTag) + text);
}

void AppendProgram(const std::vector<BASICLine>& listed,
                   std::vector<std::pair<uint32_t, std::string>>& out) {
  for (const BASICLine& line : listed) out.emplace_back(line.lineNumber, line.text);
}

void AppendVariables(const std::vector<BASICVariable>& listed,
                     std::vector<std::pair<std::string, std::string>>& out) {
  for (const BASICVariable& v : listed) out.emplace_back(v.name, v.value);
}

// Gives a view into the caller's bytes without copying, so the vector must outlive it. Nothing is
// checked here: the callers prove first that from plus count stays within the vector.
memview Range(const std::vector<uint8_t>& bytes, std::size_t from, std::size_t count) {
  return memview(bytes.data() + from, count);
}

}  // namespace

// ---- BASIC in memory ----------------------------------------------------------------

Status ZX81::ReadBASICVariables(std::vector<uint8_t>& bytes) {
  // Cleared before any test, so a refusal leaves the caller with an empty vector and not with old
  // bytes.
  bytes.clear();
  // Both system variables hold addresses. The area runs from the one in VARS up to, but not
  // including, the one in E_LINE.
  const uint16_t start = ReadWord(IsZX80ROM() ? zx80_memory::kVars : zx81_memory::kVars);
  const uint16_t end = ReadWord(IsZX80ROM() ? zx80_memory::kELine : zx81_memory::kELine);
  // Refusing start >= end keeps end - 1 and the length below from wrapping round, and turns away
  // pointers that are not set up yet.
  if (start < 0x4000 || start >= end) return Status::bad_param;
  // The last byte before E_LINE must be the end marker, or the pointers are not believed. With
  // VARS at 0x4100 and E_LINE at 0x4101 the area is the marker alone, which passes as one byte
  // with no variables in it.
  if (ReadByte(static_cast<uint16_t>(end - 1)) != kZX81EndOfVariables) return Status::bad_param;
  bytes = Memory().ReadMemoryBlock(start, static_cast<uint32_t>(end - start));
  return Status::ok;
}

// Fetches the raw area through the other overload, then decodes it with the lister and character
// table of the ROM in use. On failure the caller's variables are left untouched.
Status ZX81::ReadBASICVariables(std::vector<BASICVariable>& variables) {
  std::vector<uint8_t> bytes;
  const Status status = ReadBASICVariables(bytes);
  if (status != Status::ok) return status;
  if (IsZX80ROM()) {
    ListZX80BASICVariables(memview(bytes.data(), bytes.size()), variables, *GetZX80CharacterTable());
  } else {
    ListBASICVariables(memview(bytes.data(), bytes.size()), variables, *GetZX81CharacterTable(), Model::zx81);
  }
  return Status::ok;
}

Status ZX81::DumpBASICArea(std::vector<std::pair<uint32_t, std::string>>& lines,
                           std::optional<bool> listing) {
  std::vector<BASICLine> listed;
  if (IsZX80ROM()) {
    const uint16_t vars = ReadWord(zx80_memory::kVars);
    // VARS equal to the program start is allowed here: the block is then empty and no lines are
    // listed. The ZX81 branch refuses equality, since there the display file lies between the
    // program and VARS.
    if (vars < zx80_memory::kProg || vars >= m_ramTop) return Status::bad_param;
    const std::vector<uint8_t> bytes = Memory().ReadMemoryBlock(zx80_memory::kProg, vars - zx80_memory::kProg);
    ListZX80BASICProgram(memview(bytes.data(), bytes.size()), listed);
  } else {
    // The range takes in the display file too: its leading NEWLINE reads as
    // a line number beyond any program line, where the lister stops.
    const uint16_t vars = ReadWord(zx81_memory::kVars);
    if (vars <= zx81_memory::kProg || vars >= m_ramTop) return Status::bad_param;
    const std::vector<uint8_t> bytes = Memory().ReadMemoryBlock(zx81_memory::kProg, vars - zx81_memory::kProg);
    ListBASICProgram(memview(bytes.data(), bytes.size()), *GetZX81CharacterTable(), zx81_memory::kNumberPrefix,
                     listed, BASICListingOptions(m_settings, listing));
  }
  // Lines are added after those the caller already holds; nothing is cleared.
  AppendProgram(listed, lines);
  return Status::ok;
}

// ---- BASIC on tape --------------------------------------------------------------------

void ListZX81ProgramImage(const std::vector<uint8_t>& bytes, std::size_t position,
                          BasicProgramBlock& entry, const BASICListingOptions& options) {
  constexpr std::size_t kSystemVariables = zx8x_image::kZX81SystemVariables;
  // The position is compared first because the subtraction is unsigned and would wrap for a
  // position past the end. An image too short for its system variables leaves the entry as it was.
  if (position > bytes.size() || bytes.size() - position < kSystemVariables + 2) return;
  // Reads a little-endian word at an offset from the image's first byte, which need not be the
  // block's first byte.
  const auto word = [&](std::size_t offset) {
    return static_cast<uint16_t>(bytes[position + offset] | (bytes[position + offset + 1] << 8));
  };
  const uint16_t dfile = word(zx81_memory::kDFile - zx81_memory::kImageStart);
  if (dfile <= zx81_memory::kProg) return;
  // The program fills the space from its fixed start up to the display file: with D_FILE at 0x4090
  // it is 0x4090 - 0x407D = 19 bytes long.
  const std::size_t programLength = dfile - zx81_memory::kProg;
  const std::size_t program = position + kSystemVariables;
  // A block cut off inside the program lists nothing at all, neither the lines before the cut nor
  // any variables.
  if (program + programLength > bytes.size()) return;
  std::vector<BASICLine> listed;
  ListBASICProgram(Range(bytes, program, programLength), *GetZX81CharacterTable(), zx81_memory::kNumberPrefix,
                   listed, options);
  AppendProgram(listed, entry.programLines);

  const uint16_t vars = word(zx81_memory::kVars - zx81_memory::kImageStart);
  if (vars <= zx81_memory::kProg) return;
  // VARS is a memory address, so it is rebased to the image: 0x40A0 gives 0x40A0 - 0x4009 = 151
  // bytes past the position.
  const std::size_t variables = position + (vars - zx81_memory::kImageStart);
  // From here on the program lines are already in the entry, and they stay there when the
  // variables are missing from the block.
  if (variables >= bytes.size()) return;
  std::vector<BASICVariable> values;
  // The lister gets everything up to the end of the block; E_LINE is not consulted for where the
  // variables stop.
  ListBASICVariables(Range(bytes, variables, bytes.size() - variables), values, *GetZX81CharacterTable(),
                     Model::zx81);
  AppendVariables(values, entry.variableLines);
}

// Lists one block when its index is given, otherwise the whole tape in block order. The title is
// set before either, so a listing with no entries still has one.
Status ZX81::ListTapeBASIC(const MachineTapeDeck& deck, BasicProgramListing& listing,
                           std::optional<bool> listingOption, std::optional<uint64_t> block) const {
  if (!deck.HasTape()) return Status::no_media;
  // The source stays alive while its name is used.
  const std::shared_ptr<const DataSource> source = deck.GetImageSource();
  listing.SetTitle(GetModelName(), source ? source->GetDisplayPath() : std::string());
  if (block) return ListTapeBlockBASIC(deck, listing, listingOption, *block);
  Status result = Status::ok;
  for (uint64_t index = 0; index < deck.GetBlocks().size(); ++index) {
    const Status status = ListTapeBlockBASIC(deck, listing, listingOption, index);
    // The first failure is the one returned, but the loop goes on, so one bad block does not hide
    // the programs after it.
    if (result == Status::ok) result = status;
  }
  return result;
}

Status ZX81::ListTapeBlockBASIC(const MachineTapeDeck& deck, BasicProgramListing& listing, std::optional<bool> listingOption,
                                uint64_t index) const {
  const std::vector<CassetteBlock>& blocks = deck.GetBlocks();
  if (index >= blocks.size()) return Status::bad_param;
  const CassetteBlock& block = blocks[index];
  const CassetteBlock::Bytes* data = block.GetDataBytes();
  // A block without data bytes is no error: a failure here would become the result for the whole
  // tape.
  if (!data) return Status::ok;
  const std::vector<uint8_t>& b = *data;

  BasicProgramBlock entry;
  switch (block.type) {
    case CassetteBlockType::zx80: {
      if (b.size() <= zx8x_image::kZX80SystemVariables + 1) break;
      const uint16_t vars =
          static_cast<uint16_t>(b[zx80_memory::kVarsOffset] | (b[zx80_memory::kVarsOffset + 1] << 8));
      // For VARS at 0x4060 the variables start at byte 0x60 = 96, and the program is 0x4060 -
      // 0x4028 = 56 bytes long. An address below 0x4000 wraps to a huge offset, but the next test
      // stops it before use.
      const std::size_t varsOffset = static_cast<std::size_t>(vars) - 0x4000u;
      // An offset equal to the block's size passes: the program then ends with the block and there
      // are no variables to list.
      if (vars < zx80_memory::kProg || varsOffset > b.size()) break;
      std::vector<BASICLine> listed;
      ListZX80BASICProgram(Range(b, zx8x_image::kZX80SystemVariables, vars - zx80_memory::kProg), listed);
      AppendProgram(listed, entry.programLines);
      if (vars > zx80_memory::kProg && varsOffset < b.size()) {
        std::vector<BASICVariable> values;
        ListZX80BASICVariables(Range(b, varsOffset, b.size() - varsOffset), values, *GetZX80CharacterTable());
        AppendVariables(values, entry.variableLines);
      }
      break;
    }
    case CassetteBlockType::zx81:
      ListZX81ProgramImage(b, 0, entry, BASICListingOptions(m_settings, listingOption));
      entry.name = block.Payload<CassetteBlock::ZX81Block>().name;
      break;
    case CassetteBlockType::tzx_generalised_data: {
      // A ZX81 program behind its name, whose last code has bit 7 set.
      const auto end = std::find_if(b.begin(), b.end(), [](uint8_t c) { return (c & 0x80) != 0; });
      if (end == b.end()) break;
      // The image starts one past the name's last code: with a three-byte name, end is at index 2
      // and the image at 3. A block in which no byte has bit 7 set has already been left unlisted.
      ListZX81ProgramImage(b, static_cast<std::size_t>(end - b.begin()) + 1, entry,
                           BASICListingOptions(m_settings, listingOption));
      entry.rawName.assign(b.begin(), end + 1);
      break;
    }
    default: break;
  }
  // A block that yielded neither lines nor variables adds no entry, even if a name was found, and
  // still counts as ok.
  if (entry.programLines.empty() && entry.variableLines.empty()) return Status::ok;

  // The index is kept counting from 0, while the titles count from 1: index 0 is shown as block 1.
  entry.blockIndex = index;
  if (!entry.programLines.empty()) {
    entry.programTitle = "--- PROGRAM IN BLOCK " + std::to_string(index + 1) + "---";
  }
  if (!entry.variableLines.empty()) {
    entry.variablesTitle = "--- VARIABLES IN BLOCKS " + std::to_string(index + 1) + " ---";
  }
  listing.entries.push_back(std::move(entry));
  return Status::ok;
}

// ---- Screen text ----------------------------------------------------------------------

void ZX81::ScreenToText(std::vector<std::string>& lines) const {
  lines.clear();
  const CharacterTable& table = GetROMCharacterTable();
  // D_FILE points at the NEWLINE that opens the display file; the first row begins one byte after
  // it.
  uint16_t address = static_cast<uint16_t>(ReadWord(zx81_memory::kDFile) + 1);
  for (std::size_t row = 0; row < kScreenLines; ++row) {
    std::string line;
    while (line.size() < kScreenColumns) {
      const uint8_t byte = ReadByte(address++);
      // The address has already moved past this NEWLINE, so the next row starts right after it. A
      // line that holds nothing but a NEWLINE takes one byte and comes out as 32 spaces.
      if (byte == kNewline) break;
      // Bit 7 marks an inverse character, which reads here as its plain one.
      const uint8_t code = static_cast<uint8_t>(byte & 0x7F);
      const std::string text = ZXBytesToText(table, memview(&code, 1));
      // One code must add exactly one character, or the columns would shift and the loop's count
      // would be wrong. A code whose text is longer or empty becomes a space.
      line += text.size() == 1 ? text[0] : ' ';
    }
    // A full line's own NEWLINE goes with it.
    if (line.size() == kScreenColumns && ReadByte(address) == kNewline) ++address;
    line.resize(kScreenColumns, ' ');
    lines.push_back(std::move(line));
  }
}

// ---- Assembled code -------------------------------------------------------------------

Status ZX81::SetMemoryPages(const std::vector<AssembledPage>& pages, MemoryCopyMode mode) {
  // The pages are all examined before the first byte is written, so a refusal leaves memory as it
  // was.
  for (const AssembledPage& page : pages) {
    if (page.IsRAMPage()) {
      LogListing(2, "Memory pages are not supported for the " + GetModelName() + ": " +
                        RAMPageToString(static_cast<RAMPage>(page.pageId)));
      return Status::unsupported;
    }
  }
  for (const AssembledPage& page : pages) {
    // A negative start marks a page with no extent; it is skipped in either mode.
    if (page.extentStart < 0) continue;
    // Through the page tables: the ROM keeps its bytes, the RAM mirrors alias.
    if (mode == MemoryCopyMode::fresh) {
      // A fresh copy writes the page's whole data from address 0 up, including the bytes outside
      // its extent. The other mode writes the extent alone and leaves the memory around it.
      for (std::size_t i = 0; i < page.data.size() && i <= 0xFFFF; ++i) {
        WriteByte(static_cast<uint16_t>(i), page.data[i]);
      }
      continue;
    }
    const std::vector<uint8_t> bytes = page.ExtentBytes();
    // Stops at the top of the address space instead of wrapping to 0: 32 bytes from 0xFFF0 write
    // the first 16.
    for (std::size_t i = 0; i < bytes.size() && page.extentStart + i <= 0xFFFF; ++i) {
      WriteByte(static_cast<uint16_t>(page.extentStart + i), bytes[i]);
    }
  }
  return Status::ok;
}

Status ZX81::CreateTapeFromAssembledPages(const AssembledProgram& program) {
  if (program.pages.size() != 1) {
    LogListing(2, "Expected exactly one assembled page, not " + std::to_string(program.pages.size()) + "!");
    return Status::bad_param;
  }
  // The ROM in use decides the format, and with it which file types are accepted.
  return IsZX80ROM() ? CreateZX80TapeImage(program) : CreateZX81TapeImage(program);
}

namespace {

Status WriteImage(TapeContext& tapes, const std::filesystem::path& path, const std::vector<uint8_t>& image) {
  const Status written = utils::WriteFileBytes(path, image, utils::ReplacementKind{"tape image"});
  // The file joins the recent ones only once it is written; a failed write leaves that list alone.
  if (written == Status::ok) tapes.AddRecentFile(path);
  return written;
}

}  // namespace

Status ZX81::CreateZX80TapeImage(const AssembledProgram& program) {
  // The type comes from the path's extension and is tested first, so an unsuitable name is refused
  // before any code is generated.
  const FileType type = FileTypeFromPath(program.outputTape);
  if (type != FileType::e80 && type != FileType::o) {
    LogListing(2, "Unsupported ZX80 tape image type: " + program.outputTape.string());
    return Status::unsupported;
  }
  const std::vector<uint8_t> code = program.pages.front().ExtentBytes();
  BASICGenerator generator(GetZX80CharacterTable(), Model::zx80);
  // The generator wraps the code in a BASIC program and leaves it in its program member, which the
  // image is then built from. A failure to build returns before any file is touched.
  generator.BuildZX80Program(memview(code.data(), code.size()), static_cast<int>(program.callForm));
  std::vector<uint8_t> image;
  const Status built = BuildZX80ProgramImage(generator.program, image);
  if (built != Status::ok) return built;
  return WriteImage(m_context, program.outputTape, image);
}

Status ZX81::CreateZX81TapeImage(const AssembledProgram& program) {
  const FileType type = FileTypeFromPath(program.outputTape);
  if (type != FileType::e81 && type != FileType::p && type != FileType::p81) {
    LogListing(2, "Unsupported ZX81 tape image type: " + program.outputTape.string());
    return Status::unsupported;
  }
  // A loading screen is dropped with a log line and does not stop the file from being made.
  if (program.loadingScreen) LogListing(1, "Ignoring loading screen parameter");

  const std::vector<uint8_t> code = program.pages.front().ExtentBytes();
  BASICGenerator generator(GetZX81CharacterTable(), Model::zx81);
  generator.BuildZX81Program(memview(code.data(), code.size()), static_cast<int>(program.callForm));

  // A .p81 file names its program as the ZX81 does on tape: character codes
  // with bit 7 set on the last. A name that gives no code takes the file's
  // stem, so that the file always has the name its reader looks for.
  std::vector<uint8_t> name;
  if (type == FileType::p81) {
    const std::string stem = program.outputTape.stem().string();
    std::string text = program.tapeProgramName.empty() ? stem : program.tapeProgramName;
    if (text.size() > kMaxP81Name) text.resize(kMaxP81Name);
    name = ZX81TapeNameCodes(text);
    if (name.empty()) name = ZX81TapeNameCodes(stem);
    if (name.empty()) name = ZX81TapeNameCodes("PROGRAM");
  }

  std::vector<uint8_t> image;
  const Status built = BuildZX81ProgramImage(generator.program, image);
  if (built != Status::ok) return built;
  // The name goes in front of the image for a .p81 file. For the other types it is empty and this
  // inserts nothing, so the file starts directly with the image.
  image.insert(image.begin(), name.begin(), name.end());
  return WriteImage(m_context, program.outputTape, image);
}
