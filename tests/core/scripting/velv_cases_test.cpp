// The velv functions for files, paths and folders and the dir iterator, run
// as scripts would run them: each Lua file under cases/ is a table of calls
// with their expected results or error texts, reported through itest, and
// the test reads the summary from the log. Also: read_as and load_as run
// the script they are given, never a file of the name they show.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "core/database/config.h"
#include "core/database/trevix3.h"
#include "core/foundations/velvy_log.h"
#include "core/host/machine_host.h"
#include "core/machine/machine.h"
#include "core/devtools/disassembler_wrapper.h"
#include "core/machine/observer.h"
#include "core/machine/peripheral.h"
#include "core/peripherals/peripheral_factory.h"
#include "core/storage/interface1.h"
#include "core/peripherals/controller_profiles.h"
#include "core/scripting/lua_interface.h"
#include "lua_test_util.h"
#include "settings_value.h"
#include "../host/media_probe.h"
#include "platform/folders.h"
#include "test_support.h"

namespace fs = std::filesystem;

namespace {

// Runs each case protected and adds it to a test set: the results joined by
// commas, or "error: " and the message without its position.
const char kRunCases[] = R"(
function run_cases(set, cases)
  itest.begin(set)
  for i, c in ipairs(cases) do
    local r = table.pack(pcall(c[2]))
    local got
    if r[1] then
      local parts = {}
      for j = 2, r.n do parts[#parts + 1] = tostring(r[j]) end
      got = table.concat(parts, ',')
    else
      got = 'error: ' .. (tostring(r[2]):gsub('^[^:]*:%d+: ', ''))
    end
    itest.add(c[1] or ('case ' .. i), tostring(c[3]), got)
  end
  itest.ende()
end
)";

class TestLines : public VelvyLogEmitter {
 public:
  explicit TestLines(std::vector<std::string>* out)
      : VelvyLogEmitter(VelvyLogEmitterType::Capture), m_out(out) {}
  void Emit(int32_t, const std::string&, const std::string& text) override {
    if (text.rfind("[TEST] ", 0) == 0) m_out->push_back(text);
  }

 private:
  std::vector<std::string>* m_out;
};

class VelvCases : public ::testing::Test {
 protected:
  void SetUp() override {
    if (const char* base = std::getenv("VELVANE_BASE")) {
      FoldersWin::Get().SetBaseFolder(base, AppMode::Development);
    }
    Config& config = Config::Get();
    config.SetDefaults();
    config.recent_tapes.Add("/tapes/second.tap");
    config.recent_tapes.Add("/tapes/first.tap");
    config.recent_snapshots.Add("/snaps/one.sna");
    host = std::make_unique<MachineHost>();
    ASSERT_NE(host->CreateMachine(Model::spectrum_48k), nullptr);

    root = fs::canonical(velvtest::MakeTempDir("cases"));
    velvtest::WriteFileText(root / "abc.txt", "abc");
    velvtest::WriteFileBytes(root / "ff1000.bin", std::vector<unsigned char>(1000, 0xFF));
    velvtest::WriteFileBytes(root / "ff99.bin", std::vector<unsigned char>(99, 0xFF));
    const fs::path tree = root / "tree";
    fs::create_directories(tree / "sub" / "deeper");
    fs::create_directories(root / "outside");
    for (const char* name : {"a.sna", "b.tap", "notes.txt", "sub/c.tzx", "sub/deeper/d.z80",
                             "../outside/e.tap"}) {
      velvtest::WriteFileText(tree / name, "x");
    }
    fs::create_directory_symlink(root / "outside", tree / "link");
    fs::create_symlink(tree / "b.tap", tree / "tap.tap");

    oldCwd = fs::current_path();
    fs::current_path(root);
    Lua(kRunCases);
    Lua("T = '" + root.string() + "' CWD = '" + root.string() + "' BASE = '" +
        FoldersWin::Get().GetBaseFolder().string() + "'");
    m_handle = VelvyLog::Get().AddEmitter(std::make_unique<TestLines>(&lines));
  }
  void TearDown() override {
    VelvyLog::Get().RemoveEmitter(m_handle);
    Config::Get().database = nullptr;
    host.reset();
    fs::current_path(oldCwd);
    Config::Get().SetDefaults();
  }

  std::string Lua(const std::string& code) {
    return luatest::Eval(*host->Scripting().GetLuaInterface(), code);
  }

  // Runs a case file as a script file and checks its summary.
  void RunCaseFile(const char* name, int expectedPasses) {
    const fs::path file = fs::path(VELV_SCRIPT_CASES) / name;
    ASSERT_EQ(host->LoadFile(file, false), Status::ok)
        << host->Scripting().GetLuaInterface()->GetState()->GetErrorText();
    std::string all;
    for (const std::string& line : lines) all += line + "\n";
    EXPECT_THAT(lines, ::testing::Contains(
                           "[TEST]  Tests Summary: Total passes: " +
                           std::to_string(expectedPasses) + ", Total failures: 0"))
        << all;
    EXPECT_EQ(host->Scripting().GetReportedTestFailures(), 0) << all;
  }

  std::unique_ptr<MachineHost> host;
  fs::path root;
  fs::path oldCwd;
  std::vector<std::string> lines;

 private:
  uint64_t m_handle = 0;
};

TEST_F(VelvCases, ChecksumsAndPaths) { RunCaseFile("paths.lua", 46); }
TEST_F(VelvCases, DirWalksTheTree) { RunCaseFile("dir.lua", 23); }
TEST_F(VelvCases, FilesLoadingAndVersion) { RunCaseFile("files.lua", 36); }

// Profiles live in the process-wide manager: the cases start from its fresh
// state, and what they changed is read back from it.
TEST_F(VelvCases, MachinesPeripheralsAndProfiles) {
  ProfileManager& profiles = ProfileManager::Get();
  profiles.Reset();
  RunCaseFile("machines.lua", 78);
  const ControllerProfile* keyboard =
      profiles.Find(ProfileManager::kDefaultName, ProfileManager::kKeyboardControllerName);
  ASSERT_NE(keyboard, nullptr);
  EXPECT_EQ(keyboard->emulatedJoystick, EmulatedJoystick::cursor);
  EXPECT_EQ(profiles.GetSelection(1).profileName, "Nobody");
  EXPECT_EQ(profiles.GetSelection(2).profileName, ProfileManager::kDefaultName);
  EXPECT_EQ(profiles.Find("Nobody", ""), nullptr);
  profiles.Reset();
}

// A failing case is counted, so the table really checks its results.
TEST_F(VelvCases, AWrongExpectationFails) {
  Lua("run_cases('wrong', {{'crc', function() return velv.crc32('') end, '1'}})");
  EXPECT_EQ(host->Scripting().GetReportedTestFailures(), 1);
  EXPECT_THAT(lines, ::testing::Contains("[TEST]   FAIL in wrong: crc. Expected <1> but got "
                                         "<00000000>"));
}

TEST_F(VelvCases, ScriptDataRunsWhatItIsGiven) {
  // Decoys under the names the loads show: neither must run.
  velvtest::WriteFileText(root / "read_as.lua", "ran = 'read_as file'");
  velvtest::WriteFileText(root / "load_as.lua", "ran = 'load_as file'");
  velvtest::WriteFileText(root / "script.txt", "ran = 'script.txt bytes'");
  EXPECT_EQ(Lua("return velv.read_as(\"ran = 'given text'\", 'lua')"), "0");
  EXPECT_EQ(Lua("return ran"), "given text");
  EXPECT_EQ(Lua("return velv.load_as('script.txt', '.lua')"), "0");
  EXPECT_EQ(Lua("return ran"), "script.txt bytes");
  EXPECT_EQ(Lua("return velv.get_attempted_load_file_class()"), "6");
  // A script with an error reports the script's status.
  EXPECT_EQ(Lua("return velv.read_as('this is not lua', 'lua') == velv.status.script_error"),
            "true");
}

TEST_F(VelvCases, LibraryPicksFromAScannedLibrary) {
  const fs::path games = root / "games";
  fs::create_directories(games);
  ASSERT_EQ(host->SaveFile(games / "one.sna", false), Status::ok);
  fs::copy_file(games / "one.sna", games / "two.sna");
  velvtest::WriteFileText(games / "readme.txt", "not a game");
  LibrarySettings settings;
  settings.libraryFolders = {games};
  settings.includeDefaultArchive = false;
  settings.snapshotFolder = root / "none";
  Trevix3 library;
  library.SetStorageMode(1);
  library.SetLibrarySet(1);
  library.SetDatabasePath(root / "Velvane.sqlite");
  ASSERT_TRUE(library.OpenDatabase());
  library.SetOpen(true);
  library.SetLibrarySettingsSource([&] { return settings; });
  Config::Get().database = &library;

  Lua("G = '" + games.string() + "'");
  Lua(R"(
    local v = velv
    local function short(p) return p and p:sub(#G + 2) end
    run_cases('library', {
      {'counts after the first scan', function() return v.files_in_archive() end, '2,2,0'},
      {'search', function()
         local found = v.find_in_library('one')
         return #found, short(found[1]) end, '1,one.sna'},
      {'search finding nothing', function() return #v.find_in_archive('zzz') end, '0'},
      {'by position', function()
         local a, b = v.path_from_library(false, 0), v.path_from_library(false, 1)
         return a ~= b, (short(a) == 'one.sna' or short(a) == 'two.sna') end, 'true,true'},
      {'beyond the set', function()
         return v.path_from_archive(true, 2), v.load_from_library(true, 2) end, ',23'},
      {'a negative position picks at random', function()
         local p = short(v.path_from_library(false, -1))
         return p == 'one.sna' or p == 'two.sna' end, 'true'},
      {'a cycle without repeats', function()
         local a, b = v.path_from_library(), v.path_from_library()
         return a ~= b and a ~= '' and b ~= '' end, 'true'},
      {'load by position', function()
         return v.load_from_library(true, 0), v.get_attempted_load_file_class() end, '0,1'},
      {'position without a record flag', function() return v.path_from_library(nil, 0) ~= '' end,
       'true'},
    })
  )");
  Config::Get().database = nullptr;
  std::string all;
  for (const std::string& line : lines) all += line + "\n";
  EXPECT_THAT(lines, ::testing::Contains(
                         "[TEST]  Tests Summary: Total passes: 9, Total failures: 0"))
      << all;
}

// Writes its text argument to the log hub as it is, tag and all.
int RawLog(lua_State* L) {
  VelvyLog::Get().Log(0, luaL_checkstring(L, 1));
  return 0;
}

TEST_F(VelvCases, MessagesLogAndEvaluation) {
  int flushes = 0;
  host->SetFlushUserMessages([&] { ++flushes; });
  host->AddMessageForUser("left from before", MessageStyle::info, 0);
  lua_State* L = host->Scripting().GetLuaInterface()->GetState()->GetMainState();
  lua_register(L, "rawlog", RawLog);
  const bool exposed = Config::Get().DebuggerExposeSysVars;
  RunCaseFile("messages.lua", 51);
  Config::Get().DebuggerExposeSysVars = exposed;
  EXPECT_EQ(flushes, 1);
  // What the calls queued, in order: the style and the display time.
  std::vector<std::tuple<std::string, MessageStyle, uint32_t>> queued;
  MessageForUser message;
  while (host->PopMessageForUser(message)) {
    queued.emplace_back(message.text, message.style, message.seconds);
  }
  EXPECT_EQ(queued, (std::vector<std::tuple<std::string, MessageStyle, uint32_t>>{
                        {"m1", MessageStyle::warning, 0},
                        {"m2", MessageStyle::success, 0},
                        {"m3", MessageStyle::info, 0},
                        {"m4", MessageStyle::error, 0},
                        {"m5", MessageStyle::info, 0},
                        {"m6", MessageStyle::error, 0},
                        {"m7", MessageStyle::success, 7}}));
}

MachineHost* g_casesHost = nullptr;

// use_interface1(units): attaches an Interface 1 with that many microdrives.
int UseInterface1(lua_State* L) {
  const auto units = static_cast<int32_t>(luaL_checkinteger(L, 1));
  g_casesHost->SetPeripheralFactory(&CorePeripheralFactory::Instance());
  g_casesHost->GetMachine()->SetPeripheralAttached(static_cast<int32_t>(PeripheralId::zx_if1), true, units);
  lua_pushboolean(L, g_casesHost->GetMachine()->GetPeripheral(
                         static_cast<int32_t>(PeripheralId::zx_if1)) != nullptr);
  return 1;
}

TEST_F(VelvCases, Microdrives) {
  const fs::path cart = root / "cart.mdr";
  fs::copy_file(velvtest::SharedPath("testdata/microdrives/testmicrodrive.mdr"), cart);
  g_casesHost = host.get();
  lua_register(host->Scripting().GetLuaInterface()->GetState()->GetMainState(), "use_interface1", UseInterface1);
  Lua("MDR = '" + cart.string() + "'");
  RunCaseFile("microdrives.lua", 67);
  // A running motor: the first unit whose motor runs is the active one, and
  // no cartridge can be made meanwhile.
  auto* interface1 = dynamic_cast<Interface1*>(
      host->GetMachine()->GetPeripheral(static_cast<int32_t>(PeripheralId::zx_if1)));
  ASSERT_NE(interface1, nullptr);
  interface1->GetUnit(2)->m_motorOn = true;
  EXPECT_EQ(Lua("return velv.get_active_mdrv()"), "2");
  EXPECT_EQ(Lua("return velv.create_mdrv_cart()"), "25");
  interface1->GetUnit(2)->m_motorOn = false;
  g_casesHost = nullptr;
}

// use_plus3(): makes the host's machine a +3.
int UsePlus3(lua_State* L) {
  lua_pushboolean(L, g_casesHost->CreateMachine(Model::spectrum_plus3) != nullptr);
  return 1;
}

// Counts the disk changes the observers hear of.
class DiskChanges : public IObserver {
 public:
  void Notify(int code, int value) override {
    if (code == ToCode(ObserverEvent::DiskChanged)) units.push_back(value);
  }
  std::vector<int32_t> units;
};

TEST_F(VelvCases, Disks) {
  const fs::path disk = root / "test.dsk";
  fs::copy_file(velvtest::SharedPath("testdata/disks/testdsk.dsk"), disk);
  // The shared copy is read-only, and so would be the disk in the drive.
  fs::permissions(disk, fs::perms::owner_write, fs::perm_options::add);
  g_casesHost = host.get();
  lua_register(host->Scripting().GetLuaInterface()->GetState()->GetMainState(), "use_plus3", UsePlus3);
  Lua("DSK = '" + disk.string() + "'");
  velvtest::ChangeHostSettings(*host, [](MachineSettings& s) { s.EnablePlus3DriveB = true; });
  RunCaseFile("disks.lua", 44);
  g_casesHost = nullptr;

  // Saving under a new name tells the observers which drive changed.
  DiskChanges changes;
  host->AddObserver(&changes);
  EXPECT_EQ(Lua("return velv.save_disk_as('A', '" + (root / "again.dsk").string() + "')"), "0");
  host->RemoveObserver(&changes);
  EXPECT_EQ(changes.units, std::vector<int32_t>{0});
}

// What the recording cases need of the test: frames run, a printer plugged
// in, a machine of another model.
int RunFramesForCases(lua_State* L) {
  auto* host = static_cast<MachineHost*>(lua_touserdata(L, lua_upvalueindex(1)));
  const lua_Integer frames = luaL_checkinteger(L, 1);
  host->SetPaused(false);
  for (lua_Integer i = 0; i < frames; ++i) host->UpdateNow();
  return 0;
}

int AttachPrinterForCases(lua_State* L) {
  auto* host = static_cast<MachineHost*>(lua_touserdata(L, lua_upvalueindex(1)));
  lua_pushboolean(L, host->GetMachine()->SetPeripheralAttached(
                         static_cast<int32_t>(PeripheralId::zx_printer), true));
  return 1;
}

int MakeMachineForCases(lua_State* L) {
  auto* host = static_cast<MachineHost*>(lua_touserdata(L, lua_upvalueindex(1)));
  lua_pushboolean(L, host->CreateMachine(static_cast<Model>(luaL_checkinteger(L, 1))) != nullptr);
  return 1;
}

void AddCaseHelpers(MachineHost& host) {
  lua_State* L = host.Scripting().GetLuaInterface()->GetState()->GetMainState();
  const luaL_Reg helpers[] = {{"run_frames", RunFramesForCases},
                              {"attach_printer", AttachPrinterForCases},
                              {"make_machine", MakeMachineForCases}};
  for (const auto& [name, function] : helpers) {
    lua_pushlightuserdata(L, &host);
    lua_pushcclosure(L, function, 1);
    lua_setglobal(L, name);
  }
}

// The passes of every test set a case file reported (-1 when one failed).
int PassesOfAllSets(const std::vector<std::string>& lines) {
  const std::string prefix = "[TEST]  Tests Summary: Total passes: ";
  int passes = 0;
  for (const std::string& line : lines) {
    if (line.rfind(prefix, 0) != 0) continue;
    if (line.find("Total failures: 0") == std::string::npos) return -1;
    passes += std::stoi(line.substr(prefix.size()));
  }
  return passes;
}

// Runs a case file of several test sets; every set must pass.
void RunCaseSets(MachineHost& host, const std::vector<std::string>& lines, const char* name,
                 int passes) {
  ASSERT_EQ(host.LoadFile(fs::path(VELV_SCRIPT_CASES) / name, false), Status::ok)
      << host.Scripting().GetLuaInterface()->GetState()->GetErrorText();
  std::string all;
  for (const std::string& line : lines) all += line + "\n";
  EXPECT_EQ(PassesOfAllSets(lines), passes) << all;
  EXPECT_EQ(host.Scripting().GetReportedTestFailures(), 0) << all;
}

// A disassembly without the line that dates it.
std::string ReadDisassembly(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::string text, line;
  while (std::getline(in, line)) {
    if (line.rfind("; on ", 0) != 0) text += line + "\n";
  }
  return text;
}

TEST_F(VelvCases, RecordingSpoolingMediaAndPrinter) {
  AddCaseHelpers(*host);
  const bool subtitles = Config::Get().LogSpeech;
  RunCaseSets(*host, lines, "recording.lua", 48);
  EXPECT_EQ(Config::Get().LogSpeech, false);
  Config::Get().LogSpeech = subtitles;

  // The files the scripts recorded, as a decoder sees them.
  const hosttest::ProbedFile wav = hosttest::Probe(root / "a.wav");
  ASSERT_TRUE(wav.ok) << wav.output;
  EXPECT_EQ(wav.Stream("audio")["codec_name"], "pcm_s16le");
  EXPECT_NEAR(std::stod(wav.format.at("duration")), 0.2, 0.05) << wav.output;
  const hosttest::ProbedFile mp4 = hosttest::Probe(root / "a.mp4");
  ASSERT_TRUE(mp4.ok) << mp4.output;
  EXPECT_EQ(mp4.Stream("video")["codec_name"], "h264");
  EXPECT_EQ(mp4.Stream("video")["profile"], "High");
  EXPECT_EQ(mp4.Stream("video")["nb_read_frames"], "10");
  EXPECT_EQ(mp4.Stream("audio")["codec_name"], "aac");
}

TEST_F(VelvCases, DebuggerAssemblerRegistersAndText) {
  AddCaseHelpers(*host);
  host->SetPaused(false);
  for (int i = 0; i < 120; ++i) host->UpdateNow();  // the ROM shows its copyright line
  const bool hex = Config::Get().DebuggerResolveInHex;
  RunCaseSets(*host, lines, "debugger.lua", 80);

  // The script's disassemblies are the wrapper's own (under the settings
  // the script left).
  DisassemblerWrapper wrapper(*host);
  Config::Get().DebuggerResolveInHex = hex;
  const PageDescriptor start{32768, RAMPage::any, ROMType::any};
  ASSERT_EQ(wrapper.DisassembleToFile(root / "wrapper_plain.asm", start, 32772, true, false), Status::ok);
  ASSERT_EQ(wrapper.DisassembleToFile(root / "wrapper_source.asm", start, 32772, false, true), Status::ok);
  EXPECT_EQ(ReadDisassembly(root / "plain.asm"), ReadDisassembly(root / "wrapper_plain.asm"));
  EXPECT_EQ(ReadDisassembly(root / "source.asm"),
            ReadDisassembly(root / "wrapper_source.asm"));
  EXPECT_NE(ReadDisassembly(root / "plain.asm"), ReadDisassembly(root / "source.asm"));
}

// An inline assembly finds its included files beside the running script,
// not in the working folder.
TEST_F(VelvCases, AssemblyIncludesBesideTheScript) {
  const fs::path folder = root / "inc";
  fs::create_directories(folder);
  velvtest::WriteFileText(folder / "part.asm", "  ld a,5\n");
  velvtest::WriteFileText(folder / "run.lua",
                          "R = velv.assemble('  ORG 33000\\n  INCLUDE \"part.asm\"\\n')\n");
  ASSERT_EQ(host->LoadFile(folder / "run.lua", false), Status::ok)
      << host->Scripting().GetLuaInterface()->GetState()->GetErrorText();
  EXPECT_EQ(Lua("return R"), "0");
  EXPECT_EQ(Lua("return velv.peek(33000), velv.peek(33001)"), "62");
  EXPECT_EQ(luatest::Run(*host->Scripting().GetLuaInterface(), "return velv.peek(33001)").front(), "5");
}

}  // namespace
