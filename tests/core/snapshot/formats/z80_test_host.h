#pragma once

// A stand-in host for the .z80 tests: it builds the 16K, 48K, 128K and +2
// machines the readers ask for (on the shared ROMs), keeps the load messages and
// the user messages, and captures the log lines of the .z80 code.

#include <memory>
#include <string>
#include <vector>

#include "core/foundations/data_source.h"
#include "platform/folders.h"
#include "core/foundations/velvy_log.h"
#include "core/machine/machine_context.h"
#include "core/machine/peripheral.h"
#include "core/models/spectrum/speccy48.h"
#include "../spectrum_maker.h"

namespace z80test {

class TestHost : public NullMachineContext {
 public:
  TestHost() {
    if (const char* base = std::getenv("VELVANE_BASE")) {
      FoldersWin::Get().SetBaseFolder(base, AppMode::Development);
    }
    auto e = std::make_unique<VelvyLogEmitterNull>(std::vector<std::string>{"Z80R", "Z80W", "SNPR", "SNPW"});
    e->SetCapture(true);
    m_log = VelvyLog::Get().AddEmitter(std::move(e));
  }
  ~TestHost() override {
    VelvyLog::Get().RemoveEmitter(m_log);
  }
  TestHost(const TestHost&) = delete;
  TestHost& operator=(const TestHost&) = delete;

  // The context handed to readers and writers.
  MachineContext& Host() { return *this; }

  Machine* GetMachine() override { return machine.get(); }
  bool CanInstantiateMachine(Model model) override { return snaptest::MakesSpectrum(model); }
  Machine* InstantiateMachine(Model model) override {
    ++instantiations;
    machine.reset();
    machine = snaptest::MakeSpectrum(model, *this);
    return machine.get();
  }
  void CollectLoadMessage(const std::string& text) override { loadMessages.push_back(text); }
  void AddMessageForUser(const std::string& text, MessageStyle, uint32_t) override {
    userMessages.push_back(text);
  }
  // Peripherals come from the factory a test gives the host.
  std::unique_ptr<Peripheral> CreatePeripheral(Machine& m, int32_t id,
                                               std::optional<int32_t> argument) override {
    return peripherals ? peripherals->CreatePeripheral(m, id, argument) : nullptr;
  }

  // Log lines with their tags, without time stamps; emptied by each call.
  std::vector<std::string> TakeLog() { return VelvyLog::Get().GetCapturedText(m_log, false, true, true); }

  Speccy48* Spectrum() { return dynamic_cast<Speccy48*>(machine.get()); }
  Speccy128* Spectrum128() { return dynamic_cast<Speccy128*>(machine.get()); }

  std::unique_ptr<Machine> machine;
  int instantiations = 0;
  std::vector<std::string> loadMessages;
  std::vector<std::string> userMessages;
  PeripheralFactory* peripherals = nullptr;

 private:
  uint64_t m_log = 0;
};

inline std::shared_ptr<DataSource> MemorySource(const std::vector<uint8_t>& bytes,
                                                const std::string& name = "test.z80") {
  auto source = std::make_shared<DataSource>();
  source->SetNameAndData(name, bytes);
  return source;
}

}  // namespace z80test
