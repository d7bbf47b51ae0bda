#pragma once

// A ZX80 or ZX81 with the shared ROMs, a keyboard state and a tape deck of
// its own, run frame by frame through its BASIC.

#include <cstdlib>
#include <memory>
#include <optional>
#include <filesystem>
#include <string>
#include <vector>

#include "core/basic/basic_listing.h"
#include "core/models/zx8x/zx81.h"
#include "core/tape/tape_deck.h"
#include "platform/folders.h"
#include "../../tape/deck_test_support.h"

namespace zx81basictest {

// Points the support folders at the test's base folder (whose "Roms" holds
// the shared ROMs), so that the ROM cache finds the built-in images.
inline void LocateRoms() {
  if (const char* base = std::getenv("VELVANE_BASE")) {
    FoldersWin::Get().SetBaseFolder(base, AppMode::Development);
  }
}

// Remembers the files added to the recent lists.
class RigHost : public decktest::FakeDeckHost {
 public:
  void AddRecentFile(const std::filesystem::path& path) override { recent.push_back(path); }
  // Remembers the machine kind the tables were asked for.
  void GetSystemVariableTables(int32_t model, PeripheralSet, SystemVariableTables&) override {
    tablesAskedFor = model;
  }
  std::vector<std::filesystem::path> recent;
  int32_t tablesAskedFor = -1;
};

class Rig {
 public:
  explicit Rig(Model model, uint32_t ramBytes = 16384) {
    LocateRoms();
    host.Settings().ZX80UseZX81ROM = false;
    m = std::make_unique<ZX81>(static_cast<int32_t>(model), host);
    if (m->Initialise() != Status::ok) std::abort();
    m->SetRAMSize(ramBytes);
    host.machine = m.get();
    host.deckLink = &deck;
  }

  // The deck goes first, while the machine it may still reach is alive.
  ~Rig() {
    deck.Eject();
    host.machine = nullptr;
    host.deckLink = nullptr;
  }
  Rig(const Rig&) = delete;
  Rig& operator=(const Rig&) = delete;

  void Run(int frames) {
    for (int i = 0; i < frames; ++i) m->RunFrame();
  }

  // Runs until the ROM waits at its edit line; false when it never does.
  bool Boot(int maxFrames = 400) {
    for (int i = 0; i < maxFrames; ++i) {
      m->RunFrame();
      if (m->IsAtEditLine() && i > 10) {
        Run(10);
        return true;
      }
    }
    return false;
  }

  // Types the text and ENTER through keyboard assist and runs until the
  // typing is over and the ROM is back at its edit line.
  bool Type(const std::string& text, int maxFrames = 3000) {
    if (m->Spooler().QueueKeyboardAssist(text, true) != Status::ok) return false;
    // The editor is done with the line once it is empty again (or shows a
    // report).
    // (The ZX80 shows a report with its cursor still in the edit line, which
    // reads as busy: a while at the edit line does there.)
    std::optional<int32_t> error;
    int waited = 0;
    for (int i = 0; i < maxFrames; ++i) {
      m->RunFrame();
      if (m->Spooler().GetKeyboardAssistState() != 0 || !m->IsAtEditLine()) {
        waited = 0;
        continue;
      }
      if (m->GetEditorState(error) != 1 || ++waited > 100) {
        Run(10);
        return true;
      }
    }
    return false;
  }

  uint16_t Word(uint16_t address) const { return m->ReadWord(address); }

  RigHost host;
  TapeDeck deck{host};
  std::unique_ptr<ZX81> m;
};

}  // namespace zx81basictest
