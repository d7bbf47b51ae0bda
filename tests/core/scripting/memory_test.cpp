// velv functions for speed, pausing, full addresses and memory, run by
// scripts against a 48K machine behind a stand-in host.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "core/database/config.h"
#include "platform/folders.h"
#include "core/foundations/formatting.h"
#include "core/models/spectrum/speccy48.h"
#include "core/scripting/lua_interface.h"
#include "fake_host.h"
#include "lua_test_util.h"
#include "test_support.h"

using luatest::Eval;
using luatest::FakeHost;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Pair;

namespace {

// Each test runs script text through Lua() and checks the effect from the C++ side, on the machine
// or in what the host recorded. SetUp order matters: the machine is built and initialised before
// the host is pointed at it, and the Lua interface is created last, from a host that already has
// its machine. A test may repoint m_host.machine, and later script calls then act on the new
// target.
class VelvMemory : public ::testing::Test {
 protected:
  void SetUp() override {
    // Done before the machine is constructed, so a path lookup during Initialise already sees this
    // folder. Without the variable the folder setting is left as it was.
    if (const char* base = std::getenv("VELVANE_BASE")) {
      FoldersWin::Get().SetBaseFolder(base, AppMode::Development);
    }
    m_machine = std::make_unique<Speccy48>(static_cast<int32_t>(Model::spectrum_48k), m_host);
    ASSERT_EQ(m_machine->Initialise(), Status::ok);
    m_host.machine = m_machine.get();
    m_lua = LuaInterface::Create(m_host.Self());
  }
  void TearDown() override { EXPECT_TRUE(luatest::CarriesHost(*m_lua, m_host)); }

  std::string Lua(const std::string& code) { return Eval(*m_lua, code); }

  // Members are destroyed in reverse order: the interface goes first, then the machine, then the
  // host that both were given. Keep this order when adding members.
  FakeHost m_host;
  std::unique_ptr<Speccy48> m_machine;
  std::unique_ptr<LuaInterface> m_lua;
};

TEST_F(VelvMemory, ScriptWritesAndReadsRAM) {
  EXPECT_EQ(Lua("return velv.poke(32768, 300)"), std::to_string(m_machine->ReadByte(32768)));
  // 300 is 0x12C, and its low byte 0x2C is 44.
  EXPECT_EQ(m_machine->ReadByte(32768), 44);  // only the low 8 bits
  EXPECT_EQ(Lua("return velv.peek(32768)"), "44");
  // poke returns the byte it replaces, so this gives 44 while 7 is stored.
  EXPECT_EQ(Lua("return velv.poke(32768, 7)"), "44");
  // One entry for each of the two pokes; the peek between them added none.
  EXPECT_THAT(m_host.deferred, ElementsAre(Pair(32, 0), Pair(32, 0)));

  // The full forms name the page the byte lives in.
  const int32_t page = static_cast<int32_t>(m_machine->Memory().GetSlotRAMPage(32768 >> 10));
  // Zeroed first so that the old value poke_a returns below is known.
  m_machine->WriteByte(32769, 0);
  // Addresses 32768 and 32769 share the 1K slot 32 (32768 >> 10), so the page looked up for the
  // first holds for the second.
  EXPECT_EQ(Lua("return table.concat({velv.poke_a(32769, 9)}, ',')"),
            "0,32769," + std::to_string(page));
  // For a RAM address the third result is the page and the fourth is nil, which needs tostring
  // because Lua cannot concatenate nil.
  EXPECT_EQ(Lua("local v, a, r, o = velv.peek_a(32769) return v .. ',' .. a .. ',' .. r .. ',' .. tostring(o)"),
            "9,32769," + std::to_string(page) + ",nil");

  // A number gives one byte and a string one byte per character, so 1, 'A', 'B' and 2 make four
  // and the empty string adds nothing.
  EXPECT_EQ(Lua("return velv.poke_m(40000, 1, 'AB', 2, '')"), "4");
  EXPECT_THAT(m_machine->Memory().ReadMemoryBlock(40000, 4), ElementsAre(1, 65, 66, 2));
  EXPECT_EQ(m_host.deferred.size(), 3u);  // poke_m defers nothing
  EXPECT_THAT(Lua("return velv.poke_m(40000, 9, 256)"),
              HasSubstr("val at argument #3 is out of range (256)"));
  EXPECT_EQ(m_machine->ReadByte(40000), 9);  // written before the error
}

TEST_F(VelvMemory, ROMIsReadButNotWritten) {
  const auto rom = velvtest::ReadFileBytes(velvtest::SharedPath("roms/48.rom"));
  ASSERT_EQ(rom.size(), 16384u);
  EXPECT_EQ(Lua("return velv.peek(0)"), std::to_string(rom[0]));
  // The old byte comes back as usual even though the write has no effect.
  EXPECT_EQ(Lua("return velv.poke(0, 1)"), std::to_string(rom[0]));
  EXPECT_EQ(m_machine->ReadByte(0), rom[0]);
  // For a ROM address the results swap roles: the RAM page is nil and the ROM number is filled in.
  EXPECT_EQ(Lua("local v, a, r, o = velv.poke_a(0x3D08, 1) return tostring(r) .. ',' .. o"), "nil,0");
  // poke_m wraps from 65535 to 0, where the ROM stays as it is.
  EXPECT_EQ(Lua("return velv.poke_m(65535, 1, 2)"), "2");
  EXPECT_EQ(m_machine->ReadByte(65535), 1);
  EXPECT_EQ(m_machine->ReadByte(0), rom[0]);

  PageDescriptor where;
  m_machine->Memory().PeekMemory(where);
  std::string text = PageDescriptorToString(where);
  // The C++ text may be padded on the left while the script's is not, so leading spaces go before
  // the two are compared.
  text.erase(0, text.find_first_not_of(' '));
  EXPECT_EQ(Lua("return velv.get_full_address_str(0)"), text);
  EXPECT_EQ(text.rfind("SPEC:", 0), 0u);
}

TEST_F(VelvMemory, AddressArguments) {
  // 0x5A is 90, the result the successful peeks below expect.
  m_machine->WriteByte(16384, 0x5A);
  struct Case {
    const char* call;
    const char* result;
  } cases[] = {
      {"velv.peek(16384, 255, 255)", "90"},
      {"velv.peek(16384, 2.0)", "90"},  // a float page counts as absent
      {"velv.peek('16384')", "90"},
      {"velv.peek('$4000')", "90"},
      {"velv.peek(65536)", "address out of range (65536)"},
      {"velv.peek(-1)", "address out of range (-1)"},
      {"velv.peek(16384, 10)", "invalid ram value (10)"},
      {"velv.peek(16384, 255, 21)", "invalid rom value (21)"},
      {"velv.peek('nonsense:1')", "invalid page descriptor (nonsense:1)"},
      {"velv.peek({})", "bad argument #1 to 'peek' (number expected, got table)"},
      {"velv.peek(1.5)", "number has no integer representation"},
      {"velv.poke(70000, 1)", "poke: address out of range (70000)"},
      {"velv.poke(16384, 1, 21)", "poke: page number out of range (21)"},
      {"velv.poke('x:1', 1)", "poke: invalid page descriptor (x:1)"},
      {"velv.poke(16384)", "bad argument #2 to 'poke' (number expected, got no value)"},
      {"velv.poke_m(-5, 1)", "address out of range (-5)"},
      {"select('#', velv.get_full_address(16384))", "3"},
  };
  // A substring match lets a Lua error carry a position or other prefix around the expected words.
  for (const Case& c : cases) {
    EXPECT_THAT(Lua(std::string("return ") + c.call), HasSubstr(c.result)) << c.call;
  }
  // The four results run together: true, 49152, 5 and nil. The page comes from the text, not from
  // what is paged in.
  EXPECT_EQ(Lua("local ok, a, r, o = velv.get_full_address_from_str('RAM05:49152') "
                "return tostring(ok) .. a .. r .. tostring(o)"),
            "true491525nil");
  // Text without an address gives false and raises no error.
  EXPECT_EQ(Lua("return velv.get_full_address_from_str('RAM05:')"), "false");
}

TEST_F(VelvMemory, ClearAndRandomiseRAM) {
  EXPECT_EQ(Lua("velv.clear_ram(7) return velv.peek(30000) + velv.peek(65535)"), "14");
  EXPECT_EQ(Lua("velv.clear_ram(1.0) return velv.peek(30000)"), "0");  // a float counts as absent
  EXPECT_THAT(Lua("velv.clear_ram(256)"),
              HasSubstr("clear_ram: initialisation value out of range (256)"));

  // Two machines with the same RAM-fill seed end up with the same RAM.
  Speccy48 other(static_cast<int32_t>(Model::spectrum_48k), m_host);
  ASSERT_EQ(other.Initialise(), Status::ok);
  other.SetRAMFillSeed(99);
  m_machine->SetRAMFillSeed(99);
  Lua("velv.randomise_ram()");
  // A copy, so it can be compared after the host has moved on to the other machine.
  std::vector<uint8_t> first = m_machine->GetRAM();
  // The interface is not rebuilt: the functions ask the host for its machine on each call.
  m_host.machine = &other;
  Lua("velv.randomise_ram(1)");  // not a boolean: the default (false) applies
  EXPECT_EQ(other.GetRAM(), first);
  // The seeds must still agree after the fill, so a further fill would match as well.
  EXPECT_EQ(other.GetRAMFillSeed(), m_machine->GetRAMFillSeed());
  // Guards against two fills that agree only because both left zeros.
  EXPECT_NE(first[0] | first[1], 0);

  // With the flag the host's random numbers fill the words, low byte first.
  m_host.nextRandom = 0x1234;
  Lua("velv.randomise_ram(true)");
  // The first word 0x1234 is stored as 34 12. The host's next number is one higher, 0x1235, so
  // byte 2 is 0x35.
  EXPECT_EQ(other.GetRAM()[0], 0x34);
  EXPECT_EQ(other.GetRAM()[1], 0x12);
  EXPECT_EQ(other.GetRAM()[2], 0x35);
}

TEST_F(VelvMemory, SpeedThrottleAndPause) {
  // Too high a speed is cut to the limit, while 0 below raises an error.
  EXPECT_EQ(Lua("return velv.set_speed(250000)"), "100000");
  EXPECT_EQ(Config::Get().EmulationSpeedPercent, 100000);
  EXPECT_EQ(Lua("return velv.set_speed(100)"), "100");
  EXPECT_EQ(Lua("return velv.get_speed()"), "100");
  EXPECT_THAT(Lua("return velv.set_speed(0)"), HasSubstr("set_speed: speed out of range (0)"));
  EXPECT_THAT(Lua("return velv.set_speed('fast')"), HasSubstr("bad argument #1 to 'set_speed'"));

  // throttle returns the state before the call, so the same call gives true and then false.
  EXPECT_EQ(Lua("return velv.throttle(false)"), "true");
  EXPECT_EQ(Lua("return velv.throttle(false)"), "false");
  // Two calls but one notification: setting the state it already has is not reported.
  EXPECT_THAT(m_host.notifications, ElementsAre(Pair(9, 0)));
  EXPECT_EQ(Lua("return velv.throttle(0)"), "false");  // 0 is no boolean: on
  EXPECT_TRUE(m_host.throttle);

  m_host.notifications.clear();
  // pause also returns the earlier state, and the host starts out paused. With no argument it
  // pauses.
  EXPECT_EQ(Lua("return velv.pause(false)"), "true");
  EXPECT_EQ(Lua("return velv.is_paused()"), "false");
  EXPECT_EQ(Lua("return velv.pause()"), "false");
  EXPECT_EQ(Lua("return velv.is_paused()"), "true");
  EXPECT_EQ(Lua("return velv.pause(true)"), "true");
  // The last pause(true) found the machine already paused and added no entry.
  EXPECT_THAT(m_host.notifications, ElementsAre(Pair(7, 0), Pair(7, 1)));
}

TEST_F(VelvMemory, NoMachineIsALuaError) {
  // The machine is looked up at call time, so removing it after the interface exists must give an
  // error that names the function, not a crash.
  m_host.machine = nullptr;
  EXPECT_THAT(Lua("return velv.peek(0)"), HasSubstr("peek: no machine"));
  EXPECT_THAT(Lua("return velv.poke(0, 0)"), HasSubstr("poke: no machine"));
  EXPECT_THAT(Lua("velv.clear_ram()"), HasSubstr("clear_ram: no machine"));
}

}  // namespace
