// Loading snapshots, disk images and microdrive cartridges, and the host's seams to the
// input recorder, the test harness and the program symbols.

#include <algorithm>

#include "core/database/config.h"
#include "core/devtools/symbol_collection.h"
#include "core/foundations/data_source.h"
#include "core/foundations/formatting.h"
#include "core/foundations/velvy_log.h"
#include "core/host/machine_host.h"
#include "core/machine/machine.h"
#include "core/machine/peripheral.h"
#include "core/models/spectrum/speccy_plus3.h"
#include "core/scripting/test_harness.h"
#include "core/storage/fdc.h"
#include "core/storage/disk_image.h"
#include "core/storage/interface1.h"
#include "core/storage/microdrive.h"

namespace {

// Only the +3 builds a floppy controller.
FDC* GetFloppyController(Machine* machine) {
  auto* plus3 = dynamic_cast<SpeccyPlus3*>(machine);
  return plus3 != nullptr ? plus3->GetFDC() : nullptr;
}

bool HasFloppyController(Machine* machine) { return GetFloppyController(machine) != nullptr; }

}  // namespace

// ---- Snapshots ----------------------------------------------------------------

Status MachineHost::LoadSnapshot(HostPart<SnapshotReader> decoded,
                                 const std::shared_ptr<DataSource>& source, FileClass fileClass) {
  if (!decoded) return Status::unsupported;
  m_snapshotReader = std::move(decoded);
  const Status status = ApplySnapshotReader(*m_snapshotReader);
  if (status != Status::ok) return status;

  LoadCompanionSymbols(source);
  if (fileClass == FileClass::snapshot && Config::Get().UseAuxSnapshotFiles &&
      source->GetKind() == DataSourceKind::File) {
    LoadAuxiliaryFile(GetAuxFilePath(source->GetPath()));
  }
  ApplyRequestedPauseState();
  NotifyObservers(ObserverEvent::MachineStateChanged, 0);
  return status;
}

// ---- Disks and cartridges -------------------------------------------------------

Status MachineHost::LoadDiskImage(const std::shared_ptr<DataSource>& source) {
  // The image is read whole before the machine changes: a damaged one
  // leaves the machine, and the disk in the drive, as they were.
  DiskImage image;
  if (const Status read = image.Load(source); read != Status::ok) return read;
  if (!m_machine || !HasFloppyController(m_machine.get())) {
    if (CreateMachine(Model::spectrum_plus3)) AttachRunPeripherals();
  } else if (Config::Get().FloppyAutoBoot) {
    m_machine->ColdReset();
  }
  FDC* fdc = GetFloppyController(m_machine.get());
  if (fdc == nullptr) return Status::hardware_not_present;
  const Status inserted = fdc->InsertLoadedDisk(0, std::move(image));
  if (inserted == Status::ok && Config::Get().FloppyAutoBoot) {
    // The start-up menu's first entry is the Loader, which boots the disk.
    const Status selected = m_machine->SelectStartupMenuItem(0);
    if (selected != Status::ok) {
      AddLoadMessage("Keyboard Assist failed to select system menu 0. Result: " +
                         StatusToString(selected),
                     MessageStyle::error);
    }
  }
  return inserted;
}

Status MachineHost::LoadMicrodriveCartridge(const std::shared_ptr<DataSource>& source) {
  if (!m_machine) return Status::no_machine;
  // A damaged image changes neither the machine nor the cartridges in.
  if (const Status read = Microdrive::ReadImage(source); read != Status::ok) return read;
  constexpr int32_t kInterface1 = static_cast<int32_t>(PeripheralId::zx_if1);
  const int32_t loadModel = Config::Get().MicrodriveCartridgeLoadModel;
  Model model = Model::none;  // the machine stays
  if (loadModel != static_cast<int32_t>(Model::none)) {
    model = static_cast<Model>(loadModel);
  } else if (!m_machine->IsPeripheralSupported(kInterface1)) {
    model = Model::spectrum_48k;
  }
  if (model != Model::none) {
    if (!CreateMachine(model)) return Status::error_creating_machine;
    AttachRunPeripherals();
  }
  // With the number of units the settings ask for (at least the one the
  // cartridge goes into).
  if (!m_machine->GetPeripheral(kInterface1)) {
    AttachPeripheral(kInterface1, std::max<int32_t>(1, m_settings.IF1Microdrives));
  }
  if (!m_machine->GetPeripheral(kInterface1)) return Status::unexpected;
  m_machine->ColdReset();
  auto* interface1 = dynamic_cast<Interface1*>(m_machine->GetPeripheral(kInterface1));
  if (interface1 == nullptr) return Status::unexpected;
  const Status inserted = interface1->InsertCartridge(1, source, false);
  if (inserted != Status::ok) return inserted;
  if (std::optional<std::string> run = m_machine->GetRunCommand()) {
    IgnoreStatus(m_machine->Spooler().QueueKeyboardAssist(*run, true),
                 "typing the run command is a convenience; the cartridge is in either way");
  }
  return Status::ok;
}

// ---- Seams ------------------------------------------------------------------------

void MachineHost::ClearProgramSymbols() {
  if (m_symbols) m_symbols->ClearSlot(SymbolCollection::kProgramSlot);
}

bool MachineHost::IsInputRecording() const { return !m_rzxGenerator->IsIdle(); }
void MachineHost::StopInputRecording() { (void)m_rzxGenerator->StopRecording(); }
int32_t MachineHost::TestHarnessLevel() const {
  return m_testHarness ? static_cast<int32_t>(m_testHarness->GetLevel()) : 0;
}
void MachineHost::EndTestHarness() { m_testHarness.reset(); }
TestHarness& MachineHost::EnsureTestHarness() {
  if (!m_testHarness) m_testHarness.reset(new TestHarness());
  return *m_testHarness;
}
void HostPartDeleter::operator()(TestHarness* harness) const { delete harness; }
