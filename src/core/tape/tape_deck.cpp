/*
 * Takes a tape image into the deck and moves playback from block to block, telling observers what
 * changed. ReadImage parses into a separate list and PlaceImage swaps that list in. Play,
 * NextBlock and MoveToBlock all meet in PlayFrom, which steps over control blocks until
 * PrepareBlock starts a signal or the tape stops. The status comes from m_phase and m_paused
 * together. The pending edge lives in the machine's scheduler, so it has to be removed there when
 * playback stops or the tape changes.
 */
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

// Starts at 1 because an id of 0 stands for no tape.
std::atomic<uint32_t> g_tapeCounter{1};

// Kinds whose blocks play a signal (announced when they start).
bool PlaysSignal(CassetteBlockType type) {
  // The tests use the numeric values of CassetteBlockType, so renumbering that enum or adding a
  // kind means revisiting both this set and the one in CarriesSignal. Kinds 40 and 134 are only in
  // this one: they are announced but not counted as unplayed.
  const int32_t t = static_cast<int32_t>(type);
  return (t >= 16 && t <= 21) || t == 24 || t == 25 || t == 40 || t == 128 || t == 129 ||
         (t >= 132 && t <= 134) || (t >= 136 && t <= 138);
}

// Kinds whose blocks carry a signal of their own, data or tones: what a
// loader waits for. Pauses and control blocks carry none.
bool CarriesSignal(CassetteBlockType type) {
  const int32_t t = static_cast<int32_t>(type);
  return (t >= 16 && t <= 21) || t == 24 || t == 25 || t == 128 || t == 129 || t == 132 ||
         t == 133 || (t >= 136 && t <= 138);
}

// The phases that close a block: its signal has played.
bool IsClosingPause(TapePhase phase) {
  return phase == TapePhase::PauseEdge || phase == TapePhase::Pause ||
         phase == TapePhase::PZXPause;
}

}  // namespace

uint32_t NextTapeId() { return g_tapeCounter.fetch_add(1); }

// Members are built in declaration order, so m_blocks receives the address of m_loadNotes before
// that object exists. That works because the list's constructor only stores the pointer.
TapeDeck::TapeDeck(MachineContext& context)
    : m_blocks(&m_loadNotes), m_context(context), m_loadNotes(context) {}

void TapeDeck::HostLoadNotes::AddLoadNote(const std::string& text) {
  m_owner.CollectLoadMessage(text);
}

// Ejecting notifies observers through the context, one reason the context has to outlive the deck.
TapeDeck::~TapeDeck() { Eject(); }

FlashLoader& TapeDeck::GetFlashLoader() {
  // Built on first use and kept across changes of tape, since Reset does not touch it.
  if (!m_flashLoader) m_flashLoader = std::make_unique<FlashLoader>(m_context.GetSettings());
  return *m_flashLoader;
}

bool TapeDeck::OnEARRead(Machine& machine, uint8_t& value) {
  if (!m_tapePresent) return false;
  ClearQuietRead();
  return GetFlashLoader().OnEARRead(machine, *this, value);
}

bool TapeDeck::ReadEar(Machine& machine, uint8_t& value) {
  if (!m_tapePresent) return false;
  // Only bit 6 carries the tape level: 0xFF with a low level becomes 0xBF. An idle deck leaves the
  // bit as the machine supplied it.
  if (!IsIdle()) value = static_cast<uint8_t>((value & 0xBF) | (m_level ? 0x40 : 0));
  // A quiet read returns false, yet value already holds the current level, so the caller still
  // sees the signal.
  if (HoldsReadQuiet(&machine, machine.GetZ80().InstructionStartPC)) return false;
  ClearQuietRead();
  FlashLoader& loader = GetFlashLoader();
  if (!loader.HasWork(machine, *this)) return false;
  // The loader works on a copy, so whatever it writes reaches the caller only when it reports that
  // it answered the read.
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
  if (m_phase == TapePhase::Recording) return TapeDeckStatus::recording;
  // The idle phases are tested before m_paused because Pause can set that flag on a stopped deck,
  // which still has to count as stopped.
  if (m_phase == TapePhase::Stopped || m_phase == TapePhase::AwaitingSelection) {
    return TapeDeckStatus::stopped;
  }
  return m_paused ? TapeDeckStatus::paused : TapeDeckStatus::playing;
}

void TapeDeck::Reset() {
  m_phase = TapePhase::Stopped;
  m_blocks.Clear();
  m_fileType = FileType::none;
  m_currentBlock = 0;
  m_tapeId = 0;
  m_modified = false;
  m_paused = false;
  m_tapePresent = false;
  m_pastLastBlock = false;
  m_flashLoadEnabled = false;
  m_lastAnnouncedBlock.reset();
  m_control.Reset();
  m_selectTexts.clear();
  m_lastStatus.reset();
  m_source.reset();
  m_level = false;
  m_edgeDue = false;
  m_lateness = 0;
  m_lastEdgeTime = 0;
  m_lastInterval = 0;
  m_lastProgress.reset();
  ClearQuietRead();
  m_dataSource.reset();
  // An edge left in the scheduler would otherwise fire into the next tape.
  RemovePendingEdge();
}

void TapeDeck::Eject() {
  if (!m_tapePresent) return;
  // Reset sets the id to 0, so it is saved first for the notification.
  const uint32_t old = m_tapeId;
  Reset();
  Notify(ObserverEvent::TapeEjected, static_cast<int32_t>(old));
}

void TapeDeck::CreateBlankTape() {
  Eject();
  m_tapePresent = true;
  m_tapeId = NextTapeId();
  m_dataSource = std::make_shared<DataSource>();
  m_fileType = FileType::none;
  Notify(ObserverEvent::TapeInserted, static_cast<int32_t>(m_tapeId));
}

Status TapeDeck::ReadImage(std::shared_ptr<DataSource> source, TapeImage& image) {
  if (!source) return Status::bad_param;
  // A file inside an archive takes its type from the member name, others from the file name, and a
  // source with neither from its display path.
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
  // changes.
  TapeBlockList parsed(&m_loadNotes);
  const TapeImageParse result =
      ParseTapeImage(source, type, parsed, Clock(), TapeReadSettings(m_context.GetSettings()));
  if (result.status != Status::ok) return result.status;
  // The image is filled in only after a successful parse, so a failed read leaves the caller's
  // image as it was.
  image.source = std::move(source);
  image.type = type;
  image.blocks = std::move(parsed);
  image.preferredModel = result.preferredModel;
  return Status::ok;
}

Status TapeDeck::InsertTape(std::shared_ptr<DataSource> source) {
  TapeImage image;
  const Status read = ReadImage(std::move(source), image);
  if (read != Status::ok) return read;
  PlaceImage(std::move(image));
  return Status::ok;
}

void TapeDeck::PlaceImage(TapeImage image) {
  if (m_tapePresent) {
    const uint32_t old = m_tapeId;
    Reset();
    Notify(ObserverEvent::TapeEjected, static_cast<int32_t>(old));
  }
  // Also needed with an empty deck, where a Pause, for example, may have left m_paused set.
  Reset();

  // Sampled recordings were timed for the machine present while parsing; a
  // machine made for the tape since may run at another clock.
  if (Machine* machine = GetMachine()) {
    for (CassetteBlock& block : image.blocks.Blocks()) {
      if (block.type != CassetteBlockType::wav) continue;
      auto& wav = block.Payload<CassetteBlock::WAVBlock>();
      // Whole T-states per sample: a 3,500,000 Hz clock and 44,100 samples a second give 79. A
      // result of 0, when the rate exceeds the clock, keeps the value set while parsing.
      const uint32_t perSample = machine->GetClockHz() / wav.sampleRate;
      if (perSample != 0) wav.tStatesPerSample = perSample;
    }
  }

  m_fileType = image.type;
  m_dataSource = std::move(image.source);
  m_flashLoadEnabled = m_context.GetSettings().TapeFlashLoad;
  m_source.reset();
  m_blocks = std::move(image.blocks);
  // The move brings along the notes pointer of the list it came from, so this deck's own notes are
  // attached again.
  m_blocks.SetLoadNotes(&m_loadNotes);
  m_blocks.currentBlock = 0;
  m_currentBlock = 0;
  m_tapeId = NextTapeId();
  Notify(ObserverEvent::TapeInserted, 0);
  m_tapePresent = true;
  m_blocks.Report(kTag, 0,
                  "The tape image contains " + std::to_string(m_blocks.Size()) + " blocks");
}

void TapeDeck::StartAutoLoad() {
  Machine* machine = GetMachine();
  if (!machine || !m_tapePresent || !m_context.GetSettings().TapeAutoLoad) return;
  const std::optional<std::string> command = machine->GetAutoLoadCommand();
  if (!command) return;
  // Queued before the cold reset, so a machine that refuses the command is neither reset nor left
  // with a tape in play.
  const Status queued = machine->Spooler().QueueKeyboardAssist(*command, true);
  if (queued != Status::ok) {
    m_blocks.Report(kTag, 1, "Unable to queue keyboard command: \"" + *command +
                                 "\". Result: " + StatusToString(queued));
    return;
  }
  machine->ColdReset();
  // Play gets the first signal block ready and Pause then holds it there, so a later Resume goes
  // on from that point instead of starting the tape again.
  Play();
  Pause();
  if (!m_context.GetSettings().TapeAutoStopStart) machine->ScheduleTapeStart(4.0f);
}

const CassetteBlock* TapeDeck::GetDescribedBlock(uint64_t index) {
  if (!m_tapePresent || index >= m_blocks.Size()) return nullptr;
  CassetteBlock& block = m_blocks.Blocks()[index];
  (void)TapeBlockDescription(block);
  // Points into the list's vector, so it may dangle once blocks are added or the tape changes.
  return &block;
}

void TapeDeck::Play() {
  LogTransport("Tape is being played");
  // A block already in play is left alone; from an idle phase the current block starts again from
  // its beginning.
  if (!IsIdleTapePhase(m_phase)) return;
  m_lateness = 0;
  MoveToBlock(m_currentBlock);
}

void TapeDeck::Pause() {
  LogTransport("Tape is being paused");
  if (m_paused && !IsIdleTapePhase(m_phase)) return;
  // The scheduled edge stays in the queue; Resume checks for it to decide how to go on.
  m_paused = true;
  ClearQuietRead();
  NotifyStatus(false);
}

void TapeDeck::Resume() {
  LogTransport("Tape is being resumed");
  // A waiting select block is left by moving to a block, not by resuming.
  if (m_phase == TapePhase::AwaitingSelection) return;
  if (m_phase == TapePhase::Stopped || m_phase == TapePhase::Recording) {
    Play();
    return;
  }
  if (!m_paused) return;
  m_paused = false;
  // The edge scheduled before the pause may still be waiting: it then fires
  // as planned and carries playback on. Only when it already fired (and
  // stopped there) does the next pulse start now.
  if (!IsEdgePending()) {
    // Timing starts afresh from now, so the time spent paused does not count as lateness.
    m_lastEdgeTime = Now();
    m_lateness = 0;
    OnEdgeEvent();
  }
  NotifyStatus(false);
}

void TapeDeck::Stop() {
  LogTransport("Tape is being stopped");
  if (m_phase == TapePhase::Stopped || m_phase == TapePhase::AwaitingSelection) return;
  RemovePendingEdge();
  // The current block and its pulse source are kept: the next Play starts from that block, and
  // CountUnplayedBlocks still looks at the source.
  m_phase = TapePhase::Stopped;
  m_paused = false;
  ClearQuietRead();
  NotifyStatus(false);
}

bool TapeDeck::MoveToBlock(uint64_t index) { return PlayFrom(index, false); }

bool TapeDeck::PlayFrom(uint64_t index, bool edge) {
  LogTransport("Tape is being moved to block #" + std::to_string(index));
  m_currentBlock = index;
  m_lastEdgeTime = Now();
  m_lateness = 0;
  // Tells the first pulse whether the signal before it closes with an edge; a move by the user
  // passes false.
  m_edgeDue = edge;
  m_lastProgress.reset();
  m_pastLastBlock = false;

  uint32_t moves = 0;
  while (m_currentBlock < m_blocks.Size()) {
    std::optional<uint64_t> jumpTarget;
    bool stop = false;
    if (PrepareBlock(jumpTarget, stop)) {
      if (PlaysSignal(m_blocks[m_currentBlock].type)) LogNowPlaying();
      NotifyStatus(false);
      return true;
    }
    if (stop) break;
    // Without a jump target, a block that plays nothing simply gives way to the next one.
    m_currentBlock = jumpTarget ? *jumpTarget : m_currentBlock + 1;
    // Jumps can form a ring without any signal, the shortest being a jump with offset 0 that lands
    // on itself. No emulated time passes in this loop, so without the limit of 1000 moves it would
    // never end.
    if (++moves >= kMaxMovesWithoutSignal) {
      VelvyLog::Get().Log(1, std::string(kTag) +
                                 "Tape stopped due to not seeing a stateful block move for " +
                                 std::to_string(kMaxMovesWithoutSignal) + " moves.");
      Message("Unable to find a stateful block. The tape will be stopped.", MessageStyle::error);
      break;
    }
  }
  // Has to be noted before the index is clamped. On 3 blocks, moving on from block 2 gives 3,
  // which sets the flag, and m_currentBlock then returns to 2.
  m_pastLastBlock = m_currentBlock >= m_blocks.Size();
  const uint64_t last = m_blocks.Empty() ? 0 : m_blocks.Size() - 1;
  m_currentBlock = std::min(m_currentBlock, last);
  if (m_phase != TapePhase::AwaitingSelection) Stop();
  LogNowPlaying();
  NotifyStatus(false);
  return false;
}

uint64_t TapeDeck::CountUnplayedBlocks() const {
  if (!m_tapePresent || m_pastLastBlock) return 0;
  const std::vector<CassetteBlock>& blocks = m_blocks.Blocks();
  uint64_t count = 0;
  if (m_currentBlock < blocks.size() && CarriesSignal(blocks[m_currentBlock].type) &&
      !IsClosingPause(m_phase)) {
    // A block a loader took whole before its signal ended has played too.
    const bool takenWhole = IsIdleTapePhase(m_phase) && m_source && m_source->IsOutOfBytes();
    if (!takenWhole) ++count;
  }
  // With data at 1, a pause at 2 and data at 3 and 4, a deck in the closing pause of block 1
  // counts 2.
  for (uint64_t i = m_currentBlock + 1; i < blocks.size(); ++i) {
    if (CarriesSignal(blocks[i].type)) ++count;
  }
  return count;
}

bool TapeDeck::NextBlock() {
  LogTransport("Tape is being moved to the next block");
  // From the last block this runs off the end, which stops the deck and marks the tape as played
  // through.
  return MoveToBlock(m_currentBlock + 1);
}

void TapeDeck::LogNowPlaying() {
  if (m_currentBlock >= m_blocks.Size()) return;
  // A block is announced once in a row, so a loop over a single signal block does not repeat its
  // line and event.
  if (m_lastAnnouncedBlock && *m_lastAnnouncedBlock == m_currentBlock) return;
  if (m_context.GetSettings().TapeLogLevel >= kTapeLogMinimal) {
    const std::string& text = TapeBlockDescription(m_blocks.Blocks()[m_currentBlock]);
    VelvyLog::Get().Log(0, std::string(kTag) + "Now playing tape block #" +
                               std::to_string(m_currentBlock) + ": " + text);
  }
  m_lastAnnouncedBlock = m_currentBlock;
  // Sent whatever the log level, since observers depend on it and not on the log line.
  Notify(ObserverEvent::TapeBlockChanged, static_cast<int32_t>(m_currentBlock));
}

void TapeDeck::NotifyStatus(bool force) {
  const TapeDeckStatus status = GetStatus();
  // Callers may call this freely: an unchanged status is dropped unless forced. Reset forgets the
  // last status, so the first call for a new tape always goes out.
  if (!force && m_lastStatus && *m_lastStatus == status) return;
  m_lastStatus = status;
  // The value sent is the tape id, not the status; an observer has to ask GetStatus for that.
  Notify(ObserverEvent::TapeStateChanged, static_cast<int32_t>(m_tapeId));
}
