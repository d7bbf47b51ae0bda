#pragma once

// A host for the snapshot tests: it builds the machine a reader asks for
// (the 16K, 48K, 128K and +2 Spectrum), collects the load
// messages and observer events, and records peripheral requests. Log lines
// of the snapshot tags are captured with their severity.

#include <array>
#include <cstdlib>
#include <optional>
#include <set>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/folders.h"
#include "core/foundations/data_source.h"
#include "core/foundations/velvy_log.h"
#include "core/machine/machine_context.h"
#include "core/machine/peripheral.h"
#include "core/models/spectrum/speccy48.h"
#include "core/peripherals/controller_profiles.h"
#include "spectrum_maker.h"

namespace snaptest {

using Bytes = std::vector<uint8_t>;

// A peripheral factory that makes plain devices (no memory, no ports)
// for any id not refused.
class PlainPeripheral : public Peripheral {
 public:
  PlainPeripheral(Machine& machine, int32_t id)
      : Peripheral(&machine, static_cast<PeripheralId>(id)) {}
  bool PagesMemory() const override { return false; }
};

class PlainPeripheralFactory {
 public:
  std::unique_ptr<Peripheral> Create(Machine& machine, int32_t id,
                                     std::optional<int32_t> argument) {
    lastArgument = argument;
    if (refuse.count(id)) return nullptr;
    return std::make_unique<PlainPeripheral>(machine, id);
  }
  std::set<int32_t> refuse;
  std::optional<int32_t> lastArgument;
};

class TestHost : public NullMachineContext {
 public:
  Machine* GetMachine() override { return machine.get(); }
  bool CanInstantiateMachine(Model model) override { return snaptest::MakesSpectrum(model); }
  Machine* InstantiateMachine(Model model) override {
    machine.reset();
    ++instantiations;
    machine = MakeSpectrum(model, *this);
    return machine.get();
  }
  void CollectLoadMessage(const std::string& text) override { messages.push_back(text); }
  void NotifyObservers(int32_t code, int32_t value) override {
    events.emplace_back(code, value);
  }
  bool SetPeripherals(PeripheralSet mask, bool addOnly, bool logResets) override {
    peripheralRequests.push_back({mask, addOnly, logResets});
    if (machine) {
      for (int32_t id = 0; id < kPeripheralIdLimit; ++id) {
        if (mask & PeripheralBit(id)) machine->SetPeripheralAttached(id, true);
      }
    }
    return false;
  }
  bool IsPreview() const override { return preview; }
  uint32_t DrawRAMFillSeed() override { return 0x2468ACE; }
  std::unique_ptr<Peripheral> CreatePeripheral(Machine& m, int32_t id,
                                               std::optional<int32_t> argument) override {
    return peripherals.Create(m, id, argument);
  }
  // The process-wide controller profiles when asked to use them; none
  // otherwise.
  std::optional<EmulatedJoystick> GetActiveJoystick(ControllerType input) override {
    if (!useProfiles) return std::nullopt;
    return ProfileManager::Get().GetActiveJoystick(input);
  }

  Speccy48* Speccy() { return dynamic_cast<Speccy48*>(machine.get()); }

  struct PeripheralRequest {
    PeripheralSet mask;
    bool addOnly;
    bool logResets;
  };
  std::unique_ptr<Machine> machine;
  int instantiations = 0;
  bool preview = false;
  std::vector<std::string> messages;
  std::vector<std::pair<int32_t, int32_t>> events;
  std::vector<PeripheralRequest> peripheralRequests;
  PlainPeripheralFactory peripherals;
  bool useProfiles = false;
};

struct LoggedLine {
  int32_t severity;
  std::string text;
};

class RecordingEmitter : public VelvyLogEmitter {
 public:
  explicit RecordingEmitter(std::vector<LoggedLine>* out)
      : VelvyLogEmitter(VelvyLogEmitterType::None), m_out(out) {}
  void Emit(int32_t severity, const std::string&, const std::string& text) override {
    m_out->push_back({severity, text});
  }

 private:
  std::vector<LoggedLine>* m_out;
};

// Captures every log line while it lives.
class LogLines {
 public:
  LogLines() { m_handle = VelvyLog::Get().AddEmitter(std::make_unique<RecordingEmitter>(&lines)); }
  ~LogLines() { VelvyLog::Get().RemoveEmitter(m_handle); }
  LogLines(const LogLines&) = delete;
  LogLines& operator=(const LogLines&) = delete;

  bool Has(int32_t severity, const std::string& text) const {
    for (const auto& l : lines)
      if (l.severity == severity && l.text == text) return true;
    return false;
  }
  // Lines that begin with the prefix.
  std::vector<LoggedLine> Starting(const std::string& prefix) const {
    std::vector<LoggedLine> found;
    for (const auto& l : lines)
      if (l.text.rfind(prefix, 0) == 0) found.push_back(l);
    return found;
  }

  std::vector<LoggedLine> lines;

 private:
  uint64_t m_handle = 0;
};

// A fresh test host with the shared ROMs and the snapshot settings the
// tests start from, on the host's own settings value.
class HostScope {
 public:
  HostScope() {
    if (const char* base = std::getenv("VELVANE_BASE")) {
      FoldersWin::Get().SetBaseFolder(base, AppMode::Development);
    }
    MachineSettings& settings = host.Settings();
    settings.ShowMachineStateOnLoad = false;
    settings.AllowControllerOverrides = false;
    settings.EmbedSZXTapeImages = true;
    settings.LateTimings = false;
  }
  HostScope(const HostScope&) = delete;
  HostScope& operator=(const HostScope&) = delete;

  TestHost host;
  PlainPeripheralFactory& peripherals = host.peripherals;
};

inline std::shared_ptr<DataSource> MemorySource(const std::string& name, const Bytes& bytes) {
  auto source = std::make_shared<DataSource>();
  source->SetNameAndData(name, bytes);
  return source;
}

}  // namespace snaptest
