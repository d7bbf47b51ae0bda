// Which add-ons each model takes and the order in which its ports reach
// them: every id offered to a real machine, stand-in devices that note each
// port access they are offered.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "core/machine/machine_context.h"
#include "core/models/ace/jupiter.h"
#include "core/models/spectrum/speccy128.h"
#include "core/models/spectrum/speccy48.h"
#include "core/models/zx8x/zx81.h"
#include "platform/folders.h"

namespace {

using Log = std::vector<int32_t>;

// Answers nothing; notes its id for every access it is offered.
class NotingDevice : public Peripheral {
 public:
  NotingDevice(Machine& machine, int32_t id, Log& reads, Log& writes)
      : Peripheral(&machine, static_cast<PeripheralId>(id)), m_reads(reads), m_writes(writes) {}
  bool PagesMemory() const override { return false; }
  bool Read(uint16_t, uint8_t&) override {
    m_reads.push_back(static_cast<int32_t>(GetId()));
    return false;
  }
  bool Write(uint16_t, uint8_t) override {
    m_writes.push_back(static_cast<int32_t>(GetId()));
    return false;
  }

 private:
  Log& m_reads;
  Log& m_writes;
};

class NotingContext : public NullMachineContext {
 public:
  std::unique_ptr<Peripheral> CreatePeripheral(Machine& machine, int32_t id,
                                               std::optional<int32_t>) override {
    return std::make_unique<NotingDevice>(machine, id, reads, writes);
  }
  Log reads;
  Log writes;
};

struct BusCase {
  const char* name;
  Model model;
  Log taken;       // the ids the model takes, ascending
  uint16_t port;   // one that reaches the add-ons
  Log readOrder;   // the add-ons a read of it reaches, in order
  Log writeOrder;
};

// A machine of the model with its port read and write.
struct Made {
  std::unique_ptr<Machine> machine;
  std::function<void(uint16_t)> read;
  std::function<void(uint16_t)> write;
};

template <class T>
Made MakeAs(Model model, MachineContext& context) {
  auto m = std::make_unique<T>(static_cast<int32_t>(model), context);
  T* t = m.get();
  return {std::move(m), [t](uint16_t port) { t->ReadPort(port); },
          [t](uint16_t port) { t->WritePort(port, 0); }};
}

Made Make(Model model, MachineContext& context) {
  switch (model) {
    case Model::spectrum_48k: return MakeAs<Speccy48>(model, context);
    case Model::spectrum_128k: return MakeAs<Speccy128>(model, context);
    case Model::zx80:
    case Model::zx81: return MakeAs<ZX81>(model, context);
    case Model::ace: return MakeAs<Jupiter>(model, context);
    default: return {};
  }
}

TEST(PeripheralBus, EachModelTakesItsAddOnsAndOffersPortsInBusOrder) {
  if (const char* base = std::getenv("VELVANE_BASE")) {
    FoldersWin::Get().SetBaseFolder(base, AppMode::Development);
  }
  const BusCase cases[] = {
      // The speech cartridge (7) is read after the built-in sound chip, the
      // sound cartridge (8) last, as it may answer alone.
      {"48K", Model::spectrum_48k,
       {0, 1, 2, 3, 4, 5, 6, 7, 8, 12, 13, 14, 16, 17, 22, 25, 26, 27},
       0x00FF,
       {6, 4, 13, 2, 3, 0, 22, 1, 12, 16, 7, 8},
       {3, 7, 6, 4, 13, 2, 12, 14, 16, 17, 26, 27}},
      {"128K", Model::spectrum_128k,
       {0, 1, 2, 3, 4, 5, 6, 13, 22, 26, 27},
       0x00FF,
       {6, 4, 13, 2, 3, 0, 22, 1},
       {3, 6, 4, 13, 2, 26, 27}},
      {"ZX80", Model::zx80, {6, 9}, 0x00FF, {6}, {6}},
      {"ZX81", Model::zx81, {6, 9, 19, 24, 28, 29, 30}, 0x00FF, {6, 19, 29, 30}, {6, 19, 24}},
      {"Ace", Model::ace, {10, 11, 15, 20, 21, 23}, 0x00FF, {10, 15, 20, 21, 23}, {10, 20, 21, 23}},
  };
  for (const BusCase& c : cases) {
    SCOPED_TRACE(c.name);
    NotingContext context;
    Made made = Make(c.model, context);
    Machine* m = made.machine.get();
    ASSERT_NE(m, nullptr);
    ASSERT_EQ(m->Initialise(), Status::ok);
    for (int32_t id = 0; id < kPeripheralIdLimit; ++id) m->SetPeripheralAttached(id, true);
    const std::span<const int32_t> attached = m->GetAttachedPeripheralIds();
    EXPECT_EQ(Log(attached.begin(), attached.end()), c.taken);

    made.read(c.port);
    EXPECT_EQ(context.reads, c.readOrder);
    made.write(c.port);
    EXPECT_EQ(context.writes, c.writeOrder);

    // Detaching one leaves the others in their order.
    context.reads.clear();
    ASSERT_TRUE(m->SetPeripheralAttached(c.readOrder.front(), false));
    made.read(c.port);
    EXPECT_EQ(context.reads, Log(c.readOrder.begin() + 1, c.readOrder.end()));
  }
}

}  // namespace
