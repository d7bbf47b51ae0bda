#pragma once

// A stand-in for the host behind HostServices: it owns nothing but a
// pointer to a machine the test built, and records what the script
// functions asked of it.

#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "core/foundations/evaluator.h"
#include "core/host/host_services.h"

namespace luatest {

class FakeHost : public HostServices {
 public:
  FakeHost() { HostServices::Install(this); }
  ~FakeHost() override { HostServices::Install(nullptr); }

  // The pointer the Lua state carries as its host.
  MachineHost* Self() { return reinterpret_cast<MachineHost*>(this); }

  void NotifyObservers(MachineHost* host, int32_t code, int32_t value) override {
    Check(host);
    notifications.emplace_back(code, value);
  }
  void AddMessageForUser(MachineHost* host, const std::string& text, MessageStyle style,
                         uint32_t seconds) override {
    Check(host);
    messages.push_back({text, style, seconds});
  }
  Machine* GetMachine(MachineHost* host) override {
    Check(host);
    return machine;
  }
  void SetPaused(MachineHost* host, bool pause) override {
    if (pause == paused) return;
    paused = pause;
    NotifyObservers(host, 7, pause ? 1 : 0);
  }
  bool IsPaused(MachineHost*) override { return paused; }
  bool GetThrottle(MachineHost*) override { return throttle; }
  void SetThrottle(MachineHost* host, bool on) override {
    if (on == throttle) return;
    throttle = on;
    NotifyObservers(host, 9, on ? 1 : 0);
  }
  uint32_t DrawRAMFillSeed(MachineHost*) override { return nextRandom++; }
  std::filesystem::path GetScriptPath(MachineHost*) override { return scriptPath; }
  void DeferNotification(MachineHost*, int32_t code, int32_t value) override {
    deferred.emplace_back(code, value);
  }
  // Page prefixes RAM00-RAM07 and SPEC, then an expression of the base
  // evaluator.
  bool ParseAddress(MachineHost*, PageDescriptor& out, const std::string& text) override {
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

 private:
  void Check(MachineHost* host) {
    // Every call must come with the host the state was made for.
    if (host != Self()) wrongHost = true;
  }

 public:
  bool wrongHost = false;
};

}  // namespace luatest
