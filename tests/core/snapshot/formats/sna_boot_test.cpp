// A 48K booted from the real ROM, saved as SNA and loaded into a new machine,
// runs on exactly like the machine it was saved from.

#include <gtest/gtest.h>
#include <gtest/gtest-spi.h>

#include "../../models/spectrum/speccy_test_util.h"
#include "core/snapshot/formats/snapshot_sna.h"
#include "core/snapshot/snapshot_factory.h"
#include "sna_test_support.h"
#include "test_support.h"

namespace {

using snaptest::Bytes;
using snaptest::HostScope;

struct State {
  std::vector<uint32_t> registers;
  uint32_t tstates;
  Bytes ram;
  bool operator==(const State&) const = default;
};

State Capture(const Speccy48& m) {
  return {snatest::SnaRegisters(m), m.GetTStates(), m.GetRAM()};
}

void RequireAMissingFile() { VELV_REQUIRE_FILE(velvtest::SharedPath("roms/no such.rom")); }

// Without its ROM the boot test skips on a developer's machine, but fails
// under CI, where a skipped test would hide that it never ran.
TEST(SnaBoot, MissingSharedDataFailsUnderCI) {
  velvtest::EnvGuard ci("CI");
  setenv("CI", "true", 1);
  EXPECT_FATAL_FAILURE(RequireAMissingFile(), "test data missing");
}

TEST(SnaBoot, SavedAndLoadedMachineRunsOnIdentically) {
  HostScope scope;
  VELV_REQUIRE_FILE(velvtest::SharedPath("roms/48.rom"));
  ASSERT_NE(scope.host.InstantiateMachine(Model::spectrum_48k), nullptr);
  std::unique_ptr<Machine> original = std::move(scope.host.machine);
  Speccy48& before = dynamic_cast<Speccy48&>(*original);
  speccytest::RunFrames(before, 150);  // the copyright message and the editor
  ASSERT_NE(speccytest::ScreenRowText(before, 23).find("1982"), std::string::npos)
      << speccytest::ScreenRowText(before, 23);
  speccytest::RunFrames(before, 7);

  // The file has no T-state field: the loaded machine is given the frame
  // position of the original by hand; everything else comes from the file.
  scope.host.machine = std::move(original);
  auto writer = SnapshotWriterFactory::Create(scope.host, FileType::sna);
  ASSERT_EQ(writer->Write(), Status::ok);
  original = std::move(scope.host.machine);
  const Bytes file = writer->ConcatenateBlocks();
  const uint32_t tstates = before.GetTStates();

  auto reader = SnapshotReaderFactory::Create(scope.host, FileType::sna,
                                              snaptest::MemorySource("boot.sna", file));
  ASSERT_EQ(reader->Load(), Status::ok);
  Speccy48& after = *scope.host.Speccy();
  after.SetTStates(tstates);
  // The two stack bytes below SP that held the pushed PC are dead.
  const uint16_t below = static_cast<uint16_t>(after.GetZ80().SP - 2);
  before.WriteByte(below, 0);
  before.WriteByte(static_cast<uint16_t>(below + 1), 0);
  ASSERT_EQ(Capture(before), Capture(after));

  for (int frame = 0; frame < 50; ++frame) {
    speccytest::RunFrame(before);
    speccytest::RunFrame(after);
    const State a = Capture(before), b = Capture(after);
    ASSERT_EQ(a.registers, b.registers) << "frame " << frame;
    ASSERT_EQ(a.tstates, b.tstates) << "frame " << frame;
    ASSERT_TRUE(a.ram == b.ram) << "frame " << frame;
  }
}

}  // namespace
