#pragma once

// A deck on a small machine whose frames are advanced by hand: the real frame
// event scheduler and the machine's own "Tape Edge" handler, with every edge
// recorded, a host stand-in that records what the deck tells it, and helpers
// to read tape2pulses' listing.

#include <algorithm>
#include <fstream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "../machine/machine_fixture.h"
#include "core/foundations/status.h"
#include "core/machine/keyboard_state.h"
#include "core/tape/tape_deck.h"

namespace decktest {

class EventTestMachine : public machinetest::TestMachine {
 public:
  explicit EventTestMachine(MachineContext& context) : TestMachine(context) {
    RegisterStandardEvents();
    m_scheduler.Schedule(m_standardEvents.frameStart, 0, true);
    m_scheduler.Schedule(m_standardEvents.frameEnd, GetFrameLength(), true);
  }
  void SetModel(int32_t model) { m_model = model; }
  void SetClockHz(uint32_t hz) { m_timing[0] = hz; }
  std::optional<std::string> GetAutoLoadCommand() const override { return autoLoadCommand; }
  // The machine's keyboard assist as the deck's spooler reaches it: each
  // text it is asked to type (with "\n" for ENTER), answered with
  // assistStatus.
  int32_t GetKeyboardAssistMode() const override { return 1; }
  Status TextToKeystrokes(const std::string& text, KeyboardAssistRequest& request) override {
    typed.push_back(text + (request.sendEnter ? "\n" : ""));
    return assistStatus;
  }
  std::optional<std::string> autoLoadCommand;
  std::vector<std::string> typed;
  Status assistStatus = Status::ok;
};

// The host as the deck sees it.
class FakeDeckHost : public NullMachineContext {
 public:
  Machine* GetMachine() override { return machine; }
  MachineTapeDeck* GetTapeDeck() override { return deckLink; }
  Machine* CreateMachineWithPeripherals(Model model) override {
    created.push_back(model);
    if (refuseCreation) return nullptr;
    auto m = std::make_unique<EventTestMachine>(*this);
    m->SetModel(static_cast<int32_t>(model));
    m->autoLoadCommand = newMachineCommand;
    if (newMachineClockHz) m->SetClockHz(*newMachineClockHz);
    owned.push_back(std::move(m));
    machine = owned.back().get();
    return machine;
  }
  void NotifyObservers(int32_t event, int32_t value) override {
    events.emplace_back(event, value);
  }
  void AddMessageForUser(const std::string& text, MessageStyle style, uint32_t) override {
    messages.emplace_back(text, style);
  }
  bool HasOwner() const override { return owner; }
  void CollectLoadMessage(const std::string& text) override { notes.push_back(text); }

  // Events of one kind, in order.
  std::vector<int32_t> Values(ObserverEvent event) const {
    std::vector<int32_t> out;
    for (const auto& [code, value] : events)
      if (code == static_cast<int>(event)) out.push_back(value);
    return out;
  }

  Machine* machine = nullptr;
  // What the machine's tape events drive; a test may put a proxy here.
  MachineTapeDeck* deckLink = nullptr;
  std::vector<std::unique_ptr<EventTestMachine>> owned;
  std::vector<Model> created;
  bool refuseCreation = false;
  std::optional<std::string> newMachineCommand;
  std::optional<uint32_t> newMachineClockHz;
  std::vector<std::pair<int, int32_t>> events;
  std::vector<std::pair<std::string, MessageStyle>> messages;
  std::vector<std::string> notes;
  bool owner = true;
};

// A host whose deck types through the machine's own keyboard assist, and
// which creates no machine: it hands back the one the test gave it.
class TypingDeckHost : public FakeDeckHost {
 public:
  Machine* CreateMachineWithPeripherals(Model) override { return machine; }
};

// Hands the machine the deck through a proxy that records each edge: the
// absolute T-state it fired at and the level it left.
class RecordingDeckLink : public MachineTapeDeck {
 public:
  explicit RecordingDeckLink(TapeDeck& deck) : m_deck(deck) {}

  bool OnEdge(uint64_t now) override {
    const bool playing = m_deck.HasBlockInPlay();
    const bool paused = m_deck.IsPaused();
    const bool taken = m_deck.OnEdge(now);
    if (playing) edgeTimes.push_back(now);
    if (playing && !paused) levels.push_back(m_deck.GetEarLevel());
    return taken;
  }
  void OnStartTape() override { m_deck.OnStartTape(); }
  bool GetEarLevel() const override { return m_deck.GetEarLevel(); }
  bool IsIdle() const override { return m_deck.IsIdle(); }
  bool HasTape() const override { return m_deck.HasTape(); }
  bool OnEARRead(Machine& machine, uint8_t& value) override {
    return m_deck.OnEARRead(machine, value);
  }
  bool IsRecording() const override { return m_deck.IsRecording(); }
  bool RecordSpectrumSave(Machine& machine, uint16_t start, uint16_t length,
                          bool isData) override {
    return m_deck.RecordSpectrumSave(machine, start, length, isData);
  }
  bool RecordJupiterSave(Machine& machine, uint16_t start, uint16_t length,
                         bool dataBlock) override {
    return m_deck.RecordJupiterSave(machine, start, length, dataBlock);
  }
  bool RecordZX80Save(Machine& machine, uint16_t length) override {
    return m_deck.RecordZX80Save(machine, length);
  }
  bool RecordZX81Save(Machine& machine, uint16_t length, const std::string& name) override {
    return m_deck.RecordZX81Save(machine, length, name);
  }
  const std::vector<CassetteBlock>& GetBlocks() const override { return m_deck.GetBlocks(); }
  const CassetteBlock* GetDescribedBlock(uint64_t index) override {
    return m_deck.GetDescribedBlock(index);
  }
  uint64_t GetCurrentBlock() const override { return m_deck.GetCurrentBlock(); }
  bool HasBlockInPlay() const override { return m_deck.HasBlockInPlay(); }
  bool IsPaused() const override { return m_deck.IsPaused(); }
  bool IsFlashLoadEnabled() const override { return m_deck.IsFlashLoadEnabled(); }
  uint64_t GetBytePosition() const override { return m_deck.GetBytePosition(); }
  uint8_t ReadNextByte() override { return m_deck.ReadNextByte(); }
  std::shared_ptr<const DataSource> GetImageSource() const override {
    return m_deck.GetImageSource();
  }
  Status InsertTape(std::shared_ptr<DataSource> source) override {
    return m_deck.InsertTape(std::move(source));
  }
  void Eject() override { m_deck.Eject(); }
  void Play() override { m_deck.Play(); }
  void Pause() override { m_deck.Pause(); }
  void Resume() override { m_deck.Resume(); }
  void Stop() override { m_deck.Stop(); }
  bool MoveToBlock(uint64_t index) override { return m_deck.MoveToBlock(index); }
  bool NextBlock() override { return m_deck.NextBlock(); }

  std::vector<uint64_t> edgeTimes;
  std::vector<bool> levels;  // the level after each unpaused edge

 private:
  TapeDeck& m_deck;
};

// A deck on a test machine with recorded edges.
struct DeckRig {
  FakeDeckHost host;
  TapeDeck deck{host};
  RecordingDeckLink link{deck};
  EventTestMachine& m;

  DeckRig() : m(Own()) { host.deckLink = &link; }

  EventTestMachine& Own() {
    host.owned.push_back(std::make_unique<EventTestMachine>(host));
    host.machine = host.owned.back().get();
    return *host.owned.back();
  }
  Machine& M() { return *host.machine; }

  // Runs the machine to its next scheduled event and dispatches it.
  void Step() {
    EventScheduler& s = M().GetScheduler();
    uint32_t due = 0;
    if (!s.GetNextEventTime(due)) due = M().GetFrameLength();
    velvz80::Z80& z = M().GetZ80();
    if (z.TStates < due) z.TStates = due;
    s.Dispatch(z.TStates);
  }
  // Runs until the deck has no block in play, or the time limit is reached.
  void RunWhilePlaying(uint64_t limit = 3500000ull * 600) {
    while (deck.HasBlockInPlay() && M().GetTotalTStates() < limit) Step();
  }
  void RunFor(uint64_t tstates) {
    const uint64_t end = M().GetTotalTStates() + tstates;
    while (M().GetTotalTStates() < end) {
      EventScheduler& s = M().GetScheduler();
      uint32_t due = 0;
      if (!s.GetNextEventTime(due)) due = M().GetFrameLength();
      velvz80::Z80& z = M().GetZ80();
      const uint64_t dueTotal = M().GetCompletedFrameTStates() + due;
      if (dueTotal > end) {
        z.TStates = static_cast<uint32_t>(end - M().GetCompletedFrameTStates());
        return;
      }
      if (z.TStates < due) z.TStates = due;
      s.Dispatch(z.TStates);
    }
  }

  // Puts the blocks in the deck as a loaded tape.
  void Load(std::vector<CassetteBlock> blocks) {
    deck.Reset();
    for (auto& b : blocks) deck.GetBlockList().Blocks().push_back(std::move(b));
    deck.CreateBlankTape();
  }

  // The intervals between the deck's edges, from the start of play.
  std::vector<uint64_t> Intervals(uint64_t start) const {
    std::vector<uint64_t> out;
    uint64_t last = start;
    for (uint64_t t : link.edgeTimes) {
      out.push_back(t - last);
      last = t;
    }
    return out;
  }
};

template <typename T>
CassetteBlock Block(CassetteBlockType type, T payload) {
  return CassetteBlock(type, 0, 0, 0, std::move(payload));
}

// tape2pulses' listing: one duration per line ("2168 : 1").
inline std::vector<uint64_t> ReadPulses(const std::string& path) {
  std::vector<uint64_t> out;
  std::ifstream in(path);
  uint64_t d = 0;
  std::string colon;
  int level = 0;
  while (in >> d >> colon >> level) out.push_back(d);
  return out;
}

// Runs of equal durations: (duration, count).
inline std::vector<std::pair<uint64_t, uint64_t>> Runs(const std::vector<uint64_t>& pulses) {
  std::vector<std::pair<uint64_t, uint64_t>> out;
  for (uint64_t p : pulses) {
    if (!out.empty() && out.back().first == p) {
      ++out.back().second;
    } else {
      out.emplace_back(p, 1);
    }
  }
  return out;
}

}  // namespace decktest
