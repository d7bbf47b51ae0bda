#pragma once

// A stand-in host for the tests of the SLT, SNX, screen, ROM and SP formats:
// the z80 tests' host with the log of every reader and writer tag captured,
// and the current reader a level request goes to.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/snapshot/snapshot_reader.h"
#include "z80_test_host.h"

namespace formattest {

class Host : public z80test::TestHost {
 public:
  Host() {
    auto e = std::make_unique<VelvyLogEmitterNull>(
        std::vector<std::string>{"SLTR", "SNXR", "SCRR", "SPR", "ROMR", "SNPR", "SNPW", "Z80R"});
    e->SetCapture(true);
    m_ownLog = VelvyLog::Get().AddEmitter(std::move(e));
  }
  ~Host() override { VelvyLog::Get().RemoveEmitter(m_ownLog); }

  std::optional<Status> LoadSnapshotLevel(uint16_t address, uint8_t level) override {
    if (!reader || reader->GetFileType() != FileType::slt) return std::nullopt;
    return reader->LoadLevel(address, level);
  }
  std::vector<std::string> TakeOwnLog() {
    return VelvyLog::Get().GetCapturedText(m_ownLog, false, true, true);
  }

  std::unique_ptr<SnapshotReader> reader;

 private:
  uint64_t m_ownLog = 0;
};

inline bool Contains(const std::vector<std::string>& lines, const std::string& text) {
  for (const auto& line : lines) {
    if (line.find(text) != std::string::npos) return true;
  }
  return false;
}

}  // namespace formattest
