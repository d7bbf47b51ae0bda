// The host's media: the deck, the snapshot readers, disk images, microdrive
// cartridges and POK trainers.

#include <algorithm>
#include <system_error>

#include "core/database/config.h"
#include "core/devtools/symbol_collection.h"
#include "core/foundations/data_source.h"
#include "core/foundations/formatting.h"
#include "core/foundations/velvy_log.h"
#include "core/host/host_media.h"
#include "core/host/machine_host.h"
#include "core/machine/machine.h"
#include "core/machine/microdrive_chain.h"
#include "core/machine/peripheral.h"
#include "core/snapshot/poke_manager.h"
#include "core/snapshot/snapshot_auxiliary.h"
#include "core/snapshot/snapshot_factory.h"
#include "core/snapshot/snapshot_reader.h"
#include "core/storage/fdc.h"
#include "core/storage/disk_image.h"
#include "core/storage/microdrive.h"
#include "core/tape/tape_deck.h"

void HostPartDeleter::operator()(SnapshotReader* reader) const { delete reader; }
void HostPartDeleter::operator()(SGDPokeManager* manager) const { delete manager; }

HostMedia::HostMedia(MachineHost& host, HostMediaOwner& owner) : m_host(host), m_owner(owner) {}

HostMedia::~HostMedia() = default;

void HostMedia::Open() {
  m_tapeDeck = std::make_unique<TapeDeck>(m_host);
  m_tapeDeck->Reset();
  auto noSnapshot = std::make_shared<DataSource>();
  noSnapshot->SetName("<no snapshot loaded>");
  m_noSnapshotReader.reset(new SnapshotReader(m_host, FileType::none, std::move(noSnapshot)));
}

void HostMedia::Close() { m_tapeDeck.reset(); }

// ---- The tape -------------------------------------------------------------------

bool HostMedia::IsTapePlaying() const {
  return m_tapeDeck && m_tapeDeck->GetStatus() == TapeDeckStatus::playing;
}

Status HostMedia::LoadTape(const std::shared_ptr<DataSource>& source) {
  if (!m_tapeDeck) return Status::hardware_not_present;
  TapeDeck& deck = *m_tapeDeck;
  TapeImage image;
  const Status read = deck.ReadImage(source, image);
  if (read != Status::ok) return read;
  deck.Eject();

  Machine* machine = m_host.GetMachine();
  const bool automatic = m_host.GetSettings().TapeAutoLoad;
  Model model = image.preferredModel;
  // A machine with disks in its drives is kept for a tape of its own model
  // (the reset before the tape starts is enough): a new machine would come
  // without them, and with them any changes not yet written back.
  const bool sameModel =
      machine && (model == Model::none || static_cast<int32_t>(model) == machine->GetModel());
  const bool keepForDisks = automatic && sameModel && machine->HasDisks();
  bool replace = false;
  if (!machine || automatic) {
    if (model == Model::none) {
      model = machine ? static_cast<Model>(machine->GetModel()) : Model::spectrum_48k;
    }
    replace = !keepForDisks;
  } else if (!sameModel) {
    replace = true;
  }
  if (replace) {
    if (machine) machine->SaveChangedDisks();
    if (!m_host.CreateMachineWithPeripherals(model)) return Status::error_creating_machine;
  }
  deck.PlaceImage(std::move(image));
  if (automatic) deck.StartAutoLoad();
  return Status::ok;
}

// ---- Snapshots ----------------------------------------------------------------

void HostMedia::DropSnapshotReader() {
  if (!m_snapshotReader) return;
  // A player may have replaced the frame events with its own.
  if (Machine* machine = m_host.GetMachine()) machine->RebuildFrameEvents();
  m_snapshotReader.reset();
}

HostPart<SnapshotReader> HostMedia::DecodeSnapshotReader(
    const std::shared_ptr<DataSource>& source, Status& status) {
  status = Status::unsupported;
  const std::filesystem::path name = source->GetMember().empty()
                                         ? source->GetPath().filename()
                                         : std::filesystem::path(source->GetMember());
  FileType type = FileTypeFromPath(name);
  if (type == FileType::none) type = FileTypeFromPathAndSize(source->GetData().size(), name);

  HostPart<SnapshotReader> reader(SnapshotReaderFactory::Create(m_host, type, source).release());
  // Every snapshot type has a reader: only a name of no known type (and of
  // no size that tells it) finds none.
  if (!reader) return reader;
  status = reader->Decode();
  return reader;
}

Status HostMedia::ApplySnapshotReader(SnapshotReader& reader) {
  ClearPokes();
  const Machine* before = m_host.GetMachine();
  const Status status = reader.Apply();
  if (status != Status::ok) {
    // A half-filled machine starts again from its reset state. A file
    // refused before the reader built a machine leaves the user's running
    // machine exactly as it was.
    Machine* machine = m_host.GetMachine();
    if (machine && machine != before) machine->ColdReset();
  } else {
    m_owner.OnSnapshotApplied();
  }
  return status;
}

HostPart<SnapshotReader> HostMedia::CreateSnapshotReader(
    const std::shared_ptr<DataSource>& source, Status& status) {
  HostPart<SnapshotReader> reader = DecodeSnapshotReader(source, status);
  if (reader && status == Status::ok) status = ApplySnapshotReader(*reader);
  return reader;
}

bool HostMedia::IsPlayingRecording() const {
  return m_snapshotReader && m_snapshotReader->IsPlaying() &&
         m_snapshotReader->GetFileType() == FileType::rzx;
}

void HostMedia::LoadAuxiliaryFile(const std::filesystem::path& path) {
  std::error_code error;
  // Only a regular file counts; a folder or a link of that name does not.
  if (!std::filesystem::is_regular_file(std::filesystem::symlink_status(path, error))) return;
  Machine* machine = m_host.GetMachine();
  if (!machine) return;
  // The side file is a convenience: a broken one has logged its reason and
  // leaves the breakpoints as they were.
  IgnoreStatus(SnapshotAuxiliary::LoadFromFile(path, *machine),
               "the side file's own lines tell what went wrong; the snapshot is loaded either way");
}

void HostMedia::ApplyRequestedPauseState() {
  if (!m_snapshotReader) return;
  const std::optional<bool>& pause = m_snapshotReader->GetPauseAfterLoad();
  if (pause) (void)m_host.SetPaused(*pause);
}


Status HostMedia::LoadSnapshot(HostPart<SnapshotReader> decoded,
                                 const std::shared_ptr<DataSource>& source, FileClass fileClass) {
  if (!decoded) return Status::unsupported;
  m_snapshotReader = std::move(decoded);
  const Status status = ApplySnapshotReader(*m_snapshotReader);
  if (status != Status::ok) return status;

  m_host.Debugger().LoadCompanionSymbols(source);
  if (fileClass == FileClass::snapshot && m_host.GetSettings().UseAuxSnapshotFiles &&
      source->GetKind() == DataSourceKind::File) {
    LoadAuxiliaryFile(GetAuxFilePath(source->GetPath()));
  }
  ApplyRequestedPauseState();
  m_host.NotifyObservers(ObserverEvent::MachineStateChanged, 0);
  return status;
}

// ---- Disks and cartridges -------------------------------------------------------

Status HostMedia::LoadDiskImage(const std::shared_ptr<DataSource>& source) {
  // The image is read whole before the machine changes: a damaged one
  // leaves the machine, and the disk in the drive, as they were.
  DiskImage image;
  if (const Status read = image.Load(source); read != Status::ok) return read;
  const bool autoBoot = m_host.GetSettings().FloppyAutoBoot;
  if (!m_host.GetMachine() || m_host.GetMachine()->GetFloppyController() == nullptr) {
    (void)m_owner.CreateMachineForMedia(Model::spectrum_plus3);
  } else if (autoBoot) {
    m_host.GetMachine()->ColdReset();
  }
  FDC* fdc = m_host.GetMachine() ? m_host.GetMachine()->GetFloppyController() : nullptr;
  if (fdc == nullptr) return Status::hardware_not_present;
  const Status inserted = fdc->InsertLoadedDisk(0, std::move(image));
  if (inserted == Status::ok && autoBoot) {
    // The start-up menu's first entry is the Loader, which boots the disk.
    const Status selected = m_host.GetMachine()->SelectStartupMenuItem(0);
    if (selected != Status::ok) {
      m_host.AddLoadMessage("Keyboard Assist failed to select system menu 0. Result: " +
                         StatusToString(selected),
                     MessageStyle::error);
    }
  }
  return inserted;
}

Status HostMedia::LoadMicrodriveCartridge(const std::shared_ptr<DataSource>& source) {
  if (!m_host.GetMachine()) return Status::no_machine;
  // A damaged image changes neither the machine nor the cartridges in.
  if (const Status read = Microdrive::ReadImage(source); read != Status::ok) return read;
  constexpr int32_t kInterface1 = static_cast<int32_t>(PeripheralId::zx_if1);
  const int32_t loadModel = m_host.GetSettings().MicrodriveCartridgeLoadModel;
  Model model = Model::none;  // the machine stays
  if (loadModel != static_cast<int32_t>(Model::none)) {
    model = static_cast<Model>(loadModel);
  } else if (!m_host.GetMachine()->IsPeripheralSupported(kInterface1)) {
    model = Model::spectrum_48k;
  }
  if (model != Model::none) {
    if (!m_owner.CreateMachineForMedia(model)) return Status::error_creating_machine;
  }
  // With the number of units the settings ask for (at least the one the
  // cartridge goes into).
  if (!m_host.GetMachine()->GetPeripheral(kInterface1)) {
    (void)m_owner.AttachMediaPeripheral(kInterface1,
                                        std::max<int32_t>(1, m_host.GetSettings().IF1Microdrives));
  }
  if (!m_host.GetMachine()->GetPeripheral(kInterface1)) return Status::unexpected;
  m_host.GetMachine()->ColdReset();
  MicrodriveChain* interface1 = m_host.GetMachine()->GetMicrodrives();
  if (interface1 == nullptr) return Status::unexpected;
  const Status inserted = interface1->InsertCartridge(1, source, false);
  if (inserted != Status::ok) return inserted;
  if (std::optional<std::string> run = m_host.GetMachine()->GetRunCommand()) {
    IgnoreStatus(m_host.GetMachine()->Spooler().QueueKeyboardAssist(*run, true),
                 "typing the run command is a convenience; the cartridge is in either way");
  }
  return Status::ok;
}

// ---- Trainers ------------------------------------------------------------------------

SGDPokeManager& HostMedia::GetPokeManager() {
  if (!m_pokeManager) m_pokeManager.reset(new SGDPokeManager(m_host));
  return *m_pokeManager;
}

void HostMedia::ClearPokes() {
  if (m_pokeManager) m_pokeManager->ClearTrainers();
}

void HostMedia::ResetPokes() {
  if (m_pokeManager) m_pokeManager->Reset();
}

Status HostMedia::LoadPokFile(const std::shared_ptr<DataSource>& source) {
  SGDPokeManager& manager = GetPokeManager();
  const Status status = manager.LoadPOKFile(source);
  const std::string messages = manager.GetMessages();
  m_host.AddLoadMessage(messages);
  const std::vector<Trainer>& trainers = manager.GetTrainers();
  for (std::size_t n = 0; n < trainers.size(); ++n) {
    m_host.AddLoadMessage("  Trainer #" + std::to_string(n + 1) + ": " + trainers[n].name + " (" +
                   std::to_string(trainers[n].pokes.size()) + " bytes)");
  }
  return status;
}
