// Scripts in a real host: the host's engine, script files loaded through the
// load pipeline and resumed by its ticks, snippets under the watchdog, and
// the memory, speed and pause functions bound to the host and its 48K.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/database/config.h"
#include "core/foundations/data_source.h"
#include "platform/folders.h"
#include "core/foundations/velvy_log.h"
#include "core/machine/breakpoint.h"
#include "core/host/machine_host.h"
#include "core/machine/machine.h"
#include "core/machine/observer.h"
#include "core/scripting/lua_binding.h"
#include "core/scripting/lua_interface.h"
#include "lua_test_util.h"
#include "test_support.h"

using ::testing::Contains;
using ::testing::HasSubstr;
using ::testing::Pair;

namespace {

// Keeps each notification as a (code, value) pair in order of arrival, so a test can compare an
// exact sequence, look for one pair or count repeats.
class Recorder : public IObserver {
 public:
  void Notify(int code, int value) override { events.emplace_back(code, value); }
  std::vector<std::pair<int, int>> events;
};

// Each test gets its own MachineHost with a 48K, but Config is shared by the whole process and is
// therefore put back to its defaults before and after the test.
class HostScripts : public ::testing::Test {
 protected:
  // The defaults go in before the host is built, so nothing an earlier test configured can
  // influence it. The ASSERT matters because a fatal failure in SetUp makes GoogleTest skip the
  // test body, which would otherwise use a null machine.
  void SetUp() override {
    if (const char* base = std::getenv("VELVANE_BASE")) {
      FoldersWin::Get().SetBaseFolder(base, AppMode::Development);
    }
    Config::Get().SetDefaults();
    host = std::make_unique<MachineHost>();
    // Registered before the machine exists, so events may already hold entries when a test starts.
    // Tests that compare exact sequences or counts clear the list first.
    host->AddObserver(&observer);
    machine = host->CreateMachine(Model::spectrum_48k);
    ASSERT_NE(machine, nullptr);
    dir = velvtest::MakeTempDir("hs");
  }
  // The host has to go here and not in the fixture's destructor: members are destroyed in reverse
  // order, so observer would die before host while the host still held its address. Resetting
  // Config then drops the snippets and the speed that tests set.
  void TearDown() override {
    host->RemoveObserver(&observer);
    host.reset();
    Config::Get().SetDefaults();
  }

  // Evaluates the code directly on the main state, past the file loading and the ticks, and gives
  // the first result as text. A Lua failure comes back as "error: ..." and does not stop the test.
  std::string Lua(const std::string& code) { return luatest::Eval(*host->Scripting().GetLuaInterface(), code); }
  // The load also performs the script's first run, up to its first yield or its end, so the status
  // already covers errors raised there. Later errors show up only through Update and the message
  // queue.
  Status LoadScript(const std::string& name, const std::string& text) {
    velvtest::WriteFileText(dir / name, text);
    return host->LoadDataSource(std::make_shared<DataSource>((dir / name).string()), false);
  }
  // Popping empties the queue, so each call returns just the messages that arrived since the
  // previous call.
  std::vector<std::string> Messages() {
    std::vector<std::string> out;
    MessageForUser m;
    while (host->PopMessageForUser(m)) out.push_back(m.text);
    return out;
  }

  std::unique_ptr<MachineHost> host;
  // A plain pointer to the host's current machine. A test that creates another machine must assign
  // it again, and it must not be used after DestroyMachine.
  Machine* machine = nullptr;
  Recorder observer;
  std::filesystem::path dir;
};

TEST_F(HostScripts, TheEngineKnowsItsHost) {
  ASSERT_TRUE(host->Scripting().GetLuaInterface());
  // Bound functions receive nothing but a lua_State, so the way back from the state to its host
  // must give exactly this object.
  EXPECT_EQ(GetHostFromLua(host->Scripting().GetLuaInterface()->GetState()->GetMainState()), host.get());
  // A second live host proves that the engines are separate: a global set in the first is nil in
  // the second.
  MachineHost other;
  Lua("only_here = true");
  EXPECT_EQ(luatest::Eval(*other.Scripting().GetLuaInterface(), "return only_here"), "nil");
}

// Traced through: the load writes 1, raises it to 2 and yields. The first Update finds 2 < 3,
// writes 3 and yields again. The second finds 3 < 3 false, leaves the loop, writes 99 and ends the
// script.
TEST_F(HostScripts, AScriptFileRunsAcrossTicks) {
  ASSERT_EQ(LoadScript("ticks.lua", R"(
      velv.poke(40000, 1)
      local frames = 0
      while velv.peek(40000) < 3 do
        velv.poke(40000, velv.peek(40000) + 1)
        coroutine.yield()
      end
      velv.poke(40001, 99))"),
            Status::ok);
  EXPECT_EQ(host->GetScriptPath(), dir / "ticks.lua");
  EXPECT_TRUE(host->Scripting().GetLuaInterface()->IsScriptRunning());
  // Already 2 before any Update, which shows that the first run belongs to the load.
  EXPECT_EQ(machine->ReadByte(40000), 2);
  host->Update(0);
  EXPECT_EQ(machine->ReadByte(40000), 3);
  host->Update(1);
  EXPECT_FALSE(host->Scripting().GetLuaInterface()->IsScriptRunning());
  EXPECT_EQ(machine->ReadByte(40001), 99);
  // The poke told the observers once a tick was over.
  EXPECT_THAT(observer.events, Contains(Pair(ToCode(ObserverEvent::MemoryEdited), 0)));
}

TEST_F(HostScripts, FailuresReachTheUser) {
  // A failing first run is a script error of the load.
  EXPECT_EQ(LoadScript("broken.lua", "while true do end"), Status::script_error);

  // The leading yield lets the load succeed, so the bad address is reached only in the next tick.
  // By then no caller is left to take a status, and the error has to arrive as a user message,
  // with the script ended.
  ASSERT_EQ(LoadScript("late.lua", "coroutine.yield() velv.peek(70000)"), Status::ok);
  host->Update(0);
  EXPECT_THAT(Messages(), Contains(HasSubstr("address out of range (70000)")));
  EXPECT_FALSE(host->Scripting().GetLuaInterface()->IsScriptRunning());

  // Stopping on purpose during the first run also makes the load return script_error. The user
  // sees the given text, matched here as the whole message and not as a part of one.
  ASSERT_EQ(LoadScript("stop.lua", "velv.stop_script('stopping now', 'warning')"),
            Status::script_error);
  EXPECT_THAT(Messages(), Contains("stopping now"));
}

TEST_F(HostScripts, SnippetsAreWatchedToo) {
  // An endless snippet and a harmless one, run in that order, show that an interrupted run leaves
  // the engine able to execute the next snippet.
  Config::Get().snippets.slots[0].code = "while true do end";
  Config::Get().snippets.slots[1].code = "velv.poke(40002, 5)";
  EXPECT_EQ(host->Scripting().RunSnippet(0, true), Status::script_error);
  EXPECT_THAT(Messages(), Contains(HasSubstr("Error while executing snippet: ")));
  EXPECT_EQ(host->Scripting().RunSnippet(1, true), Status::ok);
  EXPECT_EQ(machine->ReadByte(40002), 5);
  // Text run directly on the interface is cut off as well. Here the call returns false and the
  // reason is read from the Lua state's error text.
  EXPECT_FALSE(host->Scripting().GetLuaInterface()->RunScriptText("while true do end"));
  EXPECT_THAT(host->Scripting().GetLuaInterface()->GetState()->GetErrorText(), HasSubstr("Script not responding"));
}

// Captures the machine's log lines while it exists.
class MachineLog : public VelvyLogEmitter {
 public:
  // Stores only a pointer, so the vector must outlive the emitter. The log owns the emitter once
  // it is added, which is why the test removes it by handle before its vector goes out of scope.
  explicit MachineLog(std::vector<std::string>* out)
      : VelvyLogEmitter(VelvyLogEmitterType::Capture), m_out(out) {}
  void Emit(int32_t, const std::string&, const std::string& text) override {
    // Searching backwards from position 0 can match only at the very start, so this is a prefix
    // test and a tag further along the line does not count.
    if (text.rfind("[MACH] ", 0) == 0) m_out->push_back(text);
  }

 private:
  std::vector<std::string>* m_out;
};

TEST_F(HostScripts, AnEndlessBreakpointCommandIsStopped) {
  std::vector<std::string> lines;
  const uint64_t handle = VelvyLog::Get().AddEmitter(std::make_unique<MachineLog>(&lines));
  // The counter is a global so that the test can read it from another chunk afterwards, and it is
  // raised before the loop so that it counts started runs, none of which can finish.
  Config::Get().snippets.Slot(1).code = "hits = (hits or 0) + 1 while true do end";
  // JR $ at 0x8000 with an op-code breakpoint that runs snippet 1.
  machine->WriteByte(0x8000, 0x18);
  // The offset 0xFE is -2, counted from the address after the two-byte instruction: 0x8002 - 2 =
  // 0x8000. The CPU therefore keeps coming back to the breakpoint's address.
  machine->WriteByte(0x8001, 0xFE);
  machine->GetZ80().PC = 0x8000;
  Breakpoint breakpoint;
  breakpoint.type = MachineBreakpoints::bp_opcode_read;
  breakpoint.address = 0x8000;
  breakpoint.snippet = 1;
  // A result of 0 means that the breakpoint was not added, and nothing below would then be
  // meaningful.
  ASSERT_NE(machine->Breakpoints().AddBreakpoint(breakpoint), 0u);
  host->SetPaused(false);
  host->UpdateNow();
  VelvyLog::Get().RemoveEmitter(handle);
  // The jump returns to 0x8000 over and over, yet the command was started just once during this
  // update.
  EXPECT_EQ(Lua("return hits"), "1");
  EXPECT_THAT(lines, Contains(HasSubstr("Error executing breakpoint #")));
  EXPECT_THAT(host->Scripting().GetLuaInterface()->GetState()->GetErrorText(), HasSubstr("Script not responding"));
}

TEST_F(HostScripts, SpeedThrottleAndPauseOfTheHost) {
  host->SetPaused(false);
  // Drops what creating and unpausing the machine reported, because the full event list is
  // compared below.
  observer.events.clear();
  // pause and throttle both return the state before the call, and without an argument they switch
  // it on. Hence the first pause() answers false although the host is paused afterwards.
  EXPECT_EQ(Lua("return velv.pause()"), "false");
  EXPECT_TRUE(host->IsPaused());
  EXPECT_EQ(Lua("return velv.is_paused()"), "true");
  EXPECT_EQ(Lua("return velv.pause(false)"), "true");
  EXPECT_FALSE(host->IsPaused());

  EXPECT_EQ(Lua("return velv.throttle(false)"), "true");
  EXPECT_FALSE(host->GetThrottle());
  // The throttle is already off, so this call answers false and changes nothing.
  EXPECT_EQ(Lua("return velv.throttle(false)"), "false");
  EXPECT_EQ(Lua("return velv.throttle()"), "false");
  EXPECT_TRUE(host->GetThrottle());
  const int exec = ToCode(ObserverEvent::ExecutionStateChanged);
  const int thr = ToCode(ObserverEvent::ThrottleChanged);
  // Three throttle calls leave only two throttle events: the repeated throttle(false) sends none.
  // The value is the new state, 1 for on or paused and 0 for off or running.
  std::vector<std::pair<int, int>> expected{{exec, 1}, {exec, 0}, {thr, 0}, {thr, 1}};
  EXPECT_EQ(observer.events, expected);

  // Unlike pause and throttle, set_speed answers with the new value.
  EXPECT_EQ(Lua("return velv.set_speed(300)"), "300");
  EXPECT_EQ(Config::Get().EmulationSpeedPercent, 300);
  // The script's host paces at the new speed at once.
  EXPECT_EQ(host->GetSettings().EmulationSpeedPercent, 300);
  // At 300 percent the period is a third of 20000 microseconds, cut to 6666 whole microseconds,
  // which is 6666000 nanoseconds.
  EXPECT_EQ(host->FramePeriodNanoseconds(), 6666000);
  EXPECT_EQ(Lua("return velv.get_speed()"), "300");
}

TEST_F(HostScripts, AddressesThroughTheHostsParser) {
  // The ROM file serves as the reference. The 48K maps it from address 0, so an address below
  // 16384 is also the offset in the file.
  const auto rom = velvtest::ReadFileBytes(velvtest::SharedPath("roms/48.rom"));
  ASSERT_EQ(rom.size(), 16384u);
  EXPECT_EQ(Lua("return velv.peek('SPEC:$3D08')"), std::to_string(rom[0x3D08]));
  // The results are run together: true, address 49152, RAM page 5 and nil for the ROM page. In the
  // next case address 4660 lies in ROM, so the RAM page is nil and the ROM page is 0.
  EXPECT_EQ(Lua("local ok, a, r, o = velv.get_full_address_from_str('RAM05:49152') "
                "return tostring(ok) .. a .. r .. tostring(o)"),
            "true491525nil");
  EXPECT_EQ(Lua("local ok, a, r, o = velv.get_full_address_from_str('SPEC:4660') "
                "return tostring(ok) .. a .. tostring(r) .. o"),
            "true4660nil0");
  // Prefixes are case-sensitive. The parser function reports a bad text by returning false, while
  // peek raises an error for one, as the next case with its stray space shows.
  EXPECT_EQ(Lua("return velv.get_full_address_from_str('spec:1')"), "false");
  EXPECT_THAT(Lua("return velv.peek('RAM05: 1')"), HasSubstr("invalid page descriptor (RAM05: 1)"));
  EXPECT_EQ(Lua("velv.poke('30000', 77) return velv.peek(30000)"), "77");
}

// The plain peek(address) and poke(address, value) of a script's loop take a
// quicker way to the host's machine than the other forms: the same results,
// the same errors and the same notification, whatever the arguments.
TEST_F(HostScripts, PlainPeekAndPokeAnswerAsTheOtherForms) {
  // Gives the table known contents: RAM is zero except for 0x5A, which is 90, at 16384.
  Lua("velv.clear_ram(0) velv.poke_m(16384, 0x5A)");
  // The call is placed inside a Lua table constructor, so it may be several expressions separated
  // by commas. The result needs to be only a part of the output, which lets error cases leave out
  // the text around the message.
  struct Case {
    const char* call;
    const char* result;
  } cases[] = {
      {"velv.peek(16384)", "90"},
      {"velv.peek(16384.0)", "90"},  // a float that is an integer
      {"velv.peek('16384')", "90"},  // a text goes to the host's parser...
      {"velv.peek(' 16384')", "invalid page descriptor ( 16384)"},  // ...which Lua would convert
      {"velv.peek('16384.0')", "invalid page descriptor (16384.0)"},
      {"velv.peek(16384, nil)", "90"},
      {"velv.peek(65535)", "0"},
      {"velv.peek(65536)", "address out of range (65536)"},
      {"velv.peek(-1)", "address out of range (-1)"},
      {"velv.peek(math.mininteger)", "address out of range (-9223372036854775808)"},
      {"velv.peek(1.5)", "bad argument #1 to 'peek' (number has no integer representation)"},
      {"velv.peek()", "bad argument #1 to 'peek' (number expected, got no value)"},
      {"velv.peek(true)", "bad argument #1 to 'peek' (number expected, got boolean)"},
      {"velv.poke(32768, 300), velv.peek(32768)", "0,44"},  // the old byte; the low 8 bits
      {"velv.poke(32768, -1), velv.peek(32768)", "44,255"},
      {"velv.poke(32768, 9.0), velv.peek(32768)", "255,9"},
      {"velv.poke(32768, '10'), velv.peek(32768)", "9,10"},  // a value converts as Lua converts
      {"velv.poke(32768.0, 11), velv.peek(32768)", "10,11"},
      {"velv.poke(' 32768', 12)", "poke: invalid page descriptor ( 32768)"},
      {"velv.poke(32768, 2.5)", "bad argument #2 to 'poke' (number has no integer representation)"},
      {"velv.poke(32768, 'x')", "bad argument #2 to 'poke' (number expected, got string)"},
      {"velv.poke(32768)", "bad argument #2 to 'poke' (number expected, got no value)"},
      {"velv.poke(65536, 1)", "poke: address out of range (65536)"},
      {"velv.poke(-1, 1)", "poke: address out of range (-1)"},
      {"velv.poke(0, 1), velv.peek(0)", "243,243"},  // the ROM stays as it is
  };
  // The order of the cases matters: poke returns the byte it replaces, so each poke to 32768
  // expects the value left by the one before. For example, 300 is stored as 300 - 256 = 44, and
  // the next case expects 44 as the old byte.
  for (const Case& c : cases) {
    EXPECT_THAT(Lua(std::string("return table.concat({") + c.call + "}, ',')"), HasSubstr(c.result))
        << c.call;
  }

  // Every poke noted "memory edited": one notification at the flush, and one
  // again for a poke after it.
  const std::pair<int, int> edited(ToCode(ObserverEvent::MemoryEdited), 0);
  auto editedCount = [&] { return std::count(observer.events.begin(), observer.events.end(), edited); };
  // Clears only what was already delivered. The pokes above are still pending in the host, and
  // however many there were, the flush turns them into a single notification.
  observer.events.clear();
  host->FlushDeferredNotifications();
  EXPECT_EQ(editedCount(), 1);
  // A peek must leave nothing pending, so this flush adds no event.
  Lua("velv.peek(30000)");
  host->FlushDeferredNotifications();
  EXPECT_EQ(editedCount(), 1);
  Lua("velv.poke(30000, 1)");
  host->FlushDeferredNotifications();
  EXPECT_EQ(editedCount(), 2);

  // A machine made afterwards is the one they reach, its paged memory where
  // it is mapped (RAM page 0 at 49152 after a reset of the 128K).
  machine = host->CreateMachine(Model::spectrum_128k);
  ASSERT_NE(machine, nullptr);
  // Traced through: 13 goes to page 1 and 14 to the mapped page 0, each replacing a 0. The plain
  // peek then reads 14, page 1 still holds 13 and page 0 holds 14, so the plain forms did not
  // touch page 1.
  EXPECT_EQ(Lua("velv.clear_ram(0) return table.concat({velv.poke(49152, 13, 1), velv.poke(49152, 14), "
                "velv.peek(49152), velv.peek(49152, 1), velv.peek(49152, 0)}, ',')"),
            "0,0,14,13,14");
  EXPECT_EQ(machine->ReadByte(49152), 14);

  // The Lua interface outlives the machine, so both functions must notice at the time of the call
  // that it is gone and raise an error.
  host->DestroyMachine();
  EXPECT_THAT(Lua("return velv.peek(0)"), HasSubstr("peek: no machine"));
  EXPECT_THAT(Lua("return velv.poke(0, 0)"), HasSubstr("poke: no machine"));
}

}  // namespace
