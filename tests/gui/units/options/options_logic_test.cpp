// The options dialog's arithmetic, without a display: the first page, the
// reset prompt, the speed buttons, the lists and bounds the pages store
// through, and which changes ask for a machine reset.

#include <gtest/gtest.h>

#include <vector>

#include "options/options_logic.h"

namespace {

using namespace options;

TEST(OptionsLogicTest, FirstPageAndPrompts) {
  // kLastPage hands the choice to the second argument; other values are taken as the page itself.
  // Both ways end in the same bound: 20 is kept, while 21 and above fall back to page 0.
  EXPECT_EQ(InitialPage(kLastPage, 25), 0u);
  EXPECT_EQ(InitialPage(kLastPage, 20), 20u);
  EXPECT_EQ(InitialPage(kLastPage, 21), 0u);
  EXPECT_EQ(InitialPage(17, 3), 17u);
  EXPECT_EQ(InitialPage(21, 3), 0u);

  EXPECT_EQ(ResetPromptText(0), "Do you wish to reset the machine for changes to take effect?\n");
  // The mask carries no order of its own, so the order of the lines is the function's: RAM size
  // comes before machine configuration however the flags are combined.
  EXPECT_EQ(ResetPromptText(MachineConfig | RamSize),
            "Do you wish to reset the machine for changes to take effect?\n"
            "\n - RAM size changed\n - Machine configuration changed");
  // 63 sets the six lowest bits. Finding the three lines at an offset equal to the length of the
  // bare question proves that they follow it directly, ahead of the other reasons.
  EXPECT_EQ(ResetPromptText(63).find("\n - ROM configuration changed\n - Peripheral configuration changed"
                                     "\n - Interface 1 configuration changed"),
            ResetPromptText(0).size());
  EXPECT_NE(ResetPromptText(KeyboardJoystickConfig).find("Keyboard or joystick configuration changed"),
            std::string::npos);
  EXPECT_EQ(RestartPromptText(),
            "Would you like to restart Velvane for the requested changes to take effect?");
}

TEST(OptionsLogicTest, SpeedButtons) {
  std::vector<int32_t> down;
  // Twelve values take the loop one step past the floor: 10 goes to 1 rather than 0, and 1 stays
  // 1.
  for (int32_t v = 100; down.size() < 12; v = SpeedDown(v)) down.push_back(v);
  EXPECT_EQ(down, (std::vector<int32_t>{100, 90, 80, 70, 60, 50, 40, 30, 20, 10, 1, 1}));
  // A speed between the tens does not stop at the nearest one below: 95 gives 80, not 90, and 15
  // falls straight to 1.
  EXPECT_EQ(SpeedDown(95), 80);
  EXPECT_EQ(SpeedDown(15), 1);
  int32_t v = 1;
  std::vector<int32_t> up;
  // The first step from 1 lands on 10, not 11, which puts the rest on whole tens: up[i] is 10 * (i
  // + 1) until up[99] reaches 1000. The two steps after that show that the limit holds.
  for (int i = 0; i < 102; ++i) up.push_back(v = SpeedUp(v));
  EXPECT_EQ(up.front(), 10);
  EXPECT_EQ(up[1], 20);
  EXPECT_EQ(up[99], 1000);
  EXPECT_EQ(up[101], 1000);
  // Going up stops at the next ten, so 95 gives 100 and not 105. This is not the mirror of
  // SpeedDown, which passes over the nearest ten.
  EXPECT_EQ(SpeedUp(95), 100);
  EXPECT_EQ(SpeedUp(995), 1000);
}

TEST(OptionsLogicTest, ListsAndBounds) {
  EXPECT_EQ(RamSizeIndex(kZX8xRAMSizes, 1), 0);
  EXPECT_EQ(RamSizeIndex(kZX8xRAMSizes, 16), 1);
  EXPECT_EQ(RamSizeIndex(kZX8xRAMSizes, 32), 0);  // not in the list: first entry
  // The result is a position in the list, not a size: 51 stands at index 3. Index 0 is both a real
  // entry and the answer for an unlisted size such as 20.
  EXPECT_EQ(RamSizeIndex(kJupiterRAMSizes, 51), 3);
  EXPECT_EQ(RamSizeIndex(kJupiterRAMSizes, 20), 0);
  EXPECT_EQ(kJupiterRAMSizes[0].kilobytes, 3);

  // Unlisted rates and indexes out of range both end at the first entry: 22050 gives index 0, and
  // -1 and 4 give 12000. Index 3 is the last one accepted.
  EXPECT_EQ(AacRateIndex(20000), 2);
  EXPECT_EQ(AacRateIndex(22050), 0);
  EXPECT_EQ(AacRateOfIndex(3), 24000);
  EXPECT_EQ(AacRateOfIndex(-1), 12000);
  EXPECT_EQ(AacRateOfIndex(4), 12000);

  EXPECT_EQ(ClampValue(1, kMinVideoBitRate, kMaxVideoBitRate), 65536);
  // The value must be clamped while it still has 64 bits. The low 32 bits of 2^40 are all zero, so
  // narrowing it first would give the minimum instead of 32000000. The cast comes before the shift
  // because shifting a 32-bit int by 40 is undefined.
  EXPECT_EQ(ClampValue(int64_t{1} << 40, kMinVideoBitRate, kMaxVideoBitRate), 32000000);
  EXPECT_EQ(ClampValue(-5, kMinEncodeWidth, kMaxEncodeWidth), 128);
  EXPECT_EQ(ClampValue(3000, kMinEncodeHeight, kMaxEncodeHeight), 2048);

  // The second argument is a count, so 9 is the last valid index of ten, and 10 is already
  // outside.
  EXPECT_EQ(ChoiceIndex(9, 10), 9);
  EXPECT_EQ(ChoiceIndex(10, 10), 0);
  EXPECT_EQ(ChoiceIndex(-1, 3), 0);
}

// Which change asks for a reset on which running machine.
TEST(OptionsLogicTest, SpectrumResetReasons) {
  struct Case {
    const char* name;
    // A plain function pointer is enough, as the lambdas below capture nothing and so convert to
    // it.
    void (*change)(SpectrumHardware&);
    Model model;
    bool multiface;
    bool kempston;
    bool reset;
  };
  // Each lambda flips its field instead of setting it, so the copy differs from the original
  // whatever the default is.
  auto late = [](SpectrumHardware& h) { h.lateTimings = !h.lateTimings; };
  auto issue = [](SpectrumHardware& h) { h.issue2 = !h.issue2; };
  auto driveB = [](SpectrumHardware& h) { h.plus3DriveB = !h.plus3DriveB; };
  auto mf128 = [](SpectrumHardware& h) { h.multiface128 = !h.multiface128; };
  auto mfVisible = [](SpectrumHardware& h) { h.multiface1Visible = !h.multiface1Visible; };
  auto kempston = [](SpectrumHardware& h) { h.genuineKempston = !h.genuineKempston; };
  // A changed setting counts only where it has an effect: each is tried on a model or with an
  // attachment that makes it matter, and again without. The last row has both attachment flags
  // set, yet with no machine there is nothing to reset.
  const Case cases[] = {
      {"late on 48K", late, Model::spectrum_48k, false, false, true},
      {"late on 128K", late, Model::spectrum_128k, false, false, true},
      {"late on +2", late, Model::spectrum_plus2, false, false, false},
      {"issue on 16K", issue, Model::spectrum_16k, false, false, true},
      {"issue on 48K", issue, Model::spectrum_48k, false, false, true},
      {"issue on 128K", issue, Model::spectrum_128k, false, false, false},
      {"drive B on +3", driveB, Model::spectrum_plus3, false, false, true},
      {"drive B on +2A", driveB, Model::spectrum_plus2A, false, false, false},
      {"MF128 on 48K with MF", mf128, Model::spectrum_48k, true, false, true},
      {"MF128 on 48K without", mf128, Model::spectrum_48k, false, false, false},
      {"MF128 on 128K with MF", mf128, Model::spectrum_128k, true, false, false},
      {"MF1 visible on +3 with MF", mfVisible, Model::spectrum_plus3, true, false, true},
      {"MF1 visible without MF", mfVisible, Model::spectrum_48k, false, false, false},
      {"Kempston with it", kempston, Model::spectrum_plus2A, false, true, true},
      {"Kempston without it", kempston, Model::spectrum_48k, false, false, false},
      {"issue with no machine", issue, Model::none, true, true, false},
  };
  for (const Case& c : cases) {
    SpectrumHardware before;
    SpectrumHardware after = before;
    c.change(after);
    // The whole mask is compared, so a reason other than MachineConfig would fail the case too.
    EXPECT_EQ(SpectrumResetReasons(before, after, c.model, c.multiface, c.kempston),
              c.reset ? uint32_t{MachineConfig} : 0u)
        << c.name;
  }
  // Model and both flags would let several settings ask for a reset, so the 0 here comes from the
  // settings being equal.
  SpectrumHardware same;
  EXPECT_EQ(SpectrumResetReasons(same, same, Model::spectrum_48k, true, true), 0u);
}

TEST(OptionsLogicTest, Zx8xResetReasons) {
  Zx8xHardware before;
  // One copy carries two changes, so their reasons must come back combined. The same pair gives 0
  // on a ZX81, because only the running model's own settings are compared.
  Zx8xHardware zx80Both = before;
  zx80Both.zx80RAM = 1;
  zx80Both.zx80UseZX81ROM = true;
  EXPECT_EQ(Zx8xResetReasons(before, zx80Both, Model::zx80), uint32_t{RamSize | MachineConfig});
  EXPECT_EQ(Zx8xResetReasons(before, zx80Both, Model::zx81), 0u);
  Zx8xHardware zx81 = before;
  zx81.zx81RAM = 1;
  EXPECT_EQ(Zx8xResetReasons(before, zx81, Model::zx81), uint32_t{RamSize});
  EXPECT_EQ(Zx8xResetReasons(before, zx81, Model::spectrum_48k), 0u);
  EXPECT_EQ(Zx8xResetReasons(before, zx81, Model::none), 0u);
  Zx8xHardware ace = before;
  ace.jupiterRAM = 3;
  EXPECT_EQ(Zx8xResetReasons(before, ace, Model::ace), uint32_t{RamSize});
  EXPECT_EQ(Zx8xResetReasons(before, ace, Model::zx80), 0u);
}

TEST(OptionsLogicTest, PeripheralsListedPerModel) {
  auto listed = [](Model model) {
    std::vector<int32_t> ids;
    // The range starts below the first id and runs well past 30, the highest one expected, so an
    // id wrongly accepted at either end would show up in the lists.
    for (int32_t id = -1; id <= 40; ++id) {
      if (IsPeripheralSupportedByModel(id, model)) ids.push_back(id);
    }
    return ids;
  };
  EXPECT_EQ(listed(Model::zx80), (std::vector<int32_t>{6, 9}));
  EXPECT_EQ(listed(Model::ace), (std::vector<int32_t>{10, 11, 15, 20, 21, 23}));
  EXPECT_EQ(listed(Model::zx81), (std::vector<int32_t>{6, 9, 19, 24, 28, 29, 30}));
  EXPECT_EQ(listed(Model::spectrum_plus3), (std::vector<int32_t>{0, 1, 2, 3, 13, 22, 26, 27}));
  EXPECT_EQ(listed(Model::spectrum_128k), (std::vector<int32_t>{0, 1, 2, 3, 4, 5, 6, 13, 22, 26, 27}));
  // The 128K list is this one without 7, 8, 12, 14, 16, 17 and 25, and the +3 loses 4, 5 and 6
  // besides.
  EXPECT_EQ(listed(Model::spectrum_48k),
            (std::vector<int32_t>{0, 1, 2, 3, 4, 5, 6, 7, 8, 12, 13, 14, 16, 17, 22, 25, 26, 27}));
  EXPECT_EQ(listed(Model::spectrum_16k), listed(Model::spectrum_48k));
  EXPECT_EQ(listed(Model::spectrum_plus2A), listed(Model::spectrum_plus3));
  EXPECT_TRUE(listed(Model::none).empty());
  // Id 18 is in none of the lists above.
  for (Model model : {Model::spectrum_48k, Model::zx81, Model::ace}) {
    EXPECT_FALSE(IsPeripheralSupportedByModel(18, model));
  }
}

}  // namespace
