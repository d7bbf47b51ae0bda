// The processor's run takes shortcuts at ordinary instruction boundaries:
// threaded boundaries with the running state in locals, HALT cycles, a
// ZX81's display fetches and the turns of a loop waiting on a bit (the 128K
// and +3 menus) in one go. Arming the before-instruction check
// (as enabled op-code breakpoints do, here with none to hit) sends every
// boundary round the run's general loop instead. Each family's machine runs
// the same frames both ways, with the ROM at work (typing, printing, PAUSE
// waiting in HALT, the ZX81 drawing its picture), and must end in exactly
// the same state: processor, memory and picture.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ace/jupiter_rig.h"
#include "core/models/spectrum/speccy128.h"
#include "core/models/spectrum/speccy_plus3.h"
#include "processor_state.h"
#include "spectrum/speccy_test_util.h"
#include "zx8x/zx81_rig.h"

namespace {

// The processor's state and the memory, side by side.
void ExpectSameState(const Machine& a, const Machine& b, const char* when) {
  SCOPED_TRACE(when);
  velvtest::ExpectSameProcessorState(a.GetZ80(), b.GetZ80());
  EXPECT_EQ(a.Memory().ReadMemoryBlock(0, 0x10000), b.Memory().ReadMemoryBlock(0, 0x10000));
}

TEST(GeneralLoopAgreement, Spectrum48K) {
  NullMachineContext contextA, contextB;
  auto a = speccytest::BootedSpeccy48(contextA);
  auto b = speccytest::BootedSpeccy48(contextB);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  b->GetZ80().InstructionHookArmed = true;
  // PAUSE waits in HALT for each frame's interrupt; PRINT writes the
  // display file and scrolls.
  const std::string line = "10 PRINT \"AB\";: PAUSE 1: GO TO 10";
  for (Speccy48* m : {a.get(), b.get()}) {
    ASSERT_EQ(m->Spooler().QueueKeyboardAssist(line, true), Status::ok);
    ASSERT_EQ(m->Spooler().QueueKeyboardAssist("RUN", true), Status::ok);
  }
  for (int frame = 0; frame < 600; ++frame) {
    a->RunFrame();
    b->RunFrame();
    if (frame % 100 == 99) {
      ExpectSameState(*a, *b, ("frame " + std::to_string(frame)).c_str());
      if (HasFailure()) return;
    }
  }
  EXPECT_NE(speccytest::ScreenText(*a).find("ABAB"), std::string::npos) << speccytest::ScreenText(*a);
}

// The 128K and +3 menus wait for a key in BIT 5,(HL) / JR Z on the flags
// in contended memory, leaving the loop at every interrupt; then a menu
// entry is chosen, which ends the wait.
template <class Model128>
void ExpectSameMenuRuns(Model model) {
  speccytest::LocateRoms();
  NullMachineContext contextA, contextB;
  auto a = std::make_unique<Model128>(static_cast<int32_t>(model), contextA);
  auto b = std::make_unique<Model128>(static_cast<int32_t>(model), contextB);
  ASSERT_EQ(a->Initialise(), Status::ok);
  ASSERT_EQ(b->Initialise(), Status::ok);
  b->GetZ80().InstructionHookArmed = true;
  for (int frame = 0; frame < 400; ++frame) {
    if (frame == 250) {
      ASSERT_EQ(a->SelectStartupMenuItem(1), Status::ok);
      ASSERT_EQ(b->SelectStartupMenuItem(1), Status::ok);
    }
    a->RunFrame();
    b->RunFrame();
    if (frame % 50 == 49) {
      ExpectSameState(*a, *b, ("frame " + std::to_string(frame)).c_str());
      if (::testing::Test::HasFailure()) return;
    }
  }
}

TEST(GeneralLoopAgreement, Spectrum128Menu) { ExpectSameMenuRuns<Speccy128>(Model::spectrum_128k); }
TEST(GeneralLoopAgreement, SpectrumPlus3Menu) { ExpectSameMenuRuns<SpeccyPlus3>(Model::spectrum_plus3); }

TEST(GeneralLoopAgreement, ZX81) {
  zx81basictest::Rig a(Model::zx81), b(Model::zx81);
  b.m->GetZ80().InstructionHookArmed = true;
  ASSERT_TRUE(a.Boot());
  ASSERT_TRUE(b.Boot());
  ExpectSameState(*a.m, *b.m, "booted");
  for (zx81basictest::Rig* r : {&a, &b}) {
    ASSERT_TRUE(r->Type("10 PRINT \"HELLO\""));
    ASSERT_TRUE(r->Type("RUN"));
    r->Run(50);
  }
  ExpectSameState(*a.m, *b.m, "after RUN");
  EXPECT_EQ(a.m->displayBuffers, b.m->displayBuffers);
  EXPECT_EQ(a.m->shownDisplayBuffer, b.m->shownDisplayBuffer);
  std::vector<std::string> lines;
  a.m->ScreenToText(lines);
  ASSERT_FALSE(lines.empty());
  EXPECT_NE(lines[0].find("HELLO"), std::string::npos) << lines[0];
}

TEST(GeneralLoopAgreement, JupiterAce) {
  acetest::Rig a, b;
  b.m->GetZ80().InstructionHookArmed = true;
  ASSERT_TRUE(a.Boot());
  ASSERT_TRUE(b.Boot());
  for (acetest::Rig* r : {&a, &b}) {
    ASSERT_TRUE(r->Type(": SQ DUP * ; 12 SQ ."));
    r->Frames(50);
  }
  ExpectSameState(*a.m, *b.m, "after typing");
  EXPECT_NE(a.Screen().find("144"), std::string::npos) << a.Screen();
}

}  // namespace
