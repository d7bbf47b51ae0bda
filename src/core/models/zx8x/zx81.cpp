// The ZX80 and ZX81 machine: construction, RAM sizes, the memory map, reset
// and the state text.

#include "core/models/zx8x/zx81.h"

#include <cstring>

#include "core/foundations/formatting.h"
#include "core/foundations/velvy_log.h"
#include "core/machine/rom_cache.h"
#include "core/models/zx8x/zx81_keys.h"
#include "core/snapshot/snapshot_factory.h"

namespace {

constexpr uint32_t kMinRAMSize = 1024;
constexpr uint32_t kMaxRAMSize = 16384;

void LogZX81(int32_t severity, const std::string& text) {
  VelvyLog::Get().Log(severity, std::string(ZX81::kTag) + text);
}

}  // namespace

ZX81::ZX81(int32_t model, MachineContext& context)
    : Machine(model, context), ZX81Bus(static_cast<Machine&>(*this)), m_z80(*this) {
  // Processor: every pair 0xFFFF, PC, I and R 0, interrupts off, mode 0,
  // lines high (its power-on state).
  m_z80.PowerOn();
  drawsPlainCharacters = true;
  const bool zx80 = IsZX80Model();
  m_romType = zx80 && !m_settings.ZX80UseZX81ROM ? ROMType::zx80 : ROMType::zx81;

  RegisterStandardEvents();
  // The buffers are filled in groups of 64 bytes, so kDisplayBufferSize has to be a multiple of 64
  // or the last group would run past the end.
  for (auto& buffer : displayBuffers) {
    for (std::size_t line = 0; line < kDisplayBufferSize; line += 64) {
      std::memset(buffer.data() + line, 0x00, 32);
      std::memset(buffer.data() + line + 32, 0x38, 32);
    }
  }
  SetBorderlessTimings(kClockHz, kFrameTStates, 256, 192);
  m_display.tstatesPerLine = 0;
  m_display.widthWithoutBorder = m_display.widthWithBorder = 256;
  m_display.heightWithoutBorder = m_display.heightWithBorder = 192;
  // This also gives screenCopy its size, which the memcpy in GetDisplay relies on.
  m_display.screenCopy.assign(displayBuffers[0].begin(), displayBuffers[0].end());
  SetDisplayFrameReady(true);

  // The order matters: m_romType selects the image, and SetRAMSize builds the memory map, which
  // reads m_romImages.at(0) and would throw if no image were there yet.
  LoadROMImage();
  SetRAMSize(static_cast<uint32_t>(zx80 ? m_settings.ZX80RAMSize : m_settings.ZX81RAMSize) * 1024u);

  ScheduleFrameEvents();
  Breakpoints().RemoveRCountdownBreakpoints();

  if (!zx80) {
    generateNMIEventId = m_scheduler.RegisterEvent("Generate NMI", [this] { OnGenerateNMI(); });
  }
}

ZX81::~ZX81() = default;

void ZX81::LoadROMImage() {
  const uint32_t size = m_romType == ROMType::zx80 ? 4096u : 8192u;
  m_romImages.assign(1, MachineROMImage{});
  ROMImage rom;
  ROMCache::Get().GetROM(m_romType, m_settings, rom);
  m_romImages[0].bytes = std::move(rom.bytes);
  m_romImages[0].custom = rom.custom;
  // Pads a short image with 0xFF and cuts a long one, so the size BuildMemoryMap takes from it is
  // exactly 4 KB or 8 KB. The map keeps pointers into these bytes, so it has to be rebuilt
  // whenever this method runs again.
  m_romImages[0].bytes.resize(size, 0xFF);
  m_knownEditorWait = m_romType == ROMType::zx81 && zx81_keys::HasZX81EditorWait(m_romImages[0].bytes);
  m_editorWaitedAtScan = false;
  m_romImages[0].page = m_romType;
  m_romImages[0].pagedIn = true;
}

// Clear comes first, as it would otherwise take out the two events scheduled here. At 3250000 Hz a
// frame of 65000 T-states makes 50 frames a second.
void ZX81::ScheduleFrameEvents() {
  m_scheduler.Clear();
  m_scheduler.Schedule(m_standardEvents.frameStart, 0, true);
  m_scheduler.Schedule(m_standardEvents.frameEnd, kFrameTStates, true);
}

Status ZX81::Initialise() { return Status::ok; }

bool ZX81::SetRAMSize(uint32_t requested) {
  // Only the low 16 bits count: 65536 becomes 0 and so ends as 16K, just as 49152 does for being
  // above the maximum.
  uint32_t size = requested & 0xFFFF;
  if (size < kMinRAMSize || size > kMaxRAMSize || size % 1024 != 0) {
    LogZX81(1, "Attempting to set " + GetModelName() +
               " RAM size to a size unsupported by Velvane: " + std::to_string(size) +
               ". 16K will be used.");
    size = kMaxRAMSize;
  }
  // Resizing can move the RAM, leaving the map's pointers stale until BuildMemoryMap has run;
  // nothing may go through the map before then.
  m_ram.assign(size, 0);
  FillRAMFromSeed();
  // The last byte of the first copy: 0x43FF with 1K, 0x7FFF with 16K.
  m_ramTop = static_cast<uint16_t>(0x3FFF + size);
  BuildMemoryMap();
  m_completedFrameTStates = 0;
  // The clock has gone back: no picture until the next VSYNC ends.
  pictureRunning = false;
  Reset();
  return true;
}

void ZX81::BuildMemoryMap() {
  const bool logMap = m_settings.HardwareLogLevel >= 1;
  MemoryMapEntries entries;
  const MachineROMImage& rom = m_romImages.at(0);
  const uint16_t romSize = static_cast<uint16_t>(rom.bytes.size());
  // An 8 KB ROM fills each of these blocks; a 4 KB one covers the lower half, and no entry is made
  // for the rest.
  for (uint16_t start : {0x0000, 0x2000, 0x8000, 0xA000}) {
    MemoryMapEntry e;
    e.start = start;
    e.length = romSize;
    e.dataSize = romSize;
    e.readData = rom.bytes.data();
    e.romPage = rom.page;
    entries.push_back(e);
    if (logMap) LogZX81(0, "  ROM mirror starting at " + utils::HexWord(start));
  }
  const uint32_t size = static_cast<uint32_t>(m_ram.size());
  uint32_t copies = 0;
  // Only whole copies are entered. 1K gives 16 and 16K gives one, while 3K gives 5 and leaves
  // 0x7C00 to 0x7FFF without an entry.
  for (uint32_t start = 0x4000; start + size <= 0x8000; start += size) {
    MemoryMapEntry e;
    e.start = static_cast<uint16_t>(start);
    e.length = static_cast<uint16_t>(size);
    e.dataSize = static_cast<uint16_t>(size);
    e.secondSize = static_cast<uint16_t>(size);
    e.readData = m_ram.data();
    e.writeTarget = m_ram.data();
    e.ramPage = RAMPage::page_0;
    entries.push_back(e);
    if (logMap) {
      LogZX81(0, std::string(copies == 0 ? "  RAM starting at " : "  RAM mirror starting at ") +
                 utils::HexWord(static_cast<uint16_t>(start)));
    }
    ++copies;
  }
  for (uint32_t i = 0; i < copies; ++i) {
    // Entries 0 to 3 are the ROM copies, so 4 is the first RAM entry; adding a ROM entry above
    // would shift this index. It is taken by value because push_back may move the vector's
    // storage.
    MemoryMapEntry e = entries[4];
    e.start = static_cast<uint16_t>(0xC000 + i * size);
    entries.push_back(e);
    if (logMap) LogZX81(0, "  RAM mirror starting at " + utils::HexWord(e.start));
  }
  Memory().EditEntries() = std::move(entries);
  ApplyMemoryMaps();
}

MachineDisplay& ZX81::GetDisplay() {
  // The mask keeps the index at 0 or 1. The caller gets the same object each time, so a later call
  // overwrites the picture it holds.
  const auto& shown = displayBuffers[shownDisplayBuffer & 1u];
  std::memcpy(m_display.screenCopy.data(), shown.data(), shown.size());
  return m_display;
}

void ZX81::GetRAMRange(uint16_t& first, uint16_t& last) const {
  // Starting at 0 takes in the addresses below the RAM as well; the copies above m_ramTop are left
  // out.
  first = 0;
  last = m_ramTop;
}

void ZX81::Reset() {
  SetNMIGenerator(false);
  m_z80.Reset(false);
  // These follow the processor's own reset so that they replace whatever values it leaves in R, AF
  // and SP.
  m_z80.SetR(0);
  m_z80.AF.W = 0xFFFF;
  m_z80.SP = 0xFFFF;
  m_z80.InstructionStartPC = 0;
  // A scan noted before the reset says nothing about the ROM that now starts again.
  m_editorWaitedAtScan = false;
  m_colourMode = ChromaColourMode::disabled;
  ResetPeripherals();
}

bool ZX81::IsSnapshotTypeSupported(FileType type) const {
  return SnapshotWriterFactory::Saves(type, static_cast<Model>(GetModel()));
}

bool ZX81::IsPeripheralSupported(int32_t id) const {
  return IsPeripheralTakenBy(id, static_cast<Model>(m_model));
}

void ZX81::GetStateText(std::vector<std::string>& lines) const {
  lines.push_back("                RAM Top: " + utils::HexWord(m_ramTop));
  lines.push_back(std::string("         V-Sync Enabled: ") + (m_vsyncActive ? "true" : "false"));
  lines.push_back("       ULA Line Counter: " + std::to_string(GetLineCounter()));
  // This depends on the model, not the ROM: a ZX80 running the ZX81 ROM still has no NMI generator
  // to show.
  if (!IsZX80Model()) {
    lines.push_back(std::string("  NMI Generator Enabled: ") +
                    (m_nmiGeneratorOn ? "true" : "false"));
  }
}

void ZX81::UpdateColourMode() {
  // Without a Chroma 81 the copy stays as it is.
  if (m_chroma) m_colourMode = m_chroma->GetColourMode();
}

void ZX81::OnPeripheralListChanged() {
  m_portBus.Rebuild(*this);
  // Both device pointers are plain copies that own nothing, so they have to be fetched again on
  // each change, or they could outlive a detached device. With a Chroma 81 present, plain drawing
  // is turned off and characters go through FetchWithDisplay.
  m_chroma = GetChroma81(*this);
  drawsPlainCharacters = m_chroma == nullptr;
  m_qsBoard = GetPeripheral(static_cast<int32_t>(PeripheralId::qsboard));
  m_z80.UpdateMemoryHooks();
}
