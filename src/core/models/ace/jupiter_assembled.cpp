// Assembled code on the Jupiter Ace: put into memory together with the
// character set the ROM would have built, or written as a tape whose loading
// starts the program through EXWRCH.

#include <algorithm>
#include <memory>

#include "core/foundations/file_utils.h"
#include "core/foundations/formatting.h"
#include "core/foundations/scoped_timer.h"
#include "core/foundations/velvy_log.h"
#include "core/models/ace/jupiter.h"
#include "core/tape/spectrum_tape_writer.h"

namespace {

// 128 characters of 8 bytes each.
constexpr std::size_t kCharacterBitmapBytes = 1024;
constexpr uint16_t kCharacterRAM = 0x2C00;
// Cell 767 of the 24 x 32 picture, counted from 0x2400: 0x2400 + 23 * 32 + 31.
constexpr uint16_t kLastScreenCell = 0x26FF;
constexpr uint16_t kScreenMarker = 0x2700;
// With the frame run before the first test, the ROM gets 52 frames to clear the screen before the
// collection gives up.
constexpr uint32_t kMaxFurtherFrames = 51;

void LogJupiter(int32_t severity, const std::string& text) {
  VelvyLog::Get().Log(severity, std::string(Jupiter::kTag) + text);
}

}  // namespace

Status Jupiter::CollectROMBitmap(std::vector<uint8_t>& bitmap) {
  bitmap.resize(kCharacterBitmapBytes, 0);
  // A machine of our own, with no owner and nothing attached, runs until
  // its ROM has cleared the screen (the last cell becomes a blank), which it
  // does after building the character set.
  NullMachineContext context;
  auto machine = std::make_unique<Jupiter>(static_cast<int32_t>(Model::ace), context);
  machine->WriteByte(kScreenMarker, 0xFF);
  machine->RunFrame();
  uint32_t further = 0;
  while (machine->ReadByte(kLastScreenCell) != 0x20) {
    if (further == kMaxFurtherFrames) return Status::unexpected;
    machine->RunFrame();
    ++further;
  }
  machine->RunFrame();
  // Taken straight from the machine's RAM, as a processor read cannot reach these bytes. The
  // pointer belongs to the private machine, so the copy has to be made before that machine goes
  // out of scope.
  const uint8_t* characters = machine->GetCharacterRAM();
  std::copy_n(characters, kCharacterBitmapBytes, bitmap.begin());
  return Status::ok;
}

// Everything that can fail comes before the first WriteByte: the character set is collected on a
// separate machine and the pages are all checked, so an error return leaves this machine's memory
// as it was.
Status Jupiter::SetMemoryPages(const std::vector<AssembledPage>& pages, MemoryCopyMode mode) {
  std::vector<uint8_t> bitmap;
  Status collected = Status::ok;
  {
    // The inner block ends the timer's life right after the collection, so copying the pages is
    // not part of the time measured.
    std::unique_ptr<ScopedTimer> timer;
    if (m_settings.AssemblerLogLevel >= 2) {
      timer = std::make_unique<ScopedTimer>("Collecting the ACE's character set bitmap");
    }
    collected = CollectROMBitmap(bitmap);
  }
  if (collected != Status::ok) {
    LogJupiter(2, "Unable to collect the Jupiter ACE's ROM bitmap: " + StatusToString(collected));
    return collected;
  }
  for (const AssembledPage& page : pages) {
    if (page.IsRAMPage()) {
      LogJupiter(2, "Memory pages are not supported for the " + GetModelName() + ": " +
                 RAMPageToString(static_cast<RAMPage>(page.pageId)));
      return Status::unsupported;
    }
  }
  for (const AssembledPage& page : pages) {
    // A negative start marks a page into which nothing was assembled.
    if (page.extentStart < 0) continue;
    // Through the page tables: the ROM keeps its bytes, the mirrors alias.
    if (mode == MemoryCopyMode::sparse || mode == MemoryCopyMode::extent) {
      // extentEnd is the last address included, not one past it. The counter is 32 bits wide so
      // that the loop can end after 0xFFFF, where a 16-bit one would wrap to 0 and go on.
      const uint32_t end = std::min<uint32_t>(static_cast<uint32_t>(page.extentEnd), 0xFFFF);
      for (uint32_t address = static_cast<uint32_t>(page.extentStart); address <= end;
           ++address) {
        // Addresses below the origin have no byte in the page. Without this test the unsigned
        // subtraction would wrap to a huge offset, and the break below would end the copy instead
        // of passing over them.
        if (address < page.origin) continue;
        const std::size_t offset = address - page.origin;
        if (offset >= page.data.size()) break;
        WriteByte(static_cast<uint16_t>(address), page.data[offset]);
      }
    } else {
      for (std::size_t i = 0; i < page.data.size() && i <= 0xFFFF; ++i) {
        WriteByte(static_cast<uint16_t>(i), page.data[i]);
      }
    }
  }
  // Coming last, the character set replaces whatever the pages put at 0x2C00-0x2FFF.
  for (std::size_t i = 0; i < kCharacterBitmapBytes; ++i) {
    WriteByte(static_cast<uint16_t>(kCharacterRAM + i), bitmap[i]);
  }
  return Status::ok;
}

// Writes one page as a tape file. Given a start address and room below the code, it stores that
// address in EXWRCH and stretches the saved range down to include it; otherwise the tape is still
// made, but without the automatic start.
Status Jupiter::CreateTapeFromAssembledPages(const AssembledProgram& program) {
  if (program.pages.size() != 1) {
    LogJupiter(2, "Expected exactly one assembled page, not " + std::to_string(program.pages.size()) +
               "!");
    return Status::bad_param;
  }
  if (program.loadingScreen) LogJupiter(1, "Ignoring loading screen parameter");
  const FileType type = FileTypeFromPath(program.outputTape);
  if (type != FileType::tap && type != FileType::tzx && type != FileType::pzx) {
    return Status::unsupported;
  }

  // A copy, because the start address is patched into the bytes while the caller's program stays
  // unchanged.
  AssembledPage page = program.pages.front();
  const bool assembled = page.extentStart >= 0;
  int32_t lowest = assembled ? page.extentStart : 0;
  int32_t highest = page.extentEnd;
  // The END address wins over the SAVETAP one when both are given.
  const std::optional<uint16_t> start =
      program.endAddress ? program.endAddress : program.saveTapAddress;

  // Where the tape's header says the data loads. Loading a block that covers
  // EXWRCH starts the program; otherwise the data goes back where it was
  // assembled.
  uint16_t headerAddress = static_cast<uint16_t>(lowest);
  // The two bytes at 0x3C29 and 0x3C2A must lie below the first assembled byte, or the patch would
  // overwrite code. A program from 0x3C51 qualifies, one from 0x3C2A does not.
  if (start && lowest >= kExwrch + 2) {
    // The page must hold both bytes of EXWRCH, since the patch writes into its data without
    // enlarging it.
    const uint32_t dataEnd = page.origin + static_cast<uint32_t>(page.data.size());
    if (page.origin > kExwrch || dataEnd < kExwrch + 2u) {
      LogJupiter(2, "Unable to write the autostart address to EXWRCH");
      return Status::unexpected;
    }
    const std::size_t at = kExwrch - page.origin;
    // Low byte first, as the Z80 reads a word: a start of 0x3C51 puts 0x51 at 0x3C29 and 0x3C at
    // 0x3C2A.
    page.data[at] = static_cast<uint8_t>(*start & 0xFF);
    page.data[at + 1] = static_cast<uint8_t>(*start >> 8);
    if (page.assembled.size() < kExwrch + 2u) page.assembled.resize(kExwrch + 2u, false);
    page.assembled[kExwrch] = page.assembled[kExwrch + 1] = true;
    // The saved range is one unbroken run, so the bytes between EXWRCH and the code go on tape as
    // the page holds them. Code at 0x3C51-0x3D00 gives a block from 0x3C29 to 0x3D00, 216 bytes.
    lowest = kExwrch;
    highest = std::max<int32_t>(highest, kExwrch + 1);
    headerAddress = kExwrch;
  } else if (start) {
    LogJupiter(1, "Jupiter ACE auto-starting tape disabled due to assembled data starting at or below "
           "the EXWECH system variable (data assembled to " +
               utils::HexWord(static_cast<uint16_t>(lowest)) + " < " + utils::HexWord(kExwrch) +
               ")");
  } else {
    LogJupiter(0, "Cannot generate an auto-starting tape image because no start address was "
           "specified by SAVETAP or END statements");
    if (!assembled) headerAddress = kExwrch;
  }

  TapeFile file;
  // When nothing was assembled the data stays empty, and a tape is still built from the name and
  // address.
  if (assembled && lowest >= page.origin) {
    const std::size_t first = static_cast<std::size_t>(lowest - page.origin);
    const std::size_t last = static_cast<std::size_t>(highest - page.origin);
    if (first < page.data.size()) {
      // highest is the last byte included, hence the + 1; the limit keeps the range inside the
      // page's data.
      const std::size_t end = std::min(last + 1, page.data.size());
      file.data.assign(page.data.begin() + static_cast<std::ptrdiff_t>(first),
                       page.data.begin() + static_cast<std::ptrdiff_t>(end));
    }
  }
  file.name = program.saveTapName.empty() ? std::string("main") : program.saveTapName;
  file.parameter = headerAddress;

  std::vector<uint8_t> image;
  const Status built =
      BuildJupiterTapeImage(type, file, program.outputTape.filename().string(), image);
  // The image is complete in memory before the output file is written, so a failed build returns
  // without writing it.
  if (built != Status::ok) return built;
  const Status written = utils::WriteFileBytes(program.outputTape, image, utils::ReplacementKind{"tape image"});
  if (written == Status::ok) m_context.AddRecentFile(program.outputTape);
  return written;
}
