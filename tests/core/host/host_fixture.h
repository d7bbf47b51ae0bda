#pragma once

// A host with the shared 48K ROM in reach, an observer that records what it
// is told, and a capture of the host's log lines.

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/database/config.h"
#include "platform/folders.h"
#include "core/foundations/velvy_log.h"
#include "core/host/machine_host.h"
#include "core/machine/machine.h"
#include "core/machine/observer.h"

namespace hosttest {

struct LogLine {
  int32_t severity;
  std::string text;
};

// Records the lines of one tag (with the tag) while it exists.
class HostLogCapture {
 public:
  explicit HostLogCapture(std::string tag = "[HOST] ") {
    auto emitter = std::make_unique<Emitter>(&lines, std::move(tag));
    m_handle = VelvyLog::Get().AddEmitter(std::move(emitter));
  }
  ~HostLogCapture() { VelvyLog::Get().RemoveEmitter(m_handle); }
  HostLogCapture(const HostLogCapture&) = delete;
  HostLogCapture& operator=(const HostLogCapture&) = delete;

  bool Has(int32_t severity, const std::string& text) const {
    for (const LogLine& l : lines)
      if (l.severity == severity && l.text == text) return true;
    return false;
  }
  bool Contains(const std::string& part) const {
    for (const LogLine& l : lines)
      if (l.text.find(part) != std::string::npos) return true;
    return false;
  }

  std::vector<LogLine> lines;

 private:
  class Emitter : public VelvyLogEmitter {
   public:
    Emitter(std::vector<LogLine>* out, std::string tag)
        : VelvyLogEmitter(VelvyLogEmitterType::Capture), m_out(out), m_tag(std::move(tag)) {}
    void Emit(int32_t severity, const std::string&, const std::string& text) override {
      if (text.compare(0, m_tag.size(), m_tag) == 0) m_out->push_back({severity, text});
    }

   private:
    std::vector<LogLine>* m_out;
    std::string m_tag;
  };
  uint64_t m_handle = 0;
};

class RecordingObserver : public IObserver {
 public:
  void Notify(int code, int value) override { events.emplace_back(code, value); }
  // The (code, value) pairs of the given codes, in order.
  std::vector<std::pair<int, int>> Of(std::initializer_list<ObserverEvent> wanted) const {
    std::vector<std::pair<int, int>> out;
    for (const auto& e : events)
      for (ObserverEvent w : wanted)
        if (e.first == ToCode(w)) out.push_back(e);
    return out;
  }
  std::vector<std::pair<int, int>> events;
};

inline std::pair<int, int> Ev(ObserverEvent event, int value) { return {ToCode(event), value}; }

// One millisecond in the host's nanosecond times.
constexpr int64_t kMs = 1000000;

// Points the support folders at the test's base folder, whose "Roms" holds
// the shared ROMs.
inline void LocateRoms() {
  if (const char* base = std::getenv("VELVANE_BASE")) {
    FoldersWin::Get().SetBaseFolder(base, AppMode::Development);
  }
}

class HostTest : public ::testing::Test {
 protected:
  void SetUp() override {
    LocateRoms();
    Config::Get().SetDefaults();
    host = std::make_unique<MachineHost>();
    host->AddObserver(&observer);
  }
  void TearDown() override {
    host->RemoveObserver(&observer);
    host.reset();
    Config::Get().SetDefaults();
  }

  // A running 48K host with the observer's record emptied.
  Machine& Make48K(Model model = Model::spectrum_48k) {
    Machine* m = host->CreateMachine(model);
    EXPECT_NE(m, nullptr);
    observer.events.clear();
    return *m;
  }

  std::unique_ptr<MachineHost> host;
  RecordingObserver observer;
};

}  // namespace hosttest

#include <set>

#include "core/machine/peripheral.h"

namespace hosttest {

// A peripheral that may need hard resets and may page 1 KB of 0xA5 bytes in
// at 0x0000.
class FakePeripheral : public Peripheral {
 public:
  FakePeripheral(PeripheralOwner* owner, PeripheralId id, bool hardReset, bool pages)
      : Peripheral(owner, id), m_hardReset(hardReset), m_pages(pages) {
    if (pages) {
      m_bytes.assign(1024, 0xA5);
      MemoryMapEntry entry;
      entry.start = 0;
      entry.length = 1024;
      entry.dataSize = 1024;
      entry.readData = m_bytes.data();
      m_memoryMap.push_back(entry);
      m_pagedIn = true;
    }
  }
  bool PagesMemory() const override { return m_pages; }
  bool RequiresHardReset() const override { return m_hardReset; }

 private:
  bool m_hardReset;
  bool m_pages;
  std::vector<uint8_t> m_bytes;
};

// The host's peripheral factory while it lives.
class FakePeripheralFactory : public PeripheralFactory {
 public:
  explicit FakePeripheralFactory(MachineHost& host) : m_host(host) {
    host.SetPeripheralFactory(this);
  }
  ~FakePeripheralFactory() override { m_host.SetPeripheralFactory(nullptr); }
  std::unique_ptr<Peripheral> CreatePeripheral(Machine& machine, int32_t id,
                                               std::optional<int32_t>) override {
    created.push_back(id);
    return std::make_unique<FakePeripheral>(&machine, static_cast<PeripheralId>(id),
                                            hardReset.count(id) != 0, paging.count(id) != 0);
  }
  std::set<int32_t> hardReset;
  std::set<int32_t> paging;
  std::vector<int32_t> created;

 private:
  MachineHost& m_host;
};

}  // namespace hosttest
