#include "core/models/spectrum/speccy.h"

#include <algorithm>
#include <cstddef>

#include "core/basic/spectrum_texts.h"
#include "core/foundations/formatting.h"
#include "core/foundations/velvy_log.h"
#include "core/peripherals/filtered_beeper.h"

namespace {
constexpr uint32_t kMemoryReadBreakpoint = 1;

// The timing block is the machine's timing values, field for field.
static_assert(sizeof(SpeccyTimings) == Machine::kTimingValues * sizeof(uint32_t));
static_assert(offsetof(SpeccyTimings, tstatesPerFrame) == Machine::kTimingFrameLength * sizeof(uint32_t));
static_assert(offsetof(SpeccyTimings, displayWidth) == Machine::kTimingDisplayWidth * sizeof(uint32_t));
static_assert(offsetof(SpeccyTimings, intPulseLength) == Machine::kTimingIntPulseLength * sizeof(uint32_t));
}  // namespace

Speccy::Speccy(int32_t model, MachineContext& context)
    : Machine(model, context), SpeccyBus(static_cast<Machine&>(*this)), m_z80(*this) {
  m_issue2 = m_settings.Issue2;
  m_lateTimings = m_settings.LateTimings;
  lastContendedByte = 0xFF;
  errorReportOrigin = 0xFF;
  m_z80.Reset(true);
  m_display.borderChanges.clear();
  m_display.uniformBorderColour = 0xFF;
  SetDisplayFrameReady(true);
  RegisterStandardEvents();
}

Speccy::~Speccy() {
  if (m_beeper) RemoveAudioDevice(m_beeper.get());
  m_beeper.reset();
  // The board takes its chip out of the audio-device list.
  m_builtInAY.reset();
}

// ---- Spectrum operations ------------------------------------------------------

void Speccy::LoadRAMImage(memview bytes) {
  for (uint64_t i = 0; i < bytes.size && 0x4000 + i <= 0xFFFF; ++i) {
    WriteByte(static_cast<uint16_t>(0x4000 + i), bytes.data[i]);
  }
}

uint8_t Speccy::ContentionDelay(uint32_t positionInLine) const {
  return ula::StandardContentionDelay(positionInLine);
}

uint8_t Speccy::ReadFloatingBus(uint16_t) {
  return FloatingBusValue(m_z80.TStates).value_or(0xFF);
}

std::optional<uint8_t> Speccy::FloatingBusValue(uint32_t tstate) const {
  const std::optional<uint16_t> offset = ula::FloatingBusOffset(m_timings, tstate);
  const uint8_t* screen = GetScreenMemory();
  if (!offset || screen == nullptr) return std::nullopt;
  return screen[*offset];
}

std::optional<uint8_t> Speccy::GetLastPagingWrite(uint16_t port) const {
  if (port == 0x7FFD && Has7FFDPort()) return GetLast7FFD();
  if (port == 0x1FFD && Has1FFDPort()) return GetLast1FFD();
  return std::nullopt;
}

void Speccy::SetContendedRegions(std::initializer_list<int> regions) {
  for (uint32_t r = 0; r < 8; ++r) SetRegionContended(r, false);
  for (int r : regions) SetRegionContended(static_cast<uint32_t>(r & 7), true);
}

void Speccy::ApplyMemoryMaps() {
  Machine::ApplyMemoryMaps();
  // The processor records which ROM wrote ERR_NR by these.
  for (uint32_t slot = 0; slot < kMemorySlotCount; ++slot) {
    romPageFlags[slot] = static_cast<uint8_t>(Memory().GetSlotROMPage(slot));
  }
}

// ---- Set-up ---------------------------------------------------------------------

void Speccy::SetupTimingsAndContention() {
  ula::SetStandardGeometry(m_timings);
  SetTimings();
  ula::FinishTimings(m_timings, SupportsLateTimings() && m_settings.LateTimings);
  // The table asks the model for its delay pattern; a static trampoline
  // keeps the table builder free of the machine.
  static thread_local const Speccy* building = nullptr;
  building = this;
  m_contention.Build(m_timings, [](uint32_t position) { return building->ContentionDelay(position); });
  building = nullptr;
  const uint32_t* values = &m_timings.clockHz;
  std::copy_n(values, kTimingValues, m_timing.begin());
  // The processor's look-ups stop at the last entry, which must be 0: the
  // end of the last display line is never contended, but timings whose
  // table ends in a delay get a copy with a 0 appended.
  const std::vector<uint8_t>* delays = &m_contention.data();
  m_contentionEnded.clear();
  if (delays->empty() || delays->back() != 0) {
    m_contentionEnded = *delays;
    m_contentionEnded.push_back(0);
    delays = &m_contentionEnded;
  }
  contentionDelays = delays->data();
  contentionDelayLast = static_cast<uint32_t>(delays->size() - 1);
}

void Speccy::EnsureBeeperDevice() {
  const bool filtered = m_settings.FilteredBeeper;
  if (!m_beeper || m_beeper->IsFiltered() != filtered) {
    std::unique_ptr<BeeperBase> fresh;
    if (filtered) {
      fresh = std::make_unique<BeeperFiltered>([this] { return GetTStates(); });
    } else {
      fresh = std::make_unique<Beeper>();
    }
    if (m_beeper) RemoveAudioDevice(m_beeper.get());
    m_beeper = std::move(fresh);
    AddAudioDevice(m_beeper.get());
  }
  if (m_beeper->IsFiltered()) {
    static_cast<BeeperFiltered&>(*m_beeper).SetFrameLength(GetFrameLength());
  } else {
    static_cast<Beeper&>(*m_beeper).SetFrameLength(GetFrameLength());
  }
}

void Speccy::CreateAudioDevices() {
  EnsureBeeperDevice();
  if (m_model > static_cast<int32_t>(Model::spectrum_48k)) {
    // The old chip leaves the audio-device list before the new one joins.
    m_builtInAY.reset();
    m_builtInAY = std::make_unique<AYBoardOf<PeripheralId::zx_128_ay>>(*this);
    // Its state dump names it as the add-on of that id would be named.
    const auto id = static_cast<int32_t>(PeripheralId::zx_128_ay);
    if (const PeripheralDescriptor* d = FindPeripheralDescriptor(id)) m_builtInAY->SetDisplayName(d->name);
  }
  m_z80.CountdownActive = false;
  m_z80.Countdown = 0;
  m_z80.WZ = 0;
  m_z80.TStates = 0;
  m_display.uniformBorderColour = 0xFF;
  m_display.borderChanged = false;
  m_display.renderColour = 0;
  m_display.borderChanges.clear();
  m_display.ApplyTimings(m_timings);
  RebuildFrameEvents();
}

void Speccy::Reset() {
  m_z80.Reset(true);
  m_flash.counter = 0;
  m_display.flashPhase = 0;
  m_lastPortFEWrite = 0x18;
  m_display.RestartBorder(0, 0);
  ResetPeripherals();
  if (m_builtInAY) m_builtInAY->Reset();
  BuildMemoryMap();
}

// ---- Memory -----------------------------------------------------------------

void Speccy::AppendRAMPageIds(std::vector<uint8_t>& pages) const {
  if (m_model == static_cast<int32_t>(Model::spectrum_16k)) {
    // The 16K's only RAM is what the larger models call page 5.
    pages.push_back(5);
    return;
  }
  pages.push_back(0);
  pages.push_back(2);
  pages.push_back(5);
}

memview Speccy::GetRAMPage(uint8_t page) const {
  const uint8_t* p = GetRAMPagePointer(page);
  return p ? memview(p, 0x4000) : memview();
}

void Speccy::GetRAMRange(uint16_t& first, uint16_t& last) const {
  first = 0;
  last = m_ramTop;
}

FileType Speccy::GetNativeSnapshotType() const { return FileType::szx; }

bool Speccy::SetROMImages(memview images) { return SetROMImages(images, 0); }

bool Speccy::SetROMImages(memview images, std::size_t firstImage) {
  constexpr uint64_t kImageSize = 16384;
  if (firstImage >= m_romImages.size()) return false;
  bool replaced = false;
  uint64_t offset = 0;
  for (std::size_t i = firstImage; i < m_romImages.size(); ++i) {
    if (images.size - offset < kImageSize || offset > images.size) break;
    MachineROMImage& image = m_romImages[i];
    if (!image.bytes.empty()) {
      image.bytes.assign(images.data + offset, images.data + offset + kImageSize);
      image.custom = true;
      image.fromSnapshot = false;
      replaced = true;
    }
    offset += kImageSize;
  }
  if (!replaced) return false;
  // The map pointed into the old bytes: rebuild it at once rather than
  // leave the page tables on storage that may have moved.
  Memory().EditEntries().clear();
  BuildMemoryMap();
  return true;
}

bool Speccy::GetCustomROMImages(std::vector<uint8_t>& images) const {
  const bool anyCustom = std::any_of(m_romImages.begin(), m_romImages.end(),
                                     [](const MachineROMImage& r) { return r.custom; });
  if (!anyCustom) return false;
  images.clear();
  for (const MachineROMImage& r : m_romImages) {
    images.insert(images.end(), r.bytes.begin(), r.bytes.end());
  }
  return true;
}

bool Speccy::CompareAddressPages(const PageDescriptor& a, const PageDescriptor& b) const {
  if ((a.address < 0x4000) != (b.address < 0x4000)) return false;
  return a.rom != b.rom || a.ramPage != b.ramPage;
}

void Speccy::UpdateMemoryHooks() {
  ResetMemoryHooks();
  const auto attached = [this](PeripheralId id) {
    return GetPeripheral(static_cast<int32_t>(id)) != nullptr;
  };
  const auto hook = [this](std::initializer_list<uint32_t> slots) {
    for (uint32_t slot : slots) SetSlotFlags(slot, GetSlotFlags(slot) | kHookRead);
  };
  // The speech and sound cartridges decode every read of the ROM area (the
  // processor hooks its writes always).
  if (attached(PeripheralId::currah_uspeech) || attached(PeripheralId::currah_usource)) {
    hook({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15});
  }
  // The NMI-entry pagers watch 0x0066 and 0x006D.
  if (attached(PeripheralId::specmate) || attached(PeripheralId::multiface)) {
    WatchRead(0x0066);
    WatchRead(0x006D);
  }
  // Interface 1 pages in at 0x0008 and 0x1708 and out at 0x0700.
  if (attached(PeripheralId::zx_if1)) {
    for (uint16_t address : {0x0008, 0x1708, 0x0700}) WatchRead(address);
  }
  // Enabled memory breakpoints send every access of their kind through the
  // full path.
  AddBreakpointHooks(Breakpoints().GetBreakpointTypeMask());
}

uint8_t Speccy::ReadMemory(uint16_t address) { return ReadMemory(address, m_z80.M1Line == 0); }

uint8_t Speccy::ReadMemory(uint16_t address, bool opcodeFetch) {
  if (address >= 0x4000) {
    const uint8_t value = ReadByte(address);
    if (IsContended(address)) lastContendedByte = value;
    if (!opcodeFetch && (Breakpoints().GetBreakpointTypeMask() & kMemoryReadBreakpoint)) {
      Breakpoints().CheckBreakpoints(kMemoryReadBreakpoint, address, value);
    }
    return value;
  }
  const auto peripheral = [this](PeripheralId id) { return GetPeripheral(static_cast<int32_t>(id)); };
  if (Peripheral* source = peripheral(PeripheralId::currah_usource)) {
    uint8_t ignored = 0xFF;
    source->Read(address, ignored);  // may change its paging
  }
  if (address == 0x0066) {
    if (Peripheral* p = peripheral(PeripheralId::specmate)) p->SetPagedIn(true);
  }
  uint8_t value;
  if (opcodeFetch) {
    if (address == 0x0066) {
      if (Peripheral* p = peripheral(PeripheralId::multiface)) p->SetPagedIn(true);
    }
    if (address == 0x0008 || address == 0x1708) {
      if (Peripheral* p = peripheral(PeripheralId::zx_if1)) p->SetPagedIn(true);
    }
    value = ReadByte(address);
    if (IsContended(address)) lastContendedByte = value;
    if (address == 0x0700) {
      if (Peripheral* p = peripheral(PeripheralId::zx_if1)) p->SetPagedIn(false);
    }
  } else {
    value = ReadByte(address);
    if (IsContended(address)) lastContendedByte = value;
    if (Breakpoints().GetBreakpointTypeMask() & kMemoryReadBreakpoint) {
      Breakpoints().CheckBreakpoints(kMemoryReadBreakpoint, address, value);
    }
  }
  if (Peripheral* speech = peripheral(PeripheralId::currah_uspeech)) speech->Read(address, value);
  if (address == 0x006D) {
    if (Peripheral* p = peripheral(PeripheralId::specmate)) p->SetPagedIn(false);
  }
  return value;
}

void Speccy::LoadSLTLevel(uint16_t address, uint8_t level) {
  // Levels are loaded by the SLT snapshot reader while it is the host's
  // current reader; without one the instruction does nothing.
  const std::optional<Status> status = GetContext().LoadSnapshotLevel(address, level);
  if (status && *status != Status::ok) {
    GetContext().AddMessageForUser("Unable to load SLT level #" + std::to_string(level),
                                   MessageStyle::error, 0);
  }
}

// ---- Frame cycle and display ---------------------------------------------------

void Speccy::RebuildFrameEvents() {
  m_scheduler.Clear();
  m_scheduler.Schedule(m_standardEvents.frameStart, 0, true);
  if (m_timings.intPulseLength != 0) {
    m_scheduler.Schedule(m_standardEvents.setINTLineHigh, m_timings.intPulseLength, true);
  }
  m_scheduler.Schedule(m_standardEvents.frameEnd, m_timings.tstatesPerFrame, true);
  // A countdown counted against the old schedule means nothing in the new one.
  Breakpoints().RemoveRCountdownBreakpoints();
}

void Speccy::StartFrame() {
  EnsureBeeperDevice();
  m_display.RestartBorder(m_z80.TStates, m_lastPortFEWrite & 7);
  OnFrameStartDisplay();
}

void Speccy::EndFrame() {
  // The +3 gives its floppy controller the frame end here.
  m_display.flashPhase = m_flash.Step();
  SetDisplayFrameReady(true);
  m_display.FinishBorder();
  SetINTLineLow();
}

void Speccy::SetINTLineLow() {
  if (m_context.IsPlayingInputRecording()) {
    // The recording supplies the interrupts, one at the end of each of its
    // frames. A frame that ends past the machine's frame length began a new
    // pulse; one that ends before it was closed by an interrupt taken again
    // within the same pulse, as the debugger tells them apart live.
    if (m_z80.TStates >= m_timings.tstatesPerFrame) intAcceptedThisPulse = false;
    return;
  }
  intAcceptedThisPulse = false;
  m_z80.IntLine = LineState::low;
  StartRZXFrame();
}

std::string Speccy::DescribeRZXPosition() const {
  std::string t = std::to_string(m_z80.TStates);
  if (t.size() < 5) t.insert(0, 5 - t.size(), ' ');
  return "PC=" + utils::HexWord(m_z80.InstructionStartPC) +
         ", R-Countdown: " + utils::HexDword(static_cast<uint32_t>(m_z80.Countdown)) +
         ", at time " + t + " (total ts " + std::to_string(GetTotalTStates()) + ")";
}

void Speccy::StartRZXFrame() {
  if (!m_context.IsRZXRecording()) return;
  constexpr int32_t kNormal = 2;
  constexpr int32_t kVerbose = 3;
  const int32_t level = m_settings.EventLogLevel;
  if (m_z80.PostEI) {
    // An interrupt cannot be taken right after EI: run the one instruction
    // that clears the state so the recorded frame starts with it.
    if (level >= kNormal) {
      VelvyLog::Get().Log(0, "[SPEC] Z80 is in post-EI state at the start of RZX frame. "
                             "Executing extra instruction to clear this. " +
                                 DescribeRZXPosition());
    }
    m_z80.Execute(1);
    if (m_z80.PostEI) {
      VelvyLog::Get().Log(1, "[SPEC] Z80 remains in post-EI state after executing a clearing "
                             "instruction. " + DescribeRZXPosition());
    }
  }
  if (level >= kVerbose) {
    VelvyLog::Get().Log(0, "[SPEC] RZX Start frame is being called. " + DescribeRZXPosition());
  }
  // When the processor will not take the interrupt now, the frame is closed
  // here; otherwise its interrupt-accepted hook closes it.
  if (!m_z80.IsInterruptPending()) m_context.OnRZXInterrupt();
}

void Speccy::SetINTLineHigh() { m_z80.IntLine = LineState::high; }

void Speccy::AdvanceFlash() {
  const uint8_t before = m_display.flashPhase;
  m_display.flashPhase = m_flash.Step();
  if (m_display.flashPhase != before) SetDisplayFrameReady(true);
}

void Speccy::CaptureDisplayMemory() {
  // With the host's canvas off nobody looks at the picture: the copy is left
  // as it is.
  if (!m_context.IsDisplayOn()) return;
  const uint8_t* screen = GetScreenMemory();
  if (screen == nullptr) return;
  m_display.CaptureScreen(screen);
  SetDisplayFrameReady(true);
}

void Speccy::GetBeamPosition(int32_t& column, int32_t& line) const {
  const ula::BeamPosition beam = ula::GetBeamPosition(m_timings, m_z80.TStates);
  column = beam.column;
  line = beam.line;
}

// ---- Reports --------------------------------------------------------------------

void Speccy::GetStateText(std::vector<std::string>& lines) const {
  lines.push_back("  RAM Top: " + utils::HexWord(m_ramTop));
  lines.push_back("  Last port $FE value: " + utils::HexByte(m_lastPortFEWrite));
}

void Speccy::AppendBuiltInAYState(std::vector<std::string>& lines) const {
  if (m_builtInAY) m_builtInAY->DumpInfo(lines);
}
