#pragma once

// A stand-in for the host's context: it owns nothing but a pointer to a
// machine the test built, and records what the script functions asked of
// it.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/foundations/evaluator.h"
#include "core/machine/machine_context.h"
#include "core/scripting/lua_binding.h"
#include "core/scripting/lua_interface.h"
#include "core/tape/tape_deck.h"

namespace luatest {

class FakeHost : public NullMachineContext {
 public:
  // The context the Lua state carries as its host's.
  MachineContext* Self() { return this; }

  void NotifyObservers(int32_t code, int32_t value) override {
    notifications.emplace_back(code, value);
  }
  void AddMessageForUser(const std::string& text, MessageStyle style, uint32_t seconds) override {
    messages.push_back({text, style, seconds});
  }
  Machine* GetMachine() override { return machine; }
  bool SetPaused(bool pause) override {
    const bool was = paused;
    if (pause == paused) return was;
    paused = pause;
    NotifyObservers(7, pause ? 1 : 0);
    return was;
  }
  bool IsPaused() const override { return paused; }
  bool GetThrottle() const override { return throttle; }
  // Like the host's: a change is announced when there is a machine.
  void SetThrottle(bool on) override {
    if (on == throttle) return;
    throttle = on;
    if (machine) NotifyObservers(9, on ? 1 : 0);
  }
  uint32_t DrawRAMFillSeed() override { return nextRandom++; }
  std::filesystem::path GetScriptPath() const override { return scriptPath; }
  void DeferNotification(int32_t code, int32_t value) override {
    deferred.emplace_back(code, value);
  }
  // Page prefixes RAM00-RAM07 and SPEC, then an expression of the base
  // evaluator.
  bool ParseAddress(PageDescriptor& out, const std::string& text) override {
    std::string rest = text;
    const std::size_t colon = text.find(':');
    if (colon != std::string::npos) {
      const std::string prefix = text.substr(0, colon);
      rest = text.substr(colon + 1);
      if (prefix == "SPEC") {
        out.rom = static_cast<ROMType>(0);
        out.ramPage = RAMPage::any;
      } else if (prefix.size() == 5 && prefix.rfind("RAM0", 0) == 0 && prefix[4] >= '0' &&
                 prefix[4] <= '7') {
        out.rom = ROMType::any;
        out.ramPage = static_cast<RAMPage>(prefix[4] - '0');
      } else if (!prefix.empty()) {
        return false;
      }
    }
    int64_t value = 0;
    utils::Evaluator evaluator;
    if (rest.empty() || !evaluator.Evaluate(rest, value) || value < 0 || value > 0xFFFF) {
      return false;
    }
    out.address = static_cast<uint16_t>(value);
    return true;
  }

  Machine* machine = nullptr;
  bool paused = true;
  bool throttle = true;
  uint32_t nextRandom = 0x1234;
  std::filesystem::path scriptPath;
  std::vector<MessageForUser> messages;
  std::vector<std::pair<int32_t, int32_t>> notifications;
  std::vector<std::pair<int32_t, int32_t>> deferred;
};

// A stand-in that also owns a tape deck, for the scripts that work a tape.
class DeckHost : public FakeHost {
 public:
  MachineTapeDeck* GetTapeDeck() override { return deck.get(); }
  std::unique_ptr<TapeDeck> deck;
};

// Whether the interface's state carries the host it was made for.
inline bool CarriesHost(LuaInterface& lua, FakeHost& host) {
  return GetHostFromLua(lua.GetState()->GetMainState()) == host.Self();
}

}  // namespace luatest
