// Keyboard assist and error reports of the ZX80 and ZX81 ROMs: the keys of
// each character code, readiness, the cursor and the editor, hold counts,
// load commands and the reports, on machines booted to their BASIC.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/basic/zx_machine_texts.h"
#include "core/models/zx8x/zx81_keys.h"
#include "settings_value.h"
#include "zx81_rig.h"

namespace {

using BasicRig = zx81basictest::Rig;
using Keys = std::vector<uint16_t>;

// Sets a setting for one test and puts it back.
// Both error settings of the rig's host for a scope.
class ShowBasicErrors {
 public:
  ShowBasicErrors(BasicRig& rig, bool on)
      : zx80_(rig.host.Settings().ZX80ShowBASICErrors, on),
        zx81_(rig.host.Settings().ZX81ShowBASICErrors, on) {}

 private:
  velvtest::ScopedSetting<bool> zx80_;
  velvtest::ScopedSetting<bool> zx81_;
};

TEST(ZX81Keystrokes, EachCodeByTheROMsKeyboard) {
  struct Case {
    bool zx80;
    std::vector<uint8_t> codes;
    Status status;
    Keys keys;
  } cases[] = {
      // ZX81: keyword keys alone, FUNCTION before the function keys, Shift.
      {false, {245}, Status::ok, {0xFF19}},                  // PRINT: P
      {false, {64}, Status::ok, {0x001E, 0xFF0E}},           // RND: FUNCTION, T
      {false, {0, 38, 28}, Status::ok, {0xFF23, 0xFF05, 0xFF14}},  // blank, A, 0
      {false, {11, 26, 27}, Status::ok, {0x0019, 0x0024, 0xFF24}},  // " with Shift+P, both points
      {false, {195}, Status::ok, {0xFFFF}},                 // an empty step
      {false, {193, 218, 255}, Status::ok, {0x001E, 0xFF03, 0x0010, 0xFF01}},  // AT, **, COPY
      // Block graphics and inverse characters in graphics mode (GRAPHICS is
      // Shift+9), switched on before a run of them and off after it: the
      // inverse " and A by the plain ones' keys, graphics by Shift and the
      // keys that carry them, the inverse blank by Space.
      {false, {139, 166}, Status::ok, {0x0015, 0x0019, 0xFF05, 0x0015}},
      {false, {38, 5, 39}, Status::ok, {0xFF05, 0x0015, 0x0013, 0x0015, 0xFF27}},  // A, S+5, B
      {false, {129, 130, 11}, Status::ok, {0x0015, 0x000A, 0x000B, 0x0015, 0x0019}},  // S+Q, S+W; "
      {false, {1, 10, 128, 138}, Status::ok, {0x0015, 0x000F, 0x0006, 0xFF23, 0x0008, 0x0015}},
      {false, {38, 112, 39}, Status::bad_param, {0xFF05}},  // a control code stops it
      {false, {67}, Status::bad_param, {}},
      // ZX80: its own keyword keys and shifted symbols.
      {true, {1, 12, 26}, Status::ok, {0x001D, 0x0023, 0x0024}},
      {true, {212, 243, 254, 255}, Status::ok, {0x001D, 0xFF26, 0xFF1D, 0xFF00}},  // ", NEW (N), REM (Y), Shift
      {true, {230, 240}, Status::ok, {0xFF05, 0xFF20}},  // A, K
      {true, {241}, Status::bad_param, {}},
      {true, {245}, Status::bad_param, {}},
      {true, {11}, Status::bad_param, {}},
      {true, {192}, Status::bad_param, {}},
  };
  EXPECT_EQ(zx81_keys::kGraphics, ZX81KeyFromName("9"));  // with Shift, key number 0
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << (c.zx80 ? "ZX80 " : "ZX81 ") << int(c.codes.front()));
    Keys keys;
    EXPECT_EQ(zx81_keys::AppendKeystrokes(c.zx80, c.codes, keys), c.status);
    EXPECT_EQ(keys, c.keys);
  }
}

class ZX81Booted : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(rig.Boot()); }
  BasicRig rig{Model::zx81};
};

class ZX80Booted : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(rig.Boot()); }
  BasicRig rig{Model::zx80};
};

TEST_F(ZX81Booted, ALineBecomesKeysAndItsText) {
  EXPECT_EQ(rig.m->GetCursorMode(), 'K');
  std::optional<int32_t> error;
  EXPECT_EQ(rig.m->GetEditorState(error), 0);
  EXPECT_FALSE(error);
  EXPECT_TRUE(rig.m->IsReadyForKeystroke());

  KeyboardAssistRequest request;
  request.sendEnter = true;
  request.keys = {1, 2, 3};  // replaced
  ASSERT_EQ(rig.m->TextToKeystrokes("PRINT RND", request), Status::ok);
  EXPECT_EQ(request.keys, (Keys{0xFF19, 0x001E, 0xFF0E, 0xFF1E}));
  EXPECT_EQ(request.text, "PRINT RND");

  // Away from the editor the cursor is unknown.
  rig.m->GetZ80().IY.W = 0x4001;
  EXPECT_EQ(rig.m->GetCursorMode(), '?');
  EXPECT_FALSE(rig.m->IsReadyForKeystroke());
}

TEST_F(ZX81Booted, KeyHoldGrowsWithTheEditLine) {
  EXPECT_EQ(rig.m->GetKeyHoldCount(), 36);
  // An edit line of n characters at 0x7000, the calculator stack after it.
  const uint16_t eline = 0x7000;
  struct Case {
    uint16_t characters;
    int32_t hold;
  } cases[] = {{25, 36}, {26, 72}, {35, 72}, {36, 108}, {46, 144}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.characters);
    for (uint16_t i = 0; i < c.characters; ++i) rig.m->WriteByte(static_cast<uint16_t>(eline + i), 38);
    rig.m->WriteByte(0x4014, eline & 0xFF);
    rig.m->WriteByte(0x4015, eline >> 8);
    const uint16_t stkend = static_cast<uint16_t>(eline + c.characters + 2);
    rig.m->WriteByte(0x401C, stkend & 0xFF);
    rig.m->WriteByte(0x401D, stkend >> 8);
    EXPECT_EQ(rig.m->GetKeyHoldCount(), c.hold);
  }
  // A stack end that does not lie past the edit line.
  rig.m->WriteByte(0x401C, eline & 0xFF);
  rig.m->WriteByte(0x401D, eline >> 8);
  EXPECT_EQ(rig.m->GetKeyHoldCount(), 36);
}

TEST_F(ZX81Booted, AnErrorIsReportedOnceWhenItComes) {
  ShowBasicErrors on(rig, true);
  EXPECT_FALSE(rig.m->GetErrorReport());  // no report: remembered as none
  ASSERT_TRUE(rig.Type("PRINT X"));       // variable not found
  std::vector<std::string> reports;
  for (int i = 0; i < 20; ++i) {
    rig.Run(1);
    if (auto report = rig.m->GetErrorReport()) reports.push_back(*report);
  }
  // The report came from the edit line: no line number.
  EXPECT_EQ(reports, std::vector<std::string>{"BASIC error 2 (Variable not found)"});
  std::optional<int32_t> error;
  EXPECT_EQ(rig.m->GetEditorState(error), 2);
  EXPECT_EQ(error, 2);

  // The same code again only after a spell without an error; a line number
  // from a program line.
  rig.m->WriteByte(0x4000, 2);
  EXPECT_FALSE(rig.m->GetErrorReport());
  rig.m->WriteByte(0x4000, 0xFF);
  EXPECT_FALSE(rig.m->GetErrorReport());
  rig.m->WriteByte(0x4000, 2);
  rig.m->WriteByte(0x4007, 20);
  rig.m->WriteByte(0x4008, 0);
  EXPECT_EQ(rig.m->GetErrorReport(), "BASIC error 3 (Subscript wrong) at line 20");
  EXPECT_FALSE(rig.m->GetErrorReport());

  // Switched off, nothing; switched on again, the error showing is not new.
  {
    ShowBasicErrors off(rig, false);
    rig.m->WriteByte(0x4000, 0xFF);
    EXPECT_FALSE(rig.m->GetErrorReport());
    rig.m->WriteByte(0x4000, 2);
    EXPECT_FALSE(rig.m->GetErrorReport());
  }
  EXPECT_FALSE(rig.m->GetErrorReport());
}

TEST(ZX81LoadCommand, OneKilobyteTypesALineNumber) {
  BasicRig one(Model::zx81, 1024);
  EXPECT_EQ(one.m->GetAutoLoadCommand(), "0 LOAD\"\"");
  BasicRig two(Model::zx81, 2048);
  EXPECT_EQ(two.m->GetAutoLoadCommand(), "LOAD\"\"");
  BasicRig zx80(Model::zx80);
  EXPECT_EQ(zx80.m->GetAutoLoadCommand(), "LOAD");
  EXPECT_EQ(zx80.m->GetKeyHoldCount(), 18);
}

TEST(ZX81ErrorCodes, RangeAndTextByROM) {
  BasicRig zx81(Model::zx81);
  BasicRig zx80(Model::zx80);
  EXPECT_TRUE(zx81.m->IsValidErrorCode(15));
  EXPECT_FALSE(zx81.m->IsValidErrorCode(16));
  EXPECT_TRUE(zx81.m->IsValidErrorCode(0x100 + 3));  // the low 8 bits count
  EXPECT_TRUE(zx80.m->IsValidErrorCode(9));
  EXPECT_FALSE(zx80.m->IsValidErrorCode(10));
  EXPECT_EQ(zx81.m->GetErrorCodeText(2), "Variable not found");
  EXPECT_EQ(zx80.m->GetErrorCodeText(12), "<Bad Error # 12>");
}

TEST(ZX81SystemVariables, TablesOfTheROMNotTheModel) {
  SystemVariableTables tables{};
  BasicRig zx81(Model::zx81);
  zx81.m->GetSystemVariableTables(tables);
  EXPECT_EQ(zx81.host.tablesAskedFor, 7);
  BasicRig zx80(Model::zx80);
  zx80.m->GetSystemVariableTables(tables);
  EXPECT_EQ(zx80.host.tablesAskedFor, 6);
  // A ZX80 running the ZX81 ROM is a ZX81 to its BASIC.
  zx80.host.Settings().ZX80UseZX81ROM = true;
  ZX81 upgraded(static_cast<int32_t>(Model::zx80), zx80.host);
  zx80.host.Settings().ZX80UseZX81ROM = false;
  upgraded.GetSystemVariableTables(tables);
  EXPECT_EQ(zx80.host.tablesAskedFor, 7);
  EXPECT_EQ(upgraded.GetAutoLoadCommand(), "LOAD\"\"");
}

TEST_F(ZX80Booted, ReadinessReportsAndTheSpaceAfterAnError) {
  ShowBasicErrors on(rig, true);
  EXPECT_EQ(rig.m->GetCursorMode(), 'K');
  std::optional<int32_t> error;
  EXPECT_EQ(rig.m->GetEditorState(error), 0);

  // Ready only six FRAMES counts after it was first seen waiting.
  auto setFrames = [&](uint16_t frames) {
    rig.m->WriteByte(0x401E, frames & 0xFF);
    rig.m->WriteByte(0x401F, frames >> 8);
  };
  setFrames(1000);
  EXPECT_FALSE(rig.m->IsReadyForKeystroke());  // stamps 1000
  setFrames(1005);
  EXPECT_FALSE(rig.m->IsReadyForKeystroke());
  setFrames(1006);
  EXPECT_TRUE(rig.m->IsReadyForKeystroke());  // stamps 1006
  EXPECT_FALSE(rig.m->IsReadyForKeystroke());

  KeyboardAssistRequest request;
  ASSERT_EQ(rig.m->TextToKeystrokes("RUN", request), Status::ok);
  EXPECT_EQ(request.keys, Keys{0xFF0D});  // R
  // A report shows (FLAGS bit 7): the first key clears it.
  rig.m->WriteByte(0x4001, static_cast<uint8_t>(rig.m->ReadByte(0x4001) | 0x80));
  rig.m->WriteByte(0x4000, 1);  // report 2
  rig.m->WriteByte(0x4002, 0xFE);
  rig.m->WriteByte(0x4003, 0xFF);
  ASSERT_EQ(rig.m->TextToKeystrokes("RUN", request), Status::ok);
  EXPECT_EQ(request.keys, (Keys{0xFF23, 0xFF0D}));

  // The report, once, at the first ready check that sees bit 7 come on.
  setFrames(1012);
  EXPECT_EQ(rig.m->GetErrorReport(), "BASIC error 2 (Variable not found)");
  setFrames(1018);
  EXPECT_FALSE(rig.m->GetErrorReport());
}

}  // namespace
