// The tape a recording's snapshot carries stays out of the host's deck, for
// the snapshot the recording starts from as for any later one.

#include <gtest/gtest.h>

#include "captured_log.h"
#include "core/foundations/file_utils.h"
#include "core/snapshot/formats/szx_blocks.h"
#include "core/tape/tape_deck.h"
#include "rzx_test_support.h"

namespace {

using namespace rzxtest;

class RZXSnapshotTapeTest : public hosttest::HostTest {};

TEST_F(RZXSnapshotTapeTest, TheStartingSnapshotsTapeIsIgnored) {
  SetUpLoop(Make48K());
  Bytes tap;
  ASSERT_EQ(utils::ReadFileBytes(velvtest::SharedPath("testdata/tapes/sierpinsky.tap"), tap, 0,
                                 false),
            Status::ok);
  Bytes szx = CaptureSZX(*host);
  const Bytes tape = EncodeSZXEmbeddedTape(0, "tap", tap, true);
  szx.insert(szx.end(), tape.begin(), tape.end());
  const Bytes file = Join({Header(), SnapshotBlock("szx", szx, true),
                           InputBlock({LoopFrame({1}), LoopFrame({2})})});
  const auto path = velvtest::MakeTempDir("rzx") / "tape.rzx";
  velvtest::WriteFileBytes(path, file);
  velvtest::LogCapture log({"SZXR"});
  ASSERT_EQ(host->LoadFile(path, false), Status::ok);
  ASSERT_NE(host->GetTapeDeck(), nullptr);
  EXPECT_FALSE(host->GetTapeDeck()->HasTape());
  EXPECT_EQ(log.Count("[SZXR] Ignoring tape image within the .RZX file: embedded.tap"), 1);
}

}  // namespace
