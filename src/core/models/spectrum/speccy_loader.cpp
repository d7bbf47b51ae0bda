// Assembled code into a Spectrum: straight into memory, or onto a tape image
// with a BASIC loader that loads every file and starts the program.

#include "core/models/spectrum/speccy_loader.h"

#include <algorithm>
#include <stdexcept>

#include <fmt/format.h>

#include "core/basic/basic_generator.h"
#include "core/basic/character_table.h"
#include "core/build_info.h"
#include "core/foundations/file_utils.h"
#include "core/foundations/velvy_log.h"
#include "core/models/spectrum/speccy.h"

// ---- Assembled pages -------------------------------------------------------------

std::vector<uint8_t> AssembledPage::ExtentBytes() const {
  // A negative start marks a page with nothing assembled, which gives no bytes, as does an end
  // before the start.
  if (extentStart < 0 || extentEnd < extentStart) return {};
  // The first byte of data stands for address origin: with origin 0x8000 and extentStart 0x8010
  // the copy begins at offset 16.
  int64_t offset = static_cast<int64_t>(extentStart) - origin;
  // An extent that starts outside the data is read from its first byte instead. This also keeps
  // the subtraction below from wrapping; with empty data the offset is 0 and so is the count.
  if (offset < 0 || static_cast<uint64_t>(offset) >= data.size()) offset = 0;
  // extentEnd is the last address included, hence the 1: 0x8000 to 0x8002 is three bytes. The
  // count is then cut to what data holds.
  const uint64_t wanted = static_cast<uint64_t>(extentEnd - extentStart) + 1;
  const uint64_t count = std::min<uint64_t>(wanted, data.size() - static_cast<uint64_t>(offset));
  return std::vector<uint8_t>(data.begin() + offset,
                              data.begin() + offset + static_cast<int64_t>(count));
}

namespace speccy_loader {

namespace {

constexpr uint16_t kScreenAddress = 0x4000;
constexpr uint16_t kPagedBankStart = 0xC000;
constexpr uint32_t kPageSize = 0x4000;

void LogWarning(const std::string& text) { VelvyLog::Get().Log(1, "[SPEC] " + text); }

}  // namespace

// LoaderLines depends on three places in this block: byte 0 is poked with a page number, and USR
// enters at offsets 1 and 3. Any change to the bytes must keep those offsets.
const std::vector<uint8_t> kSupportRoutine = {
    0x00, 0x18, 0x15, 0x3A, 0x90, 0x65, 0xE6, 0x07, 0x4F, 0x3A, 0x5C, 0x5B, 0xE6, 0xF8, 0xB1, 0x01,
    0xFD, 0x7F, 0x32, 0x5C, 0x5B, 0xED, 0x79, 0xC9, 0xF3, 0x3A, 0x5C, 0x5B, 0xF5, 0xAF, 0xCD, 0x96,
    0x65, 0x21, 0xFF, 0xFF, 0x5E, 0x53, 0x14, 0x3E, 0x07, 0xCD, 0x96, 0x65, 0x72, 0xAF, 0xCD, 0x96,
    0x65, 0x7E, 0x92, 0x73, 0x5F, 0xF1, 0xCD, 0x96, 0x65, 0x4B, 0x06, 0x00, 0xFB, 0xC9,
};

// The order of plan.files sets both the order of the LOAD lines and that of the tape blocks. The
// tape only runs forward, so the two must agree.
LoaderPlan PlanLoaderFiles(const AssembledProgram& program) {
  LoaderPlan plan;
  const bool anyRAMPage = std::any_of(program.pages.begin(), program.pages.end(),
                                      [](const AssembledPage& p) { return p.IsRAMPage(); });
  // The support routine goes first because the loader calls it before loading each RAM page.
  if (anyRAMPage) {
    LoaderFile support;
    support.name = "128k_supp";
    support.data = kSupportRoutine;
    support.loadAddress = kSupportAddress;
    support.needs128K = true;
    plan.files.push_back(std::move(support));
    // CLEAR sets the top of BASIC's memory, so an address one below the routine keeps BASIC and
    // its stack off it.
    plan.clearAddress = kSupportAddress - 1;
  }

  if (program.loadingScreen) {
    const std::filesystem::path& path = *program.loadingScreen;
    std::vector<uint8_t> screen;
    const Status read = utils::ReadFileBytes(path, screen, 0, false);
    // A loading screen that is unreadable or too short costs only a warning; the plan goes on
    // without it.
    if (read != Status::ok) {
      LogWarning("Unable to load loading screen image " + path.string() + ": " +
                 StatusToString(read));
    } else if (screen.size() < kScreenBytes) {
      LogWarning(fmt::format("Loading screen image is smaller than expected at {} bytes. It will "
                             "not be added to the tape image.",
                             screen.size()));
    } else {
      if (screen.size() > kScreenBytes) {
        LogWarning(fmt::format("Loading screen image is larger than expected at {} bytes. It "
                               "will be truncated to 6912 bytes for the tape image.",
                               screen.size()));
        // The exact size matters beyond the tape: LoaderLines knows a screen by its length and
        // address.
        screen.resize(kScreenBytes);
      }
      LoaderFile file;
      file.name = "loadingscr";
      file.data = std::move(screen);
      file.loadAddress = kScreenAddress;
      plan.files.push_back(std::move(file));
    }
  }

  for (const AssembledPage& page : program.pages) {
    LoaderFile file;
    if (page.IsRAMPage()) {
      file.name = "page " + std::to_string(page.pageId);
    } else {
      file.name = program.tapeProgramName.empty() ? "main mem" : program.tapeProgramName;
    }
    file.data = page.ExtentBytes();
    // An address of 0 stands for a page with no extent and is kept out of the CLEAR calculation
    // below.
    file.loadAddress = page.extentStart >= 0 ? static_cast<uint16_t>(page.extentStart) : 0;
    file.pageId = page.pageId;
    file.isRAMPage = page.IsRAMPage();
    // Only assembled code lowers the CLEAR address: an empty page has none.
    if (file.loadAddress != 0) {
      // The lowest page wins: code at 0x8000 brings CLEAR down to 32767 unless it is lower
      // already.
      plan.clearAddress =
          std::min<uint16_t>(plan.clearAddress, static_cast<uint16_t>(file.loadAddress - 1));
    }
    plan.files.push_back(std::move(file));
  }
  return plan;
}

std::vector<std::string> LoaderLines(const AssembledProgram& program, const LoaderPlan& plan) {
  std::vector<std::string> lines;
  // CLEAR has to run before the first LOAD, or code could land on memory BASIC still uses.
  lines.push_back("CLEAR " + std::to_string(plan.clearAddress));
  lines.push_back("PRINT\"Tape created by Velvane\"");
  lines.push_back("PRINT\"v" + velv::VersionText() + " [" + velv::BuildId() + "]\"");
  lines.push_back("PRINT");
  lines.push_back("PRINT\"Loading " + std::to_string(plan.files.size()) + " files...\"");
  for (const LoaderFile& file : plan.files) {
    // The page number is poked and the routine called before the LOAD, so that the page is in
    // place when its bytes arrive. Page 3 gives a POKE of 3 at the support address, then a USR
    // three bytes above it.
    if (file.isRAMPage) {
      lines.push_back("POKE " + std::to_string(kSupportAddress) + "," +
                      std::to_string(file.pageId) + ":RAND.USR " +
                      std::to_string(kSupportAddress + 3));
    }
    const bool screen = file.data.size() == kScreenBytes && file.loadAddress == kScreenAddress;
    lines.push_back("LOAD\"" + file.name + "\"" + (screen ? "SCR." : "CODE"));
    // This runs straight after the routine is loaded and before its first paging call. A USR
    // result of 0 stops the loader with the message.
    if (file.needs128K) {
      lines.push_back("IF NOT USR " + std::to_string(kSupportAddress + 1) +
                      " THEN PRINT FLASH 1;\"128K Machine Required\":STOP");
    }
  }
  if (const std::optional<uint16_t> start = program.StartAddress()) {
    const std::string address = std::to_string(*start);
    // USR calls the code in each form; they differ in what BASIC does with the number returned:
    // print it, seed the random generator or store it in R.
    switch (program.callForm) {
      case LoaderCallForm::print: lines.push_back("PR.USR " + address); break;
      case LoaderCallForm::rand: lines.push_back("RAND.USR " + address); break;
      case LoaderCallForm::let: lines.push_back("LET R=USR " + address); break;
    }
  } else {
    lines.push_back(
        "REM Cannot start the program because no start address was specified by SAVETAP or END "
        "statements");
  }
  return lines;
}

}  // namespace speccy_loader

// ---- The Spectrum's side -------------------------------------------------------------

Status Speccy::SetMemoryPages(const std::vector<AssembledPage>& pages, MemoryCopyMode mode) {
  // The mode decides how much of a page is copied: fresh takes all its data, extent the whole
  // range from first to last address, and otherwise only assembled bytes are written. For a RAM
  // page the last two both copy the extent.
  for (const AssembledPage& page : pages) {
    if (page.extentStart < 0) continue;
    if (mode == MemoryCopyMode::fresh) {
      if (!page.IsRAMPage()) {
        // The image covers the whole address space; the ROM part stays.
        constexpr std::size_t kROMArea = 0x4000;
        memview image(page.data.data(), page.data.size());
        if (page.data.size() >= kROMArea) {
          // A full 64 KB image loses its first 16 KB here, leaving the 48 KB from 0x4000 up.
          image = memview(page.data.data() + kROMArea, page.data.size() - kROMArea);
        }
        LoadRAMImage(image);
      } else if (uint8_t* target = GetRAMPagePointer(page.pageId)) {
        std::copy_n(page.data.begin(), std::min<std::size_t>(page.data.size(), 0x4000), target);
      }
      continue;
    }

    if (!page.IsRAMPage()) {
      // Written as the processor would: the ROM area keeps its bytes.
      const uint32_t end = std::min<uint32_t>(static_cast<uint32_t>(page.extentEnd), 0xFFFF);
      if (mode == MemoryCopyMode::extent) {
        const std::vector<uint8_t> bytes = page.ExtentBytes();
        // Stopping at end, at most 0xFFFF, keeps the 16-bit address from wrapping round to 0.
        for (std::size_t i = 0; i < bytes.size() && page.extentStart + i <= end; ++i) {
          WriteByte(static_cast<uint16_t>(page.extentStart + i), bytes[i]);
        }
      } else {
        // The counter is 32 bits wide because a 16-bit one could never pass an end of 0xFFFF.
        for (uint32_t address = static_cast<uint32_t>(page.extentStart); address <= end;
             ++address) {
          // Gaps between assembled bytes keep what memory held. The origin test must come before
          // the subtraction, which would otherwise wrap.
          if (!page.IsAssembled(address) || address < page.origin) continue;
          const std::size_t offset = address - page.origin;
          if (offset < page.data.size()) WriteByte(static_cast<uint16_t>(address), page.data[offset]);
        }
      }
      continue;
    }

    // A RAM page is paged in at 0xC000; code assembled for anywhere else is
    // not meant for it.
    uint8_t* target = GetRAMPagePointer(page.pageId);
    if (!target || page.extentStart < 0xC000) continue;
    const std::size_t offset = static_cast<std::size_t>(page.extentStart - 0xC000);
    if (offset >= 0x4000) continue;
    const std::vector<uint8_t> bytes = page.ExtentBytes();
    // Bytes go straight into the page, whether or not it is paged in. Code from 0xFF00 has offset
    // 0x3F00, so at most 256 bytes are copied and none run past the page.
    std::copy_n(bytes.begin(), std::min(bytes.size(), 0x4000 - offset), target + offset);
  }
  return Status::ok;
}

Status Speccy::CreateTapeFromAssembledPages(const AssembledProgram& program) {
  using namespace speccy_loader;
  if (program.pages.empty()) {
    VelvyLog::Get().Log(2, "[SPEC] No assembled pages!");
    return Status::bad_param;
  }

  const FileType type = FileTypeFromPath(program.outputTape);
  std::vector<uint8_t> image;
  try {
    const LoaderPlan plan = PlanLoaderFiles(program);
    BASICGenerator generator(GetSpectrumCharacterTable(), static_cast<Model>(m_model));
    for (const std::string& line : LoaderLines(program, plan)) generator.AddLine(line);
    // An unsupported type returns here, before the output file is touched.
    if (type != FileType::tap && type != FileType::tzx && type != FileType::pzx) {
      return Status::unsupported;
    }

    const std::string sourceName = program.mainSource.filename().string();
    std::vector<TapeFile> files;
    const std::size_t basicLength = generator.program.size();
    if (basicLength >= 1 && basicLength <= kMaxFileBytes) {
      // The BASIC loader must be the first file, since its LOAD lines fetch the others from the
      // tape after it.
      files.push_back({generator.program, sourceName, 0, 10});
    }
    for (const LoaderFile& file : plan.files) {
      if (file.data.empty() || file.data.size() > kMaxFileBytes) continue;
      // Type 3 is the CODE header value, and the last field carries the address the file loads at.
      files.push_back({file.data, file.name, 3, file.loadAddress});
    }
    const Status built = BuildTapeImage(type, files, program.tapeInfo, sourceName, image);
    if (built != Status::ok) return built;
  } catch (const std::exception& e) {
    VelvyLog::Get().Log(2, std::string("[SPEC] Unable to make the tape image: ") + e.what());
    return Status::bad_param;
  }

  // The image is complete in memory by now, so a failure in planning or building leaves an
  // existing output file as it was.
  const Status written = utils::WriteFileBytes(program.outputTape, image, utils::ReplacementKind{"tape image"});
  if (written == Status::ok) m_context.AddRecentFile(program.outputTape);
  return written;
}

Status Speccy::BuildTapeImage(FileType type, const std::vector<TapeFile>& files,
                              const std::vector<std::string>& tapeInfo,
                              const std::string& sourceName, std::vector<uint8_t>& image) {
  return BuildSpectrumTapeImage(type, files, tapeInfo, sourceName, image);
}
