#pragma once

// Helpers for the Jupiter Ace tests: the machine on a host stand-in that owns
// a tape deck and delivers notifications to its observers, keys held over
// whole frames and text typed through keyboard assist.

#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/machine/machine_context.h"
#include "core/machine/observer.h"
#include "core/models/ace/jupiter.h"
#include "core/peripherals/peripheral_factory.h"
#include "core/tape/tape_deck.h"
#include "platform/folders.h"
#include "../../peripherals/profile_context.h"

namespace acetest {

// Key codes: half-row in bits 0-2, column in bits 3-6.
namespace key {
inline constexpr uint8_t shift = 0x27, symbol = 0x1F, enter = 0x21, space = 0x20, six = 0x03,
                         seven = 0x0B, zero = 0x23;
}  // namespace key

inline void LocateRoms() {
  if (const char* base = std::getenv("VELVANE_BASE")) {
    FoldersWin::Get().SetBaseFolder(base, AppMode::Development);
  }
}

// The host as the machine and its deck see it, observers included.
class Host : public profiletest::WithProfiles<NullMachineContext> {
 public:
  Machine* GetMachine() override { return machine; }
  MachineTapeDeck* GetTapeDeck() override { return deck.get(); }
  void AddObserver(IObserver* observer) override { observers.AddObserver(observer); }
  void RemoveObserver(IObserver* observer) override { observers.RemoveObserver(observer); }
  void NotifyObservers(int32_t code, int32_t value) override {
    observers.NotifyObservers(code, value);
  }
  std::unique_ptr<Peripheral> CreatePeripheral(Machine& target, int32_t id,
                                               std::optional<int32_t> argument) override {
    return CorePeripheralFactory::Create(target, id, argument);
  }
  void AddRecentFile(const std::filesystem::path& path) override { recent.push_back(path); }

  Machine* machine = nullptr;
  std::unique_ptr<TapeDeck> deck;
  ObserverList observers;
  std::vector<std::filesystem::path> recent;
};

// A machine with the RAM setting in KB on a host with a deck; the host's
// settings are the machine's.
struct Rig {
  Host host;
  KeyboardState keys{};
  std::unique_ptr<Jupiter> m;

  explicit Rig(uint16_t ramKB = 19) {
    LocateRoms();
    host.Settings().JupiterRAMSize = ramKB;
    m = std::make_unique<Jupiter>(static_cast<int32_t>(Model::ace), host);
    host.machine = m.get();
    host.deck = std::make_unique<TapeDeck>(host);
  }
  ~Rig() {
    host.deck->Reset();
    m.reset();
    host.machine = nullptr;
  }

  void Frames(int n) {
    for (int i = 0; i < n; ++i) m->RunFrame();
  }
  // Hands `keys` to the machine: what it holds from now on.
  void HoldKeys() { m->SetInputState(keys); }
  // Runs frames until the ROM waits for a key; false when it never does.
  bool Boot() {
    for (int i = 0; i < 300; ++i) {
      m->RunFrame();
      if (i > 20 && m->IsReadyForKeystroke()) return true;
    }
    return false;
  }
  // Types the line through keyboard assist (ENTER after it) and runs until
  // it has gone in, polling error reports as the spooler would.
  bool Type(const std::string& text, std::vector<std::string>* reports = nullptr) {
    if (m->Spooler().QueueKeyboardAssist(text, true) != Status::ok) return false;
    for (int i = 0; i < 600; ++i) {
      m->RunFrame();
      if (reports) {
        if (auto report = m->GetErrorReport()) reports->push_back(*report);
      }
      if (m->Spooler().GetKeyboardAssistState() == 0) {
        Frames(10);
        if (reports) {
          if (auto report = m->GetErrorReport()) reports->push_back(*report);
        }
        return true;
      }
    }
    return false;
  }
  std::string Screen() const {
    std::vector<std::string> lines;
    m->ScreenToText(lines);
    std::string all;
    for (const std::string& line : lines) all += line + "\n";
    return all;
  }
};

}  // namespace acetest
