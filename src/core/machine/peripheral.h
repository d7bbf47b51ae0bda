#pragma once

// The base of every add-on that can be attached to an emulated machine:
// joystick and mouse interfaces, sound and speech units, ROM and RAM paging
// boards, colour boards, the ZX Printer and the Interface 1. A machine owns at
// most one peripheral per PeripheralId.

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/foundations/enums.h"
#include "core/machine/memory_map_entry.h"
#include "core/machine/rom_cache.h"

class Machine;
class MicrodriveChain;
struct MachineSettings;

// The identifiers of the built-in peripherals; also the slot numbers in the
// machine and the bits of peripheral sets. Ids are stored in settings and
// scripts, so they are never renumbered, and 31 is never one
// (kPeripheralNone). The table of all registered
// peripherals, their names and their count is the peripheral registry
// (core/peripherals/peripheral_registry.h); a peripheral added there may
// name its id in its own header instead of here.
enum class PeripheralId : int32_t {
  kempston_joystick = 0,
  kempston_mouse = 1,
  fuller_box = 2,
  fuller_orator = 3,
  zx_if1 = 4,
  zx_if2 = 5,
  zx_printer = 6,
  currah_uspeech = 7,
  currah_usource = 8,
  qsboard = 9,
  eme_soundbox = 10,
  eti_colorvideo = 11,
  didaktic_melodik = 12,
  multiface = 13,
  cheetah_specdrum = 14,
  boldfield_joystick = 15,
  dk_speech_synth = 16,
  dk_3channel_sound = 17,
  chroma_80 = 18,
  chroma_81 = 19,
  big_mouth = 20,
  zx_128_ay = 21,
  kempston_55_joystick = 22,
  lex_van_ay = 23,
  zon_x81 = 24,
  specmate = 25,
  cheetah_sweet_talker = 26,
  datel_vox_box = 27,
  mikrogen_analogue_joystick = 28,
  mikrogen_digital_joystick = 29,
  zebra_joystick = 30,
};

// The id as the number the machine's peripheral calls and the snapshot
// images take.
inline constexpr int32_t PeripheralNumber(PeripheralId id) { return static_cast<int32_t>(id); }

// A set of peripherals (PeripheralSet: the machine's attached set, the
// per-model sets and snapshot customisations in the settings) has bit n for
// id n, so every id stays below kPeripheralIdLimit.
inline constexpr int32_t kPeripheralIdLimit = std::numeric_limits<PeripheralSet>::digits;

// The "none" of velv.peripheral and of the console's --peripheral option: no
// peripheral at all. Scripts hold the number, so it stays 31 and no
// peripheral takes that id; the ids after 30 start at 32.
inline constexpr int32_t kPeripheralNone = 31;

// The bit of the id in a peripheral set; none for an id outside the sets.
inline constexpr PeripheralSet PeripheralBit(int32_t id) {
  return id >= 0 && id < kPeripheralIdLimit ? PeripheralSet{1} << id : PeripheralSet{0};
}
inline constexpr PeripheralSet PeripheralBit(PeripheralId id) { return PeripheralBit(PeripheralNumber(id)); }

// Functions a device may have beyond its ports.
enum class PeripheralFeature : int32_t {
  activation_button = 0,
  character_generator = 1,
  colour_board = 2,
};

// "Activation Button" and so on; any other value gives "<Unknown feature n>".
std::string PeripheralFeatureName(PeripheralFeature feature);

// What a peripheral needs of the machine it belongs to. The machine
// implements it.
class PeripheralOwner {
 public:
  // Rebuilds the machine's page tables from its own and the paged-in
  // peripherals' memory maps.
  virtual void ApplyMemoryMaps() = 0;
  // The machine itself, for devices that need more of it.
  virtual Machine* GetMachine() = 0;
  // The last value written to one of the machine's paging ports (0x7FFD,
  // 0x1FFD or 0x3FFD, by the full port address); none when the machine has
  // no such port. The Multiface 128 and 3 read these back.
  virtual std::optional<uint8_t> GetLastPagingWrite(uint16_t port) const {
    (void)port;
    return std::nullopt;
  }

 protected:
  ~PeripheralOwner() = default;
};

class Peripheral {
 public:
  Peripheral(PeripheralOwner* owner, PeripheralId id);
  virtual ~Peripheral();
  Peripheral(const Peripheral&) = delete;
  Peripheral& operator=(const Peripheral&) = delete;

  // Display name: the one SetDisplayName gave. Base: that name, or
  // "<Unknown hardware #n>" before one was given.
  virtual std::string GetName() const;
  // The factory gives every device it builds the name its table holds for
  // the id (a name with static storage).
  void SetDisplayName(std::string_view name) { m_displayName = name; }
  // Whether the device pages ROM or RAM into the address space.
  virtual bool PagesMemory() const = 0;
  // Called once after construction; false makes the device unusable. Base:
  // marks it initialised.
  virtual bool Initialise();
  // Machine reset. Base: nothing.
  virtual void Reset() {}
  // A port read (or a memory read, for memory-mapped devices): true when the
  // device answered; it may leave `value` as it is. Base: false.
  virtual bool Read(uint16_t address, uint8_t& value);
  // A port or memory write: true when the device took it. Base: false.
  virtual bool Write(uint16_t address, uint8_t value);
  // Pages the device's memory map in or out; the machine's page tables are
  // rebuilt only when the state changes.
  virtual void SetPagedIn(bool on);
  // The device's own lines for the machine's state dump. Base: none.
  virtual void DumpState(std::vector<std::string>& lines);
  // Whether attaching or detaching needs a hard reset of the machine.
  virtual bool RequiresHardReset() const { return false; }
  // Called just before a detached device is destroyed. Base: nothing.
  virtual void OnDetach() {}
  // The device's own state in a snapshot, in a layout of its own: false
  // (and `block` untouched) for a device with nothing to keep. Base: false.
  virtual bool SaveSnapshotBlock(std::vector<uint8_t>& block) const;
  // Restores what SaveSnapshotBlock wrote; false for a block the device
  // cannot take, leaving its state as it was. Base: false.
  virtual bool LoadSnapshotBlock(const std::vector<uint8_t>& block);
  // The device's button (the Activation Button feature). Base: nothing.
  virtual void PressButton() {}
  // After SetFeatureState changed a state. Base: nothing.
  virtual void OnFeatureStateChanged(PeripheralFeature feature, bool on);
  // The microdrive units the device drives. Base: null (none).
  virtual MicrodriveChain* GetMicrodrives() { return nullptr; }

  // The supported features, lowest bit first.
  std::vector<PeripheralFeature> GetSupportedFeatures() const;
  // Whether the feature has a state that may be switched.
  bool HasCapability(PeripheralFeature feature) const;
  // Switches a switchable feature and reports it through
  // OnFeatureStateChanged; other features are left alone.
  void SetFeatureState(PeripheralFeature feature, bool on);
  bool GetFeatureState(PeripheralFeature feature) const;
  // Overwrites the bytes of a loaded ROM with the start of `image` (at most
  // the ROM's length; the ROM keeps its length) and marks it custom. A ROM
  // that is not loaded is left alone.
  void LoadCustomROM(const std::vector<uint8_t>& image);
  // The peripheral's section of the machine's state dump.
  void DumpInfo(std::vector<std::string>& lines);

  PeripheralId GetId() const { return m_id; }
  PeripheralOwner* GetOwner() const { return m_owner; }
  // The settings of the owner's machine (Machine::GetSettings); the
  // program's defaults for an owner without a machine.
  const MachineSettings& GetSettings() const;
  bool IsPagedIn() const { return m_pagedIn; }
  bool IsInitialised() const { return m_initialised; }
  const std::vector<MemoryMapEntry>& GetMemoryMap() const { return m_memoryMap; }
  const ROMImage& GetROM() const { return m_rom; }
  uint32_t GetSupportedFeatureBits() const { return m_supportedFeatures; }
  uint32_t GetSwitchableFeatureBits() const { return m_switchableFeatures; }
  uint32_t GetFeatureStateBits() const { return m_featureState; }

 protected:
  static uint32_t FeatureBit(PeripheralFeature feature);

  PeripheralOwner* m_owner;             // not owned: the machine owns us
  PeripheralId m_id;
  std::string_view m_displayName;
  uint32_t m_supportedFeatures = 0;     // bit n: has feature n
  uint32_t m_featureState = 0;          // bit n: feature n is on
  uint32_t m_switchableFeatures = 0;    // bit n: feature n may be switched
  std::vector<MemoryMapEntry> m_memoryMap;
  ROMImage m_rom;
  bool m_pagedIn = false;
  bool m_initialised = false;
};
