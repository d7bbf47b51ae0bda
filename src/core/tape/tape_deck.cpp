#include "core/tape/tape_deck.h"

#include <algorithm>

#include "core/foundations/velvy_log.h"
#include "core/machine/machine.h"
#include "core/tape/block_description.h"
#include "core/tape/cassette_tape.h"
#include "core/tape/flash_loader.h"

namespace {

constexpr int32_t kTapeLogMinimal = 1;
constexpr uint32_t kMaxMovesWithoutSignal = 1000;

std::atomic<uint32_t> g_tapeCounter{1};

// Kinds whose blocks play a signal (announced when they start).
bool PlaysSignal(CassetteBlockType type) {
  const int32_t t = static_cast<int32_t>(type);
  return (t >= 16 && t <= 21) || t == 24 || t == 25 || t == 40 || t == 128 || t == 129 ||
         (t >= 132 && t <= 134) || (t >= 136 && t <= 138);
}

}  // namespace

uint32_t NextTapeId() { return g_tapeCounter.fetch_add(1); }

TapeDeck::TapeDeck(MachineContext& context)
    : blocks(&m_loadNotes), m_context(context), m_loadNotes(context) {}

void TapeDeck::HostLoadNotes::AddLoadNote(const std::string& text) {
  m_owner.CollectLoadMessage(text);
}

TapeDeck::~TapeDeck() { Eject(); }

FlashLoader& TapeDeck::GetFlashLoader() {
  if (!m_flashLoader) m_flashLoader = std::make_unique<FlashLoader>(m_context.GetSettings());
  return *m_flashLoader;
}

bool TapeDeck::OnEARRead(Machine& machine, uint8_t& value) {
  if (!tapePresent) return false;
  quietRead.machine = nullptr;
  return GetFlashLoader().OnEARRead(machine, *this, value);
}

bool TapeDeck::ReadEar(Machine& machine, uint8_t& value) {
  if (!tapePresent) return false;
  if (!IsIdle()) value = static_cast<uint8_t>((value & 0xBF) | (level ? 0x40 : 0));
  if (quietRead.machine == &machine && machine.GetZ80().InstructionStartPC == quietRead.pc) return false;
  quietRead.machine = nullptr;
  FlashLoader& loader = GetFlashLoader();
  if (!loader.HasWork(machine, *this)) return false;
  uint8_t supplied = value;
  if (!loader.OnEARRead(machine, *this, supplied)) return false;
  value = supplied;
  return true;
}

Machine* TapeDeck::GetMachine() const { return m_context.GetMachine(); }

uint32_t TapeDeck::Clock() const {
  Machine* m = GetMachine();
  return m ? m->GetClockHz() : kDefaultTapeClockHz;
}

uint64_t TapeDeck::Now() const {
  Machine* m = GetMachine();
  return m ? m->GetTotalTStates() : 0;
}

Model TapeDeck::MachineModel() const {
  Machine* m = GetMachine();
  return m ? static_cast<Model>(m->GetModel()) : Model::none;
}

void TapeDeck::RemovePendingEdge() {
  if (Machine* m = GetMachine()) m->GetScheduler().Remove(m->GetStandardEventIds().tapeEdge);
}

bool TapeDeck::IsEdgePending() const {
  Machine* m = GetMachine();
  if (!m) return false;
  const int32_t id = m->GetStandardEventIds().tapeEdge;
  for (const ScheduledEvent& e : m->GetScheduler().GetScheduledEvents()) {
    if (e.id == id) return true;
  }
  return false;
}

void TapeDeck::Notify(ObserverEvent event, int32_t value) {
  m_context.NotifyObservers(static_cast<int32_t>(event), value);
}

void TapeDeck::Message(const std::string& text, MessageStyle style) {
  m_context.AddMessageForUser(text, style, 0);
}

void TapeDeck::LogTransport(const std::string& text) const {
  if (m_context.GetSettings().TapeLogLevel >= kTapeLogMinimal) VelvyLog::Get().Log(0, kTag + text);
}

TapeDeckStatus TapeDeck::GetStatus() const {
  if (phase == TapePhase::Recording) return TapeDeckStatus::recording;
  if (phase == TapePhase::Stopped || phase == TapePhase::AwaitingSelection) {
    return TapeDeckStatus::stopped;
  }
  return paused ? TapeDeckStatus::paused : TapeDeckStatus::playing;
}

void TapeDeck::Reset() {
  phase = TapePhase::Stopped;
  blocks.Clear();
  fileType = FileType::none;
  currentBlock = 0;
  tapeId = 0;
  modified = false;
  paused = false;
  tapePresent = false;
  flashLoadEnabled = false;
  lastAnnouncedBlock.reset();
  control.Reset();
  selectTexts.clear();
  lastStatus.reset();
  m_source.reset();
  level = false;
  edgeDue = false;
  lateness = 0;
  lastEdgeTime = 0;
  lastInterval = 0;
  lastProgress.reset();
  quietRead = {};
  dataSource.reset();
  RemovePendingEdge();
}

void TapeDeck::Eject() {
  if (!tapePresent) return;
  const uint32_t old = tapeId;
  Reset();
  Notify(ObserverEvent::TapeEjected, static_cast<int32_t>(old));
}

void TapeDeck::CreateBlankTape() {
  Eject();
  tapePresent = true;
  tapeId = NextTapeId();
  dataSource = std::make_shared<DataSource>();
  fileType = FileType::none;
  Notify(ObserverEvent::TapeInserted, static_cast<int32_t>(tapeId));
}

Status TapeDeck::InsertTape(std::shared_ptr<DataSource> source, int32_t autoLoad) {
  if (!source) return Status::bad_param;
  const std::string name = source->GetMember().empty()
                               ? source->GetPath().filename().string()
                               : source->GetMember();
  const FileType type = FileTypeFromPath(name.empty() ? source->GetDisplayPath() : name);

  // Read the bytes when the source does not hold them yet.
  if (source->GetData().empty() && !source->GetPath().empty()) {
    source->SetWantedExtensions(GetTapeFileExtensions());
    const Status loaded = source->Load(kMaxImageSize);
    if (loaded != Status::ok) return loaded;
  }

  // The whole image is parsed into a list of its own before anything else
  // changes: a damaged image must cost the user neither the running machine
  // nor the tape in the deck.
  TapeBlockList parsed(&m_loadNotes);
  const TapeImageParse result =
      ParseTapeImage(source, type, parsed, Clock(), TapeReadSettings(m_context.GetSettings()));
  if (result.status != Status::ok) return result.status;

  if (tapePresent) {
    const uint32_t old = tapeId;
    Reset();
    Notify(ObserverEvent::TapeEjected, static_cast<int32_t>(old));
  }
  Reset();
  const Status status =
      PlaceImage(std::move(source), type, std::move(parsed), result.preferredModel, autoLoad);
  if (status != Status::ok) {
    Reset();
    return status;
  }
  tapePresent = true;
  blocks.Report(kTag, 0,
                "The tape image contains " + std::to_string(blocks.Size()) + " blocks");
  return status;
}

Status TapeDeck::PlaceImage(std::shared_ptr<DataSource> source, FileType type,
                            TapeBlockList parsed, Model model, int32_t autoLoad) {
  Machine* machine = GetMachine();
  const bool automatic = autoLoad != 0 && m_context.GetSettings().TapeAutoLoad;
  // A machine with disks in its drives is kept for a tape of its own model
  // (the reset before the tape starts is enough): a new machine would come
  // without them, and with them any changes not yet written back.
  const bool sameModel =
      machine && (model == Model::none || static_cast<int32_t>(model) == machine->GetModel());
  const bool keepForDisks = automatic && sameModel && machine->HasDisks();
  bool replace = false;
  if (!machine || automatic) {
    if (model == Model::none) model = machine ? static_cast<Model>(machine->GetModel())
                                              : Model::spectrum_48k;
    replace = !keepForDisks;
  } else if (autoLoad != 0 && !sameModel) {
    replace = true;
  }
  if (replace) {
    if (machine) machine->SaveChangedDisks();
    machine = m_context.CreateMachineWithPeripherals(model);
    if (!machine) return Status::error_creating_machine;
  }

  // Sampled recordings were timed for the machine present while parsing; a
  // machine made for the tape may run at another clock.
  if (machine) {
    for (CassetteBlock& block : parsed.Blocks()) {
      if (block.type != CassetteBlockType::wav) continue;
      auto& wav = block.Payload<CassetteBlock::WAVBlock>();
      const uint32_t perSample = machine->GetClockHz() / wav.sampleRate;
      if (perSample != 0) wav.tStatesPerSample = perSample;
    }
  }

  fileType = type;
  dataSource = source;
  flashLoadEnabled = m_context.GetSettings().TapeFlashLoad;
  m_source.reset();
  blocks = std::move(parsed);
  blocks.SetLoadNotes(&m_loadNotes);
  blocks.currentBlock = 0;
  currentBlock = 0;
  tapeId = NextTapeId();
  Notify(ObserverEvent::TapeInserted, 0);

  if (automatic && machine) {
    const std::optional<std::string> command = machine->GetAutoLoadCommand();
    if (command) {
      const Status queued = m_context.QueueKeyboardAssist(*machine, *command, true);
      if (queued != Status::ok) {
        blocks.Report(kTag, 1, "Unable to queue keyboard command: \"" + *command +
                                   "\". Result: " + StatusToString(queued));
      } else {
        machine->ColdReset();
        Play();
        Pause();
        if (!m_context.GetSettings().TapeAutoStopStart) machine->ScheduleTapeStart(4.0f);
      }
    }
  }
  return Status::ok;
}

void TapeDeck::Play() {
  LogTransport("Tape is being played");
  if (!IsIdleTapePhase(phase)) return;
  lateness = 0;
  MoveToBlock(currentBlock);
}

void TapeDeck::Pause() {
  LogTransport("Tape is being paused");
  if (paused && !IsIdleTapePhase(phase)) return;
  paused = true;
  quietRead = {};
  NotifyStatus(false);
}

void TapeDeck::Resume() {
  LogTransport("Tape is being resumed");
  if (phase == TapePhase::AwaitingSelection) return;
  if (phase == TapePhase::Stopped || phase == TapePhase::Recording) {
    Play();
    return;
  }
  if (!paused) return;
  paused = false;
  // The edge scheduled before the pause may still be waiting: it then fires
  // as planned and carries playback on. Only when it already fired (and
  // stopped there) does the next pulse start now.
  if (!IsEdgePending()) {
    lastEdgeTime = Now();
    lateness = 0;
    OnEdgeEvent();
  }
  NotifyStatus(false);
}

void TapeDeck::Stop() {
  LogTransport("Tape is being stopped");
  if (phase == TapePhase::Stopped || phase == TapePhase::AwaitingSelection) return;
  RemovePendingEdge();
  phase = TapePhase::Stopped;
  paused = false;
  quietRead = {};
  NotifyStatus(false);
}

bool TapeDeck::MoveToBlock(uint64_t index) { return PlayFrom(index, false); }

bool TapeDeck::PlayFrom(uint64_t index, bool edge) {
  LogTransport("Tape is being moved to block #" + std::to_string(index));
  currentBlock = index;
  lastEdgeTime = Now();
  lateness = 0;
  edgeDue = edge;
  lastProgress.reset();

  uint32_t moves = 0;
  while (currentBlock < blocks.Size()) {
    std::optional<uint64_t> jumpTarget;
    bool stop = false;
    if (PrepareBlock(jumpTarget, stop)) {
      if (PlaysSignal(blocks[currentBlock].type)) LogNowPlaying();
      NotifyStatus(false);
      return true;
    }
    if (stop) break;
    currentBlock = jumpTarget ? *jumpTarget : currentBlock + 1;
    if (++moves >= kMaxMovesWithoutSignal) {
      VelvyLog::Get().Log(1, std::string(kTag) +
                                 "Tape stopped due to not seeing a stateful block move for " +
                                 std::to_string(kMaxMovesWithoutSignal) + " moves.");
      Message("Unable to find a stateful block. The tape will be stopped.", MessageStyle::error);
      break;
    }
  }
  const uint64_t last = blocks.Empty() ? 0 : blocks.Size() - 1;
  currentBlock = std::min(currentBlock, last);
  if (phase != TapePhase::AwaitingSelection) Stop();
  LogNowPlaying();
  NotifyStatus(false);
  return false;
}

bool TapeDeck::NextBlock() {
  LogTransport("Tape is being moved to the next block");
  return MoveToBlock(currentBlock + 1);
}

void TapeDeck::LogNowPlaying() {
  if (currentBlock >= blocks.Size()) return;
  if (lastAnnouncedBlock && *lastAnnouncedBlock == currentBlock) return;
  if (m_context.GetSettings().TapeLogLevel >= kTapeLogMinimal) {
    const std::string& text = TapeBlockDescription(blocks.Blocks()[currentBlock]);
    VelvyLog::Get().Log(0, std::string(kTag) + "Now playing tape block #" +
                               std::to_string(currentBlock) + ": " + text);
  }
  lastAnnouncedBlock = currentBlock;
  Notify(ObserverEvent::TapeBlockChanged, static_cast<int32_t>(currentBlock));
}

void TapeDeck::NotifyStatus(bool force) {
  const TapeDeckStatus status = GetStatus();
  if (!force && lastStatus && *lastStatus == status) return;
  lastStatus = status;
  Notify(ObserverEvent::TapeStateChanged, static_cast<int32_t>(tapeId));
}
