// velv functions for BASIC tokens and keyboard assist on the 48K, the 128K,
// the ZX81 and the Jupiter Ace.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "core/basic/basic_tokeniser.h"
#include "core/models/ace/jupiter.h"
#include "core/models/spectrum/speccy128.h"
#include "core/models/spectrum/speccy48.h"
#include "core/models/zx8x/zx81.h"
#include "core/scripting/lua_interface.h"
#include "fake_host.h"
#include "lua_test_util.h"
#include "platform/folders.h"
#include "velv_cases.h"

using luatest::Eval;
using luatest::FakeHost;
using luatest::RunCases;

namespace {

// Runs short Lua snippets through a script state and compares the text they return, first with no
// machine and then with different models plugged in. The script functions find the machine through
// m_host.machine, which Use replaces, so one Lua state serves several models within a test.
// Results are checked as text, against the C++ tokeniser, or in the machine's keyboard queue.
class VelvBasicText : public ::testing::Test {
 protected:
  void SetUp() override {
    if (const char* base = std::getenv("VELVANE_BASE")) {
      FoldersWin::Get().SetBaseFolder(base, AppMode::Development);
    }
    m_lua = LuaInterface::Create(m_host.Self());
  }
  // Replacing m_machine destroys the previous machine, so a reference returned by an earlier call
  // must not be used after the next one. The host's pointer is set again straight afterwards for
  // the same reason.
  template <typename M>
  M& Use(Model model) {
    auto machine = std::make_unique<M>(static_cast<int32_t>(model), m_host);
    // EXPECT rather than ASSERT, because ASSERT does not compile in a function that returns a
    // value.
    EXPECT_EQ(machine->Initialise(), Status::ok);
    M& ref = *machine;
    m_machine = std::move(machine);
    m_host.machine = m_machine.get();
    return ref;
  }
  std::string Lua(const std::string& code) { return Eval(*m_lua, code); }

  // Declared first so that it is destroyed last: the machine and the Lua state were both built on
  // it.
  FakeHost m_host;
  std::unique_ptr<Machine> m_machine;
  std::unique_ptr<LuaInterface> m_lua;
};

// The tokens as a list of decimal byte values.
const char* kBytes =
    "(function(s, t) local o = {s} for i = 1, #t do o[#o + 1] = t:byte(i) end "
    "return table.concat(o, ' ') end)(velv.tokenise_into_basic('10 PRINT 1'))";

TEST_F(VelvBasicText, TokensDependOnTheModel) {
  // Runs before Use, so the host has no machine: 19 is the status for that, and expansion hands
  // its text back unchanged.
  EXPECT_EQ(RunCases(*m_lua, {{"velv.tokenise_into_basic('PRINT')", "19,"},
                              {"velv.expand_basic_command('print 1')", "19,print 1"},
                              {"velv.is_system_ready_for_keyboard_assist()", "false"},
                              {"velv.get_system_editor_cursor_mode()", "nil"},
                              {"velv.keyboard_assist('x')", "19"},
                              {"velv.keyboard_assist_select_system_menu()", "19"},
                              {"velv.is_keyboard_assist_active()", "false"},
                              {"velv.stop_keyboard_assist()", ""},
                              {"velv.tokenise_into_basic()", "error: bad argument #1"}}),
            "");

  Use<Speccy48>(Model::spectrum_48k);
  // PRINT is one token byte (245 on the Spectrum); the digits stay characters.
  const std::string spectrum = Lua(std::string("return ") + kBytes);
  // The leading 0 is the status, 49 48 are the characters of the line number 10, and the source's
  // spaces yield no bytes.
  EXPECT_EQ(spectrum, "0 49 48 245 49");
  EXPECT_EQ(Lua("local s, t = velv.expand_basic_command('10 print 1') return s .. '|' .. t"),
            "0|10 PRINT 1");

  Use<ZX81>(Model::zx81);
  const std::string zx81 = Lua(std::string("return ") + kBytes);
  // The expected bytes come from the tokeniser itself, so this checks that the script call passes
  // the current model on, not which codes the ZX81 uses.
  std::vector<uint8_t> expected;
  ASSERT_EQ(TokeniseBASIC("10 PRINT 1", expected, Model::zx81), Status::ok);
  std::string text = "0";
  for (uint8_t b : expected) text += " " + std::to_string(b);
  EXPECT_EQ(zx81, text);
  EXPECT_NE(zx81, spectrum);
}

TEST_F(VelvBasicText, KeyboardAssistFlagsAndMenu) {
  Speccy48& m48 = Use<Speccy48>(Model::spectrum_48k);
  EXPECT_EQ(Lua("return velv.keyboard_assist('PRINT', false)"), "0");
  ASSERT_EQ(m48.Spooler().GetKeyboardAssistQueueLength(), 1u);
  const std::size_t withoutEnter = m48.Spooler().GetKeyboardAssistQueueLength();
  EXPECT_EQ(Lua("return velv.is_keyboard_assist_active()"), "true");
  Lua("velv.stop_keyboard_assist()");
  EXPECT_EQ(m48.Spooler().GetKeyboardAssistQueueLength(), 0u);
  EXPECT_EQ(Lua("return velv.is_keyboard_assist_active()"), "false");
  (void)withoutEnter;

  // 0 is not a boolean: ENTER is pressed. Compare the queued requests.
  EXPECT_EQ(Lua("return velv.keyboard_assist('PRINT', 0)"), "0");
  const std::vector<std::string> withEnter = [&] {
    std::vector<std::string> lines;
    m48.StateDump().DumpKeyboardAssist(lines);
    return lines;
  }();
  // Stopping first empties the queue, so the dump holds one request and can differ only by the
  // ENTER flag.
  Lua("velv.stop_keyboard_assist() velv.keyboard_assist('PRINT', false)");
  std::vector<std::string> noEnter;
  m48.StateDump().DumpKeyboardAssist(noEnter);
  EXPECT_NE(withEnter, noEnter);
  Lua("velv.stop_keyboard_assist() velv.keyboard_assist('PRINT')");
  std::vector<std::string> byDefault;
  m48.StateDump().DumpKeyboardAssist(byDefault);
  EXPECT_EQ(byDefault, withEnter);

  EXPECT_EQ(Lua("return velv.keyboard_assist_select_system_menu(2)"), "7");

  // This destroys the 48K, so m48 is dangling from here on.
  Use<Jupiter>(Model::ace);
  EXPECT_EQ(Lua("return velv.get_system_editor_cursor_mode()"), "nil");
}

}  // namespace
