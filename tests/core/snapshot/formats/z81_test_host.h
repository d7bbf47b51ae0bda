#pragma once

// A host for the Z81 tests: it builds real ZX80 and ZX81 machines with the
// shared ROMs and real peripherals (Chroma 81, ZX Printer, sound boards),
// collects the load messages and observer events, and can be told to fail
// machine creation.

#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/foundations/data_source.h"
#include "core/machine/machine_context.h"
#include "core/models/zx8x/zx81.h"
#include "core/peripherals/peripheral_factory.h"
#include "core/snapshot/formats/snapshot_z81.h"
#include "core/snapshot/snapshot_factory.h"
#include "platform/folders.h"

namespace z81test {

class Z81Host : public NullMachineContext {
 public:
  Z81Host() {
    if (const char* base = std::getenv("VELVANE_BASE")) {
      FoldersWin::Get().SetBaseFolder(base, AppMode::Development);
    }
    Settings().ShowMachineStateOnLoad = false;
    Settings().ZX80UseZX81ROM = false;
  }
  ~Z81Host() override {
    reader.reset();
    machine.reset();
  }
  Z81Host(const Z81Host&) = delete;
  Z81Host& operator=(const Z81Host&) = delete;

  Machine* GetMachine() override { return machine.get(); }
  Machine* InstantiateMachine(Model model) override {
    machine.reset();
    ++instantiations;
    if (refuseMachines || (model != Model::zx80 && model != Model::zx81)) return nullptr;
    auto made = std::make_unique<ZX81>(static_cast<int32_t>(model), *this);
    if (made->Initialise() != Status::ok) return nullptr;
    machine = std::move(made);
    return machine.get();
  }
  void CollectLoadMessage(const std::string& text) override { messages.push_back(text); }
  void NotifyObservers(int32_t code, int32_t value) override { events.emplace_back(code, value); }
  bool SetPeripherals(PeripheralSet, bool, bool) override { return false; }
  bool IsPreview() const override { return true; }
  uint32_t DrawRAMFillSeed() override { return 0x1357BDF; }
  std::unique_ptr<Peripheral> CreatePeripheral(Machine& m, int32_t id,
                                               std::optional<int32_t> argument) override {
    return CorePeripheralFactory::Create(m, id, argument);
  }

  ZX81* ZX() { return dynamic_cast<ZX81*>(machine.get()); }

  // Loads the text as a .z81 file through the reader factory; the reader
  // stays as the host's current one.
  Status Load(const std::string& text) {
    auto source = std::make_shared<DataSource>();
    source->SetNameAndData("test.z81", std::vector<uint8_t>(text.begin(), text.end()));
    reader = SnapshotReaderFactory::Create(*this, FileType::z81, source);
    if (!reader) return Status::not_implemented;
    return reader->Load();
  }

  // Writes the host's machine through the writer factory; empty on failure.
  std::optional<std::string> Save() {
    auto writer = SnapshotWriterFactory::Create(*this, FileType::z81);
    if (!writer || writer->Write() != Status::ok) return std::nullopt;
    const std::vector<uint8_t> bytes = writer->ConcatenateBlocks();
    return std::string(bytes.begin(), bytes.end());
  }

  std::unique_ptr<Machine> machine;
  std::unique_ptr<SnapshotReader> reader;
  bool refuseMachines = false;
  int instantiations = 0;
  std::vector<std::string> messages;
  std::vector<std::pair<int32_t, int32_t>> events;
};

}  // namespace z81test
