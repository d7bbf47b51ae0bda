/*
 * Holds what the emulated models share: neutral answers for the operations a model may override,
 * and the working code for peripherals, audio devices, RAM filling and basic timings. The
 * peripheral slots are the source from which RebuildPeripheralList derives the compact id list and
 * the bit mask that other methods go through. SetPeripheralAttached therefore changes a slot,
 * renews the configuration stamp, rebuilds the list, remaps memory if needed and only then tells
 * the observers. Volumes and log levels are taken over from the settings at set moments, so a
 * changed setting needs ApplyAudioVolumes or ReadSettings to run again.
 */
#include "core/machine/machine.h"

#include <algorithm>
#include <atomic>

#include "core/database/config.h"
#include "core/machine/machine_internal.h"
#include "core/machine/observer.h"

using machine_detail::ActiveFeatures;
using machine_detail::IdOf;
using machine_detail::OfferedFeatures;

namespace {

// Shared by host identifiers and machine configuration stamps.
std::atomic<int32_t> g_nextInstanceId{1};

}  // namespace

// The atomic add gives concurrent callers different numbers. Relaxed order is enough because the
// number guards no other data.
int32_t NextInstanceId() { return g_nextInstanceId.fetch_add(1, std::memory_order_relaxed); }

const char* LineStateToString(LineState state) {
  return state == LineState::low ? "low" : "high";
}

Machine::Machine(int32_t model, MachineContext& context)
    : m_memoryMap(*this),
      m_context(context),
      m_settings(context.GetSettings()),
      m_model(model),
      // The tape-noise device takes the volume setting of its kind when it
      // is added below and sizes its frame itself.
      m_tapeNoise(AudioDeviceKind::tape_noise),
      m_scheduler(this, &context.GetSettings().EventLogLevel),
      m_breakpoints(*this, context, context),
      m_spooler(*this),
      m_stateDump(*this) {

  m_configurationStamp = NextInstanceId();
  // Kept for FillRAMFromSeed, which starts from this value and stores its own end value back here.
  m_ramFillSeed = context.DrawRAMFillSeed();

  // Until the model builds its map every slot reads 0xFF and writes nowhere,
  // so an early access cannot touch a null page.
  m_memory.FillPages(memory_pages::Unmapped(), memory_pages::Discard());

  RebuildPeripheralList();
  ReadSettings();
  m_timing.fill(0);
  // The cassette signal is heard centred on silence.
  m_tapeNoise.SetCentred(true);
  AddAudioDevice(&m_tapeNoise);
}

Machine::~Machine() {
  // The peripherals go first and from the highest slot down: a sound
  // peripheral may still be listed among the audio devices and a paging one
  // may still be named in the map, neither of which is read again here.
  for (uint32_t slot = kPeripheralSlots; slot-- > 0;) m_peripherals[slot].reset();
  // The controller outlives the peripherals, so it still exists while their destructors run.
  m_fdc.reset();
}

// The levels are copied into members, so a later change of the settings does not reach these
// copies by itself.
void Machine::ReadSettings() {
  m_hardwareLogLevel = m_settings.HardwareLogLevel;
  m_ayLogLevel = m_settings.AYLogLevel;
}

void Machine::ColdReset() {
  // Zeroed before Reset, so whatever Reset runs already sees the T-state total starting from
  // nothing.
  m_completedFrameTStates = 0;
  Reset();
}

// ---- Base behaviour of the virtual operations ------------------------------

Status Machine::Initialise() { return Status::ok; }
// The reference is left unwritten, so a caller must test the result before using the page number.
bool Machine::GetPagedRAMPage(uint8_t&) const { return false; }
// The base machine has one RAM page, number 0, which matches GetRAMPage answering for page 0
// alone.
void Machine::AppendRAMPageIds(std::vector<uint8_t>& pages) const { pages.push_back(0); }
bool Machine::SupportsMemoryPaging() const { return false; }
bool Machine::SetROMImages(memview) { return false; }
bool Machine::GetCustomROMImages(std::vector<uint8_t>&) const { return false; }
// The result is a view into m_ram, not a copy, so writes to the RAM show through it. A page other
// than 0 gives an empty view.
memview Machine::GetRAMPage(uint8_t page) const {
  if (page == 0) return memview(m_ram.data(), m_ram.size());
  return {};
}
void Machine::OnFrameStartDisplay() {}
// Both outputs are set to -1, which no real column or line can be, to say that there is no beam
// position.
void Machine::GetBeamPosition(int32_t& column, int32_t& line) const {
  column = -1;
  line = -1;
}
Status Machine::SetMemoryPages(const AssembledProgram&) { return Status::unsupported; }
Status Machine::CreateTapeFromAssembledPages(const AssembledProgram&) { return Status::unsupported; }
bool Machine::IsModel128K() const { return false; }
bool Machine::GetPagedRAMPage(RAMPage&) const { return false; }
bool Machine::SetRAMSize(uint32_t) { return false; }
bool Machine::HasFlashAttribute() const { return false; }
bool Machine::HasAdjustableBorder() const { return false; }
bool Machine::SupportsRZXRecording() const { return false; }
void Machine::UpdateColourMode() {}
void Machine::AdvanceFlash() {}
void Machine::GetStateText(std::vector<std::string>&) const {}
void Machine::DumpFloppyDrives(std::vector<std::string>&) const {}
void Machine::CaptureDisplayMemory() {}
bool Machine::ReadBankedMemory(const PageDescriptor&, uint8_t&) const { return false; }
bool Machine::WriteBankedMemory(const PageDescriptor&, uint8_t) { return false; }
bool Machine::CompareAddressPages(const PageDescriptor&, const PageDescriptor&) const {
  return false;
}
Status Machine::SelectStartupMenuItem(int32_t) { return Status::unsupported; }
bool Machine::IsAtStartupMenu() const { return false; }
std::optional<std::string> Machine::GetErrorReport() { return std::nullopt; }
int32_t Machine::GetKeyboardAssistMode() const { return 0; }
Status Machine::TextToKeystrokes(const std::string&, KeyboardAssistRequest&) {
  return Status::unsupported;
}
bool Machine::IsReadyForKeystroke() const { return false; }
int32_t Machine::GetKeyHoldCount() const { return 0; }
int32_t Machine::GetKeyReleaseCount() const { return 0; }
std::optional<KeyboardScanSigns> Machine::GetKeyboardScanSigns() const { return std::nullopt; }
std::optional<char> Machine::GetCursorMode() const { return std::nullopt; }
Status Machine::ReadStoredBASICLine(uint32_t, std::vector<uint8_t>& codes) const {
  // Emptied even though the call is refused, so codes from an earlier line cannot be mistaken for
  // this one's.
  codes.clear();
  return Status::unsupported;
}
std::optional<std::string> Machine::GetAutoLoadCommand() const { return std::nullopt; }
void Machine::EjectDisks() {}
bool Machine::HasDisks() const { return false; }
void Machine::SaveChangedDisks() {}
std::optional<std::string> Machine::GetRunCommand() const { return std::nullopt; }
void Machine::RebuildFrameEvents() {}
void Machine::RebuildFrameEventsForSnapshot() {}
Status Machine::ApplySnapshotImage(const SnapshotImage&, SnapshotReader&) {
  return Status::unsupported;
}
Status Machine::CaptureSnapshotImage(SnapshotImage&) const { return Status::unsupported; }
void Machine::OnSnapshotLoaded(bool) {}
void Machine::SetINTLineLow() {}
void Machine::SetINTLineHigh() {}
void Machine::StartFrame() {}
void Machine::EndFrame() {}
Status Machine::ReadBASICVariables(std::vector<uint8_t>&) { return Status::unsupported; }
Status Machine::DumpBASICArea(std::vector<std::pair<uint32_t, std::string>>&,
                              std::optional<bool>) {
  return Status::unsupported;
}
Status Machine::ReadBASICVariables(std::vector<BASICVariable>&) { return Status::unsupported; }

Status Machine::ListTapeBASIC(const MachineTapeDeck&, BasicProgramListing&, std::optional<bool>,
                              std::optional<uint64_t>) const {
  return Status::unsupported;
}

// ---- Peripherals ------------------------------------------------------------

bool Machine::IsPeripheralAttached(int32_t id) const {
  // The negative test comes before the cast, and both range tests before the array access: -1 cast
  // to unsigned would be a huge index.
  return id >= 0 && static_cast<uint32_t>(id) < kPeripheralSlots &&
         m_peripherals[static_cast<uint32_t>(id)] != nullptr;
}

void Machine::RenewConfigurationStamp() { m_configurationStamp = NextInstanceId(); }

// True means that the configuration really changed. An id out of range, an unsupported peripheral,
// a slot already in the wanted state or a factory that returns nothing all give false, with no new
// stamp and no notification. The argument matters only when attaching.
bool Machine::SetPeripheralAttached(int32_t id, bool attach, std::optional<int32_t> argument) {
  if (id < 0 || static_cast<uint32_t>(id) >= kPeripheralSlots) return false;
  if (!IsPeripheralSupported(id)) return false;
  auto& slot = m_peripherals[static_cast<uint32_t>(id)];
  const bool wasAttached = slot != nullptr;
  if (wasAttached == attach) return false;

  // Whether the page tables show (or would show) the peripheral's memory.
  auto mapsMemory = [](const Peripheral& p) {
    return machine_detail::IsPagedIn(p) && !machine_detail::EntriesOf(p).empty();
  };
  bool remap = false;
  if (attach) {
    // Built outside the slot, so a failed creation leaves the slot empty and the lists as they
    // were.
    std::unique_ptr<Peripheral> created = m_context.CreatePeripheral(*this, id, argument);
    if (!created) return false;
    remap = mapsMemory(*created);
    slot = std::move(created);
  } else {
    // The peripheral hears of its removal while it is still in its slot, and its memory is asked
    // about before reset() destroys it.
    slot->OnDetach();
    remap = mapsMemory(*slot);
    slot.reset();
  }

  RenewConfigurationStamp();
  // Has to precede the notification below, so that an observer asking for the attached peripherals
  // gets the new list.
  RebuildPeripheralList();
  // A detached peripheral's memory is gone: the tables must not keep
  // pointing into it. A peripheral that arrives paged in is shown at once.
  if (remap) ApplyMemoryMaps();
  m_context.NotifyObservers(static_cast<int32_t>(attach ? ObserverEvent::PeripheralAttached
                                                         : ObserverEvent::PeripheralDetached),
                            id);
  return true;
}

// Fills two bytes per generated word, low byte first: 0xABCD is stored as 0xCD, 0xAB. The test on
// i + 1 copes with an empty RAM and leaves the last byte of an odd-sized one untouched.
void Machine::FillRAMFromSeed() {
  uint32_t seed = m_ramFillSeed;
  for (std::size_t i = 0; i + 1 < m_ram.size(); i += 2) {
    const uint16_t word = NextRAMFillWord(seed);
    m_ram[i] = static_cast<uint8_t>(word);
    m_ram[i + 1] = static_cast<uint8_t>(word >> 8);
  }
  // Stored back so that the next fill carries on from here instead of starting again from the seed
  // first drawn.
  m_ramFillSeed = seed;
}

void Machine::SetBorderlessTimings(uint32_t clockHz, uint32_t frameLength, uint32_t width,
                                   uint32_t height) {
  // Clears every entry first, so the timings not set below read 0 and none survive from an earlier
  // call.
  m_timing.fill(0);
  m_timing[kTimingClockHz] = clockHz;
  m_timing[kTimingFrameLength] = frameLength;
  // Total and display width are equal, as are lines shown and display height, which leaves no room
  // for a border: 256 by 192 sets both widths to 256 and both heights to 192.
  m_timing[kTimingDisplayWidth] = m_timing[kTimingTotalWidth] = width;
  m_timing[kTimingDisplayHeight] = m_timing[kTimingLinesShown] = height;
}

void Machine::ResetPeripherals() {
  for (int32_t id = 0; id < static_cast<int32_t>(kPeripheralSlots); ++id) {
    if (Peripheral* p = GetPeripheral(id)) p->Reset();
  }
}

// Packs the occupied slots to the front of m_attachedIds: peripherals in slots 2 and 5 give the
// ids 2, 5 and a count of 2. Entries past the count may be left over from a longer list, so
// readers must stop at the count.
void Machine::RebuildPeripheralList() {
  m_attachedMask = 0;
  uint32_t count = 0;
  for (uint32_t slot = 0; slot < kPeripheralSlots; ++slot) {
    const Peripheral* peripheral = m_peripherals[slot].get();
    if (!peripheral) continue;
    // The peripheral's own id is what is listed; the factory puts every
    // peripheral in the slot of its id.
    const int32_t id = IdOf(*peripheral);
    m_attachedIds[count++] = id;
    m_attachedMask |= PeripheralBit(id);
  }
  m_attachedCount = count;
  // Called last, when ids, mask and count agree with each other.
  OnPeripheralListChanged();
}

// Each entry is the peripheral's id, a feature's bit number and whether it is active. Offered bits
// 101 with active bits 100 give feature 0 as inactive and feature 2 as active; an active bit that
// is not offered is not listed.
std::vector<std::tuple<int32_t, uint32_t, bool>> Machine::GetPeripheralFeatures() const {
  std::vector<std::tuple<int32_t, uint32_t, bool>> features;
  for (int32_t id : GetAttachedPeripheralIds()) {
    const Peripheral* peripheral = GetPeripheral(id);
    if (!peripheral) continue;
    const uint32_t offered = OfferedFeatures(*peripheral);
    const uint32_t active = ActiveFeatures(*peripheral);
    for (uint32_t n = 0; n < 32; ++n) {
      if (offered & (1u << n)) features.emplace_back(id, n, (active & (1u << n)) != 0);
    }
  }
  return features;
}

MicrodriveChain* Machine::GetMicrodrives() const {
  for (int32_t id : GetAttachedPeripheralIds()) {
    if (Peripheral* peripheral = GetPeripheral(id)) {
      // The first peripheral in list order that has a chain wins; null is returned when none has
      // one.
      if (MicrodriveChain* chain = peripheral->GetMicrodrives()) return chain;
    }
  }
  return nullptr;
}

PeripheralSet Machine::GetJoystickPeripheralsForControllers() const {
  static constexpr ControllerType kInputs[] = {ControllerType::keyboard,
                                               ControllerType::controller_1,
                                               ControllerType::controller_2};
  PeripheralSet mask = 0;
  for (ControllerType input : kInputs) {
    const std::optional<EmulatedJoystick> joystick = m_context.GetActiveJoystick(input);
    if (!joystick) continue;
    // Stays -1 for a joystick type that maps to no peripheral here, which the range test below
    // then leaves out of the mask.
    int32_t id = -1;
    switch (*joystick) {
      case EmulatedJoystick::kempston: id = IdOf(PeripheralId::kempston_joystick); break;
      case EmulatedJoystick::kempston_55: id = IdOf(PeripheralId::kempston_55_joystick); break;
      case EmulatedJoystick::fuller: id = IdOf(PeripheralId::fuller_box); break;
      case EmulatedJoystick::boldfield: id = IdOf(PeripheralId::boldfield_joystick); break;
      default: break;
    }
    // Tests that the model supports the peripheral, not that it is attached. Two inputs with the
    // same joystick type set the same bit once.
    if (id >= 0 && IsPeripheralSupported(id)) mask |= PeripheralBit(id);
  }
  return mask;
}

int32_t Machine::GetMultifaceModel() const {
  switch (static_cast<Model>(m_model)) {
    case Model::spectrum_16k:
    case Model::spectrum_48k:
      // For these two models alone the answer depends on a setting, so it can differ between calls
      // on the same machine.
      return m_settings.Multiface128For48kSpectrum ? 1 : 0;
    case Model::spectrum_128k:
    case Model::spectrum_plus2:
      return 1;
    case Model::spectrum_plus2A:
    case Model::spectrum_plus3:
      return 2;
    default:
      return 0;
  }
}

// ---- Audio ------------------------------------------------------------------

void Machine::AddAudioDevice(EmulatedAudioDevice* device) {
  // Set before the device joins the list, so it is not listed with a volume from elsewhere.
  if (device != nullptr) device->SetVolume(VolumeSettingForKind(m_settings, device->GetKind()));
  m_audioDevices.Add(device);
}

// The list holds plain pointers, so a device that goes away while the machine still uses its list
// must be removed first.
void Machine::RemoveAudioDevice(EmulatedAudioDevice* device) { m_audioDevices.Remove(device); }

void Machine::RequestProcessorStop() {
  velvz80::Z80& z80 = GetZ80();
  // Only raises a flag: the call returns at once, and the processor stops when it next looks at
  // it.
  z80.ExitRequested = true;
  // Cleared so that the id of an earlier breakpoint is not taken for the cause of this stop.
  z80.StopBreakpointId = 0;
}

// Needed after a volume setting changes, because AddAudioDevice reads it only once, when the
// device is added.
void Machine::ApplyAudioVolumes() {
  // Beeper, tape noise, AY, speech and samples each have their own volume
  // setting; any other kind plays at 100.
  for (EmulatedAudioDevice* device : m_audioDevices) {
    device->SetVolume(VolumeSettingForKind(m_settings, device->GetKind()));
  }
}
