/*
 * Each board here describes its ROM as entries in m_memoryMap and changes its paged-in flag when a
 * port or trigger address is accessed. The entries hold raw pointers into the board's own byte
 * vectors, so those vectors must keep their storage once the entries are built. Interface 2 builds
 * its entry in the constructor; the other boards do so in Initialise, which fails when the ROM
 * cannot be fetched. On the two boards with a button, a latch blocks further presses until the
 * program or the paging releases it. The makers at the end construct without initialising, so
 * Initialise must follow.
 */
#include "core/peripherals/paging_boards.h"

#include <algorithm>
#include <optional>

#include "core/machine/machine.h"
#include "core/peripherals/peripheral_makers.h"

namespace {

// A read-only entry showing `length` bytes of a ROM from `start` (writes are
// discarded); `bytes` null shows no source at all (reads give 0xFF).
MemoryMapEntry ROMEntry(uint16_t start, uint16_t length, const std::vector<uint8_t>* bytes,
                        ROMType type) {
  // The size is held in 16 bits: 16384 fits, while 65536 would wrap to 0.
  MemoryMapEntry entry;
  entry.start = start;
  entry.length = length;
  entry.dataSize = bytes ? static_cast<uint16_t>(bytes->size()) : 0;
  entry.secondSize = 0;
  entry.readData = bytes ? bytes->data() : nullptr;
  entry.writeTarget = nullptr;
  entry.romPage = type;
  entry.ramPage = RAMPage::any;
  return entry;
}

// A board without an owner or machine counts as not playing, so its paging stays free.
bool PlayingInputRecording(PeripheralOwner* owner) {
  Machine* machine = owner ? owner->GetMachine() : nullptr;
  return machine && machine->GetContext().IsPlayingInputRecording();
}

void RaiseNMI(PeripheralOwner* owner) {
  if (Machine* machine = owner ? owner->GetMachine() : nullptr) machine->GetZ80().RaiseNMI();
}

}  // namespace

// ---- Interface 2 ------------------------------------------------------------------

Interface2::Interface2(Machine& machine) : Peripheral(&machine, PeripheralId::zx_if2) {
  // The empty slot's ROM counts as loaded so that a cartridge can replace
  // its bytes in place.
  m_rom.bytes.assign(kCartridgeSize, 0xFF);
  m_rom.loaded = true;
  m_memoryMap.push_back(ROMEntry(0x0000, 0x4000, &m_rom.bytes, ROMType::zx_if2));
}

// Ignores both directions, so a request to page in cannot expose the empty slot.
// InsertROMCartridge sets the flag directly for the same reason.
void Interface2::SetPagedIn(bool) {}

bool Interface2::InsertROMCartridge(const std::vector<uint8_t>& image) {
  if (image.size() != kCartridgeSize) return false;
  LoadCustomROM(image);
  m_pagedIn = true;
  // The bytes changed even when the slot was in already.
  if (m_owner) m_owner->ApplyMemoryMaps();
  return true;
}

bool Interface2::SaveSnapshotBlock(std::vector<uint8_t>& block) const {
  // The paged-in flag doubles as the sign that a cartridge is present. The ROM's loaded mark
  // cannot tell, as the constructor sets it for the empty slot too.
  if (!m_pagedIn) return false;
  block = m_rom.bytes;
  return true;
}

bool Interface2::LoadSnapshotBlock(const std::vector<uint8_t>& block) {
  return InsertROMCartridge(block);
}

// ---- Currah MicroSpeech ---------------------------------------------------------------

CurrahSpeech::CurrahSpeech(Machine& machine) : SpeechBoard(machine, PeripheralId::currah_uspeech) {}

// The chip joins the audio after both the allophone pack and the ROM have been obtained, so a
// board that fails here leaves nothing registered.
bool CurrahSpeech::Initialise() {
  const bool loaded = SP0256AL2::LoadAllophonePack(GetSettings().AYLogLevel);
  m_chip->SetPitch(100);
  if (!loaded || SP0256AL2::GetPackSampleRate() == 0) return false;
  if (!ROMCache::Get().GetROM(ROMType::currah_uspeech, GetSettings(), m_rom)) return false;
  AddChipToAudio();
  m_memoryMap.clear();
  m_memoryMap.push_back(ROMEntry(0x0000, 0x0800, &m_rom.bytes, ROMType::currah_uspeech));
  // This entry points at the first ROM byte again, so the 2 KB repeat: 0x0810 shows the same byte
  // as 0x0010. The next entry fills the rest up to 0x3FFF without a source.
  m_memoryMap.push_back(ROMEntry(0x0800, 0x0800, &m_rom.bytes, ROMType::currah_uspeech));
  m_memoryMap.push_back(ROMEntry(0x1000, 0x3000, nullptr, ROMType::currah_uspeech));
  m_initialised = true;
  return true;
}

bool CurrahSpeech::Read(uint16_t address, uint8_t& value) {
  // Tested before the paged-in check, since a paged-out board must still see the access that
  // brings it in. The flip leaves value as the caller set it.
  if (address == 0x0038) {
    Flip();
    return true;
  }
  if (!m_pagedIn) return false;
  if (address >= 0x1000 && address < 0x2000) {
    // The chip catches up before its queue is measured. Two or more queued entries then read as 1,
    // fewer as 0.
    m_chip->CatchUp();
    value = m_chip->QueueLength() >= 2 ? 1 : 0;
    return true;
  }
  return false;
}

bool CurrahSpeech::Write(uint16_t address, uint8_t value) {
  if (address == 0x0038) {
    Flip();
    return true;
  }
  if (!m_pagedIn) return false;
  // An access that WriteAllophoneIf does not take falls through to the pitch range.
  if (WriteAllophoneIf(address >= 0x1000 && address < 0x2000, value)) return true;
  if (address >= 0x3000 && address < 0x4000) {
    // The address carries the setting and the written byte is ignored: 0x3000 gives pitch 100,
    // 0x3001 gives 107.
    m_chip->SetPitch((address & 1) ? 107 : 100);
    return true;
  }
  return false;
}

// ---- Currah MicroSource ---------------------------------------------------------------

CurrahSource::CurrahSource(Machine& machine) : Peripheral(&machine, PeripheralId::currah_usource) {}

bool CurrahSource::Initialise() {
  if (!ROMCache::Get().GetROM(ROMType::currah_usource, GetSettings(), m_rom)) return false;
  m_memoryMap.clear();
  m_memoryMap.push_back(ROMEntry(0x0000, 0x2000, &m_rom.bytes, ROMType::currah_usource));
  // The same 8 KB appear again in the upper half, so the flip address 0x2BAE falls on ROM offset
  // 0x0BAE.
  m_memoryMap.push_back(ROMEntry(0x2000, 0x2000, &m_rom.bytes, ROMType::currah_usource));
  m_initialised = true;
  return true;
}

void CurrahSource::Reset() { m_pagedIn = false; }

// The access works as a switch whether the ROM is in or out, and supplies no byte of its own.
bool CurrahSource::Read(uint16_t address, uint8_t&) {
  if (address != kFlipAddress) return false;
  SetPagedIn(!m_pagedIn);
  return true;
}

bool CurrahSource::Write(uint16_t address, uint8_t) {
  if (address != kFlipAddress) return false;
  SetPagedIn(!m_pagedIn);
  return true;
}

// ---- Multiface ------------------------------------------------------------------------

Multiface::Multiface(Machine& machine, int32_t model)
    : Peripheral(&machine, PeripheralId::multiface), m_model(model) {
  m_visible = model == multiface_1 && machine.GetSettings().Multiface1Visible;
  m_supportedFeatures |= FeatureBit(PeripheralFeature::activation_button);
}

// Visibility is left as the constructor or a later access set it.
bool Multiface::Initialise() {
  m_pagedIn = false;
  m_buttonLatched = false;
  // Must come before the RAM entry below takes m_ram.data(). When the size is already right,
  // resize keeps the contents.
  m_ram.resize(kRAMSize, 0);
  const ROMType type = m_model == multiface_3     ? ROMType::mf3
                       : m_model == multiface_128 ? ROMType::mf128
                                                  : ROMType::mf1;
  if (!ROMCache::Get().GetROM(type, GetSettings(), m_rom)) return false;
  m_memoryMap.clear();
  m_memoryMap.push_back(ROMEntry(0x0000, 0x2000, &m_rom.bytes, type));
  MemoryMapEntry ram;
  ram.start = 0x2000;
  ram.length = 0x2000;
  ram.dataSize = static_cast<uint16_t>(kRAMSize);
  ram.secondSize = static_cast<uint16_t>(kRAMSize);
  ram.readData = m_ram.data();
  // Reads and writes share one buffer, so what the program stores at 0x2000-0x3FFF reads back,
  // unlike the ROM entry with its null write target.
  ram.writeTarget = m_ram.data();
  ram.romPage = ROMType::any;
  ram.ramPage = RAMPage::page_mf;
  m_memoryMap.push_back(ram);
  m_initialised = true;
  return true;
}

// Visibility and the RAM contents survive a reset.
void Multiface::Reset() {
  m_pagedIn = false;
  m_buttonLatched = false;
}

void Multiface::SetPagedIn(bool on) {
  // The port reads page through this method too, so during playback they still return their value
  // but move nothing.
  if (PlayingInputRecording(m_owner)) return;
  if (on && m_model != multiface_1) m_visible = true;
  Peripheral::SetPagedIn(on);
}

// Each mask leaves out bit 7, which Read and Write use as the on/off choice. Model 1 thus takes
// low bytes 0x1F and 0x9F, since both give 0x12 under 0x72; the other two take 0x3F and 0xBF.
bool Multiface::Decodes(uint16_t port) const {
  switch (m_model) {
    case multiface_1: return (port & 0x72) == 0x12;
    case multiface_128: return (port & 0x72) == 0x32;
    default: return (port & 0x74) == 0x34;
  }
}

bool Multiface::Read(uint16_t address, uint8_t& value) {
  if (!Decodes(address)) return false;
  const bool bit7 = (address & 0x80) != 0;
  switch (m_model) {
    case multiface_1:
      // A hidden Multiface 1 declines the read altogether, so its ports cannot page it in.
      if (!m_visible) return false;
      value = 0xFF;
      // Low byte 0x9F pages in, 0x1F pages out.
      SetPagedIn(bit7);
      break;
    case multiface_128:
      value = 0xFF;
      if (!bit7) {
        SetPagedIn(false);
      } else if (m_visible) {
        SetPagedIn(true);
        // Bit 7 reads the screen-select bit of 7FFD on a 128K-family machine.
        if (const std::optional<uint8_t> last = m_owner->GetLastPagingWrite(0x7FFD)) {
          // The shift moves bit 3 to bit 7 and the OR sets the rest. A last write of 0x08 reads as
          // 0xFF; 0x10 becomes 0x17F, cut to 0x7F.
          value = static_cast<uint8_t>((*last << 4) | 0x7F);
        }
      }
      break;
    default: {
      value = 0xFF;
      // The sense of bit 7 is the reverse of the other models: 0x3F pages in and 0xBF pages out,
      // whatever the visibility.
      SetPagedIn(!bit7);
      // Only the +2A and +3 (the machines with 1FFD) read their ports back.
      if (m_owner->GetLastPagingWrite(0x1FFD)) {
        const uint8_t high = static_cast<uint8_t>(address >> 8);
        // The high byte of the address picks the port: a read of 0x7F3F returns the last 0x7FFD
        // write. Other high bytes leave 0xFF.
        const uint16_t port = high == 0x1F ? 0x1FFD : high == 0x3F ? 0x3FFD : high == 0x7F ? 0x7FFD : 0;
        if (port != 0) value = m_owner->GetLastPagingWrite(port).value_or(0xFF);
      }
      break;
    }
  }
  return true;
}

bool Multiface::Write(uint16_t address, uint8_t) {
  if (!Decodes(address)) return false;
  // Any decoded write re-arms the button, whatever the byte. On a paged-in 128, the port also sets
  // visibility: 0xBF shows it, 0x3F hides it.
  m_buttonLatched = false;
  if (m_model == multiface_128 && m_pagedIn) m_visible = (address & 0x80) != 0;
  return true;
}

void Multiface::PressButton() {
  if (m_buttonLatched) return;
  if (m_model == multiface_1 && !m_visible) return;
  m_buttonLatched = true;
  RaiseNMI(m_owner);
}

void Multiface::DumpState(std::vector<std::string>& lines) {
  lines.push_back(std::string("  Enabled: ") + (m_visible ? "true" : "false"));
}

void Multiface::RestoreRAM(const std::vector<uint8_t>& image) {
  // Before Initialise the RAM is empty, so an image is ignored then. Copying in place keeps the
  // map entry's pointers valid.
  if (image.size() != kRAMSize || m_ram.size() != kRAMSize) return;
  std::copy(image.begin(), image.end(), m_ram.begin());
}

std::vector<uint8_t> Multiface::MakeSnapshotBlock(uint8_t state, int32_t model,
                                                const std::vector<uint8_t>& ram) {
  // RAM of another size is left out, so a block has either 2 or 8194 bytes, the two sizes
  // LoadSnapshotBlock accepts.
  const bool withRAM = ram.size() == kRAMSize;
  std::vector<uint8_t> block(2 + (withRAM ? ram.size() : 0));
  block[0] = state;
  block[1] = static_cast<uint8_t>(model);
  if (withRAM) std::copy(ram.begin(), ram.end(), block.begin() + 2);
  return block;
}

bool Multiface::SaveSnapshotBlock(std::vector<uint8_t>& block) const {
  const uint8_t state = static_cast<uint8_t>((m_pagedIn ? kStatePagedIn : 0) |
                                             (m_visible ? kStateVisible : 0) |
                                             (m_buttonLatched ? kStateButtonLatched : 0));
  block = MakeSnapshotBlock(state, m_model, m_ram);
  return true;
}

bool Multiface::LoadSnapshotBlock(const std::vector<uint8_t>& block) {
  // Checked before any field changes, so a refused block leaves the state as it was.
  if (block.size() != 2 && block.size() != 2 + kRAMSize) return false;
  m_pagedIn = (block[0] & kStatePagedIn) != 0;
  m_visible = (block[0] & kStateVisible) != 0;
  m_buttonLatched = (block[0] & kStateButtonLatched) != 0;
  if (block.size() > 2) RestoreRAM(std::vector<uint8_t>(block.begin() + 2, block.end()));
  return true;
}

// ---- Spec-Mate ------------------------------------------------------------------------

SpecMate::SpecMate(Machine& machine) : Peripheral(&machine, PeripheralId::specmate) {
  m_supportedFeatures |= FeatureBit(PeripheralFeature::activation_button);
}

bool SpecMate::Initialise() {
  m_pagedIn = false;
  m_buttonLatched = false;
  if (!ROMCache::Get().GetROM(ROMType::specmate, GetSettings(), m_rom)) return false;
  m_memoryMap.clear();
  // Covers 0x0000-0x1FFF; this board adds no entry for the upper 8 KB.
  m_memoryMap.push_back(ROMEntry(0x0000, 0x2000, &m_rom.bytes, ROMType::specmate));
  m_initialised = true;
  return true;
}

// Sets the fields directly, so it takes effect during a recording's playback too, unlike
// SetPagedIn.
void SpecMate::Reset() {
  m_pagedIn = false;
  m_buttonLatched = false;
}

void SpecMate::SetPagedIn(bool on) {
  if (PlayingInputRecording(m_owner)) return;
  // Re-arms the button. It follows the playback test, so an ignored page-out keeps the latch.
  if (!on) m_buttonLatched = false;
  Peripheral::SetPagedIn(on);
}

void SpecMate::PressButton() {
  if (m_buttonLatched) return;
  m_buttonLatched = true;
  RaiseNMI(m_owner);
}

// ---- Makers for the peripheral table (peripheral_list.inc) -----------------------

// All but the Interface 2 need their ROM.
std::unique_ptr<Peripheral> MakeInterface2(Machine& machine, std::optional<int32_t>) {
  return std::make_unique<Interface2>(machine);
}

std::unique_ptr<Peripheral> MakeCurrahSpeech(Machine& machine, std::optional<int32_t>) {
  return std::make_unique<CurrahSpeech>(machine);
}

std::unique_ptr<Peripheral> MakeCurrahSource(Machine& machine, std::optional<int32_t>) {
  return std::make_unique<CurrahSource>(machine);
}

std::unique_ptr<Peripheral> MakeSpecMate(Machine& machine, std::optional<int32_t>) {
  return std::make_unique<SpecMate>(machine);
}

// The option is the model; without one, the model that suits the machine.
// One outside 0 to 2 builds nothing.
std::unique_ptr<Peripheral> MakeMultiface(Machine& machine, std::optional<int32_t> option) {
  const int32_t model = option.value_or(machine.GetMultifaceModel());
  // The range test covers the machine's own answer as well as the option.
  if (model < 0 || model > 2) return nullptr;
  return std::make_unique<Multiface>(machine, model);
}
