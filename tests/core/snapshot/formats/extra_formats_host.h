#pragma once

// The host of the ACE, screen, ROM and SP tests: the other format tests'
// host, which also builds a Jupiter Ace, makes real add-ons and captures the
// log of the ACE reader and writer.

#include <memory>
#include <string>
#include <vector>

#include "captured_log.h"
#include "core/models/ace/jupiter.h"
#include "core/peripherals/peripheral_factory.h"
#include "core/snapshot/snapshot_factory.h"
#include "more_formats_host.h"

namespace extratest {

using Bytes = std::vector<uint8_t>;

class Host : public formattest::Host {
 public:
  Host() { peripherals = &CorePeripheralFactory::Instance(); }
  ~Host() override { machine.reset(); }

  bool CanInstantiateMachine(Model model) override {
    return model == Model::ace || formattest::Host::CanInstantiateMachine(model);
  }
  Machine* InstantiateMachine(Model model) override {
    if (model != Model::ace) return formattest::Host::InstantiateMachine(model);
    ++instantiations;
    machine.reset();
    machine = std::make_unique<Jupiter>(static_cast<int32_t>(Model::ace), *this);
    return machine.get();
  }

  // Loads the bytes as a file of the type through the factory's reader,
  // which the host keeps.
  Status Load(FileType type, const Bytes& bytes, const std::string& name = "t") {
    reader = SnapshotReaderFactory::Create(*this, type, z80test::MemorySource(bytes, name));
    return reader ? reader->Load() : Status::unsupported;
  }
  // Writes the machine through the factory's writer; empty on failure, with
  // the status in `status`.
  Bytes Save(FileType type, Status* status = nullptr) {
    auto writer = SnapshotWriterFactory::Create(*this, type);
    const Status s = writer ? writer->Write() : Status::unsupported;
    if (status) *status = s;
    return s == Status::ok ? writer->ConcatenateBlocks() : Bytes{};
  }

  velvtest::LogCapture log{{"ACER", "ACEW", "SCRR", "SPR", "SNPR", "SNPW", "CANV"}};
};

}  // namespace extratest
