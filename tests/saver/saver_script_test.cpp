// Script packages: the saver's functions, the sandbox, and the playlist.

#include <algorithm>

#include "core/database/trevix3.h"
#include "core/foundations/status.h"
#include "saver_fixture.h"

namespace {

using savertest::SaverFixture;
namespace fs = std::filesystem;

// Drives the saver in-process and judges script packages by what they leave behind: log lines,
// overlay texts, the background colour, the playlist and the flags of each package's entry. A test
// writes its packages before Start(), which reads the folder, then moves time on with Steps(),
// fifty of them covering one second of script sleep or play time. The helpers look up live state
// in the app and the log, so their answers hold for the moment of the call. Config is shared
// between tests, so a test that alters the play time or play mode puts the value back at its end.
class SaverScripts : public SaverFixture {
 protected:
  // The texts of the overlay, in order.
  std::vector<const TextOverlayItem*> Texts() {
    // The pointers are borrowed from items the overlay owns. Once frames run and texts expire they
    // may no longer be good, so fetch the list again after stepping.
    std::vector<const TextOverlayItem*> out;
    for (const auto& item : app->GetOverlay().Items()) out.push_back(item.get());
    return out;
  }
  // Matches the file name exactly, case included ("pack.Zip"), and returns null when the folder
  // scan kept no such package. The pointer leads into the manager's own list, so changes of the
  // failed flag show through it.
  const ScriptEntry* Entry(const std::string& name) {
    for (const ScriptEntry& e : app->GetScriptManager().Entries()) {
      if (e.fileName == name) return &e;
    }
    return nullptr;
  }
  std::string Current() { return app->GetCurrentScriptFileName(); }
  // The "play X" lines logged so far, as "X" each.
  std::vector<std::string> Played() {
    std::vector<std::string> out;
    // The prefix "[LUAI] play " is twelve characters long, so substr(12) leaves the bare package
    // name. A rfind limited to position 0 is a starts-with test.
    for (const std::string& line : log->Lines()) {
      if (line.rfind("[LUAI] play ", 0) == 0) out.push_back(line.substr(12));
    }
    return out;
  }
  void Player(const std::string& name, const std::string& extra = "") {
    WritePackage(name, "Script_Details = { name = '" + name + "' }\nfunction Script_Start()\n  velv.Log('play " +
                           name + "')\n" + extra + "  while true do velv.Sleep(1) end\nend\n");
  }
};

TEST_F(SaverScripts, FunctionsAnswerAsATable) {
  // The only snapshot in the archive, so the selection has one possible result and the count comes
  // out as 1.
  savertest::Make48KSnapshot(Snapshots() / "one.z80", 1);
  // All calls up to the first Sleep(1) happen in one frame. The try helper turns a raised error
  // into a log line, so one script can check several bad calls and still go on.
  WritePackage("f.lua", R"(
Script_Details = { Name = "Functions" }
local function try(name, f, ...)
  local ok, e = pcall(f, ...)
  velv.Log(name .. "=" .. tostring(ok) .. ":" .. tostring(e))
end
function Script_Start()
  for _, n in ipairs({1, 21, 101, 11, 12, 13, 111, -1, 22, 103}) do
    velv.Log("suffix " .. n .. " " .. velv.GetNumberSuffix(n))
  end
  try("r0", velv.Random, 0)
  try("r54", velv.Random, 5, 4)
  try("r123", velv.Random, 1, 2, 3)
  try("r15", velv.Random, 1.5)
  local ok = true
  for i = 1, 200 do
    local v = velv.Random(3)
    ok = ok and v >= 1 and v <= 3 and v == math.floor(v)
    local w = velv.Random(-2, 2)
    ok = ok and w >= -2 and w <= 2
    local f = velv.Random()
    ok = ok and f >= 0 and f < 1
  end
  velv.Log("ranges " .. tostring(ok))
  velv.Log("err0 " .. velv.ErrorText(0) .. " debug " .. tostring(velv.IsDebugBuild()))
  velv.Text(0, 0, "a", 5, "#FFF")
  velv.Text(0, 0, "b", 5, "#12345678")
  velv.Text(0, 0, "c", 5, "#12G4")
  velv.Text(0, 0, "d", 5, "Cyan")
  velv.Text(0, 0, "e", 5, 0x123456)
  velv.Text(0, 0, "f", "2")
  velv.Text(0, 0, "g", {})
  velv.Text("7", 8, 9)
  local a, b = velv.SelectFileFromArchive(0)
  velv.Log("sel0 " .. tostring(a) .. " " .. tostring(b))
  a, b = velv.SelectFileFromArchive()
  velv.Log("sel " .. tostring(a) .. " " .. tostring(b))
  velv.Log("count " .. velv.BuildArchiveList())
  velv.SetBackgroundColour(255, 0, 0)
  velv.Sleep(1)
  velv.SetBackgroundColour(256, 0, 0)
  velv.Sleep(1)
  velv.SetBackgroundColour(1.9, 0, 0)
  while true do velv.Sleep(1) end
end
)");
  Start();
  app->FrameMove();  // the script starts; nothing drawn yet
  // The script has run as far as its first sleep, after SetBackgroundColour(255, 0, 0).
  EXPECT_EQ(app->GetBackgroundColour(), 0xFF0000u);
  // The suffix follows the last two digits before the last one: 11, 12, 13 and 111 take "th",
  // while 21 and 101 take "st". The count reads "1.0" because it reaches Lua as a float.
  const char* expected[] = {
      "suffix 1 st", "suffix 21 st", "suffix 101 st", "suffix 11 th", "suffix 12 th",
      "suffix 13 th", "suffix 111 th", "suffix -1 th", "suffix 22 nd", "suffix 103 rd",
      "r0=false:bad argument #1 to 'velv.Random' (interval is empty)",
      "r54=false:bad argument #2 to 'velv.Random' (interval is empty)",
      "r123=false:wrong number of arguments",
      "r15=false:bad argument #1 to 'velv.Random' (number has no integer representation)",
      "ranges true", "err0 Ok debug false", "sel0 nil nil", "count 1.0"};
  for (const char* line : expected) {
    EXPECT_TRUE(log->Contains(std::string("[LUAI] ") + line)) << line;
  }
  // Checked apart from the table because the line holds the path of the test's own folder.
  EXPECT_TRUE(log->Contains("[LUAI] sel " + (Snapshots() / "one.z80").string() + " 1"))
      << ::testing::PrintToString(log->Tagged("[LUAI] sel"));

  // Texts: colours, display times and the running ids.
  const auto texts = Texts();
  // Eight Text calls of the script plus one line from the library.
  ASSERT_EQ(texts.size(), 9u);
  // The library's line, added when the script first asked for the archive.
  EXPECT_EQ(texts[8]->text, "[Trevix restored: 1 files, 1 added, 0 removed]");
  EXPECT_EQ(texts[8]->colour, 0xFFFFFF00u);
  // "#FFF" is read as the plain hex number 0x000FFF, not as web shorthand for white. "#12G4" stops
  // at the G and gives 0x12. Eight digits, or no colour argument, give the default 0xFFFF00. The
  // top byte is FF in each.
  const uint32_t colours[] = {0xFF000FFF, 0xFFFFFF00, 0xFF000012, 0xFF49DDFF,
                              0xFF123456, 0xFFFFFF00, 0xFFFFFF00, 0xFFFFFF00};
  // Ids count from 1, so texts[5] has id 6 and texts[6] id 7; the IsActive calls below take ids,
  // not indices.
  for (std::size_t i = 0; i < 8; ++i) {
    EXPECT_EQ(texts[i]->colour, colours[i]) << i;
    EXPECT_EQ(texts[i]->id, static_cast<int32_t>(i + 1));
  }
  // The time given as the string "2" is converted to a number, while a table counts as no time at
  // all.
  EXPECT_FLOAT_EQ(texts[5]->duration, 2.0f);
  EXPECT_FLOAT_EQ(texts[6]->duration, 0.0f);
  EXPECT_EQ(texts[7]->text, "9");
  EXPECT_FLOAT_EQ(texts[7]->x, 7.0f);

  app->Render();
  Steps(1);  // drawn once: the texts of no time are gone
  EXPECT_FALSE(app->GetOverlay().IsActive(7));
  EXPECT_TRUE(app->GetOverlay().IsActive(6));
  Steps(50);
  // The second colour, with a component of 256, is out of range and gives black. After the next
  // sleep 1.9 is cut down to 1, hence 0x010000.
  EXPECT_EQ(app->GetBackgroundColour(), 0u);
  Steps(50);
  EXPECT_EQ(app->GetBackgroundColour(), 0x010000u);
  EXPECT_FALSE(app->GetOverlay().IsActive(6));  // 2 seconds are over
  EXPECT_TRUE(app->GetOverlay().IsActive(1));
}

TEST_F(SaverScripts, ErrorsEndTheScriptShownInRed) {
  savertest::Make48KSnapshot(Snapshots() / "one.z80", 1);
  // The call becomes the last statement of Script_Start. The text in shown is the end of the
  // message on the screen, so whatever position Lua puts before it does not matter.
  struct Case {
    const char* call;
    std::string shown;
  } cases[] = {
      {"velv.Text(0, 0, 'x', 1, 'orange')", "Error in p.lua : Text error: unrecognised colour"},
      {"velv.IsTextActive()", "Error in p.lua : IsTextActive syntax error. Should be: IsTextActive([message id])"},
      {"velv.SetBackgroundColour(1, 2)",
       "Error in p.lua : SetBackgroundColour syntax error. Should be: SetBackgroundColour(r, g, b)"},
      {"velv.Text(0, 'y', 'x')",
       "Error in p.lua : Text syntax error. Should be: Text(x, y, msg [,time to display [,colour]] )"},
      {"velv.SelectFileFromArchive(-1)", "Error in p.lua : SelectFileFromArchive: invalid file number (-ve)"},
      {"error({})", "error raised with a table instead of a message: {}"},
      {"error()", "error raised without a message (error() or error(nil))"},
      {"velv.LoadSnapshot()", "bad argument #1 to 'LoadSnapshot' (path expected)"},
      {"while true do end", "Script not responding"},
      // The watchdog's error cannot be caught, nor slept away.
      {"while true do pcall(function() while true do end end) end", "Script not responding"},
      {"while true do pcall(function() while true do end end) pcall(velv.Sleep, 0) end",
       "Script not responding"},
      {"setmetatable({}, {__gc = function() while true do end end})",
       "finalisers (__gc) are not available to scripts"},
      // Nor hidden from the hook in a message handler or a pattern match.
      {"xpcall(function() while true do end end, function() while true do end end)",
       "Script not responding"},
      {"string.rep('a', 30000):find(string.rep('.-', 12) .. 'b')", "Script not responding"},
  };
  for (const Case& c : cases) {
    // The short sleep lets the script start properly, so the error comes while it runs and is
    // logged as "while running script", not "starting script". Each case overwrites the same
    // package.
    WritePackage("p.lua", std::string("Script_Details = {}\nfunction Script_Start()\n  velv.Sleep(0.1)\n  ") +
                              c.call + "\nend\n");
    Start();
    Steps(1);
    EXPECT_EQ(Current(), "p.lua");
    // Five steps are the 0.1 seconds of the sleep, enough to reach the failing call.
    Steps(5);
    const auto texts = Texts();
    ASSERT_FALSE(texts.empty()) << c.call;
    EXPECT_EQ(texts.back()->text.substr(texts.back()->text.size() - c.shown.size()), c.shown) << c.call;
    EXPECT_EQ(texts.back()->colour, 0xFFFF0000u);
    EXPECT_FLOAT_EQ(texts.back()->x, 64.0f);
    EXPECT_FLOAT_EQ(texts.back()->y, 200.0f);
    EXPECT_FLOAT_EQ(texts.back()->duration, 20.0f);
    EXPECT_TRUE(log->Contains("[LUAI] Lua error while running script: ")) << c.call;
    ASSERT_NE(Entry("p.lua"), nullptr);
    EXPECT_TRUE(Entry("p.lua")->failed) << c.call;
    // The failed package is left out of the next search, and with a playlist of one that leaves
    // nothing: one tested, one omitted.
    Steps(1);  // nothing else to play
    EXPECT_TRUE(app->InErrorMode());
    EXPECT_EQ(app->GetErrorText(), "No valid scripts available");
    EXPECT_TRUE(log->Contains("[PKGS] No valid scripts available. Playlist size: 1. Num packages tested: 1. Num omitted: 1"));
    Stop();
    // Without this, the lines of an earlier case would satisfy the log checks of the next.
    log->Clear();
  }
}

TEST_F(SaverScripts, SandboxHoldsInBothModes) {
  // This file appears only if evil.lua gets to run with a working io library, whichever way it was
  // reached.
  const fs::path marker = Base() / "marker.txt";
  const std::string evil = "local f = io.open('" + marker.string() + "', 'w') f:write('x') f:close()\n";
  velvtest::WriteFileText(Snapshots() / "evil.lua", evil);
  velvtest::WriteFileText(Snapshots() / "evil.asm", "  org 32768\n  ret\n");
  // Leak is set at the top level, after the details are read. z.lua builds its name from the same
  // global, so "clean" there shows that nothing carries over from one package to another.
  const std::string main = R"(
Script_Details = { name = Leak or "clean" }
Leak = "from main"
function Script_Start()
  velv.Log("globals " .. tostring(io) .. tostring(os) .. tostring(require) .. tostring(load) ..
           tostring(loadfile) .. tostring(dofile) .. tostring(velv.model) .. tostring(dir))
  local folder = ")" + Scripts().string() + R"("
  velv.Log("lua " .. velv.LoadSnapshot(")" + (Snapshots() / "evil.lua").string() + R"("))
  velv.Log("asm " .. velv.LoadSnapshot(")" + (Snapshots() / "evil.asm").string() + R"("))
  velv.Log("zip " .. velv.LoadSnapshot(folder .. "/pack.Zip"))
  velv.Log("member " .. velv.LoadSnapshot(folder .. "/pack.Zip:evil.lua"))
  while true do velv.Sleep(1) end
end
)";
  // The odd case of "pack.Zip" and "Main.Lua" is deliberate input: the package must be found all
  // the same.
  ASSERT_TRUE(savertest::MakeZip(Scripts() / "pack.Zip", {{"Main.Lua", main}, {"evil.lua", evil}}));
  // A package whose top level never ends, in details mode and in play mode.
  WritePackage("spin.lua", "while true do end\n");
  WritePackage("spincatch.lua", "while true do pcall(function() while true do end end) end\n");
  WritePackage("spinhandler.lua", "xpcall(function() while true do end end, function() while true do end end)\n");
  WritePackage("spinmatch.lua", "string.rep('a', 30000):find(string.rep('.-', 12) .. 'b')\n");
  // In details mode velv is nil, so the top level ends and the package is listed; in play mode
  // velv exists and the loop runs. calls.lua below fails in details mode for the same reason, as
  // it indexes velv at once.
  WritePackage("spinplay.lua", "Script_Details = {}\nfunction Script_Start() end\nif velv then while true do end end\n");
  WritePackage("spinstart.lua", "Script_Details = {}\nfunction Script_Start() while true do end end\n");
  WritePackage("z.lua", "Script_Details = { name = Leak or 'clean' }\nfunction Script_Start() velv.Sleep(1) end\n");
  WritePackage("notes.txt", "not a package");
  // A file of another type and an archive with no script are passed over without a log line,
  // unlike packages that fail to load.
  ASSERT_TRUE(savertest::MakeZip(Scripts() / "nolua.zip", {{"readme.txt", "x"}}));
  WritePackage("nodetails.lua", "function Script_Start() end\n");
  WritePackage("calls.lua", "Script_Details = {}\nvelv.Log('x')\nfunction Script_Start() end\n");

  Start();
  Config::Get().PlayTime = 1;
  const auto& entries = app->GetScriptManager().Entries();
  std::vector<std::string> names;
  for (const ScriptEntry& e : entries) names.push_back(e.fileName);
  // A package is listed only if its top level ends and it provides its details; spinstart.lua
  // qualifies because its loop sits inside Script_Start.
  EXPECT_EQ(names, (std::vector<std::string>{"pack.Zip", "spinplay.lua", "spinstart.lua", "z.lua"}));
  EXPECT_EQ(Entry("z.lua")->details[ScriptEntry::kName], "clean");
  EXPECT_TRUE(log->Contains("[PKGS] Error loading package: \"spin.lua\""));
  EXPECT_TRUE(log->Contains("[PKGS] Error loading package: \"spincatch.lua\""));
  EXPECT_TRUE(log->Contains("[PKGS] Error loading package: \"spinhandler.lua\""));
  EXPECT_TRUE(log->Contains("[PKGS] Error loading package: \"spinmatch.lua\""));
  EXPECT_TRUE(log->Contains("[PKGS] Error loading package: \"nodetails.lua\""));
  EXPECT_TRUE(log->Contains("[PKGS] Error loading package: \"calls.lua\""));
  EXPECT_FALSE(log->Contains("notes.txt"));
  EXPECT_FALSE(log->Contains("nolua.zip"));

  Steps(1);
  EXPECT_EQ(Current(), "pack.Zip");
  EXPECT_TRUE(log->Contains("[LUAI] globals nilnilnilnilnilnilnilnil"));
  // LoadSnapshot hands the status back to the script as a number, so the log holds its digits.
  const std::string refused = std::to_string(static_cast<int>(Status::unsupported));
  for (const char* what : {"lua ", "asm ", "zip ", "member "}) {
    EXPECT_TRUE(log->Contains(std::string("[LUAI] ") + what + refused))
        << what << ::testing::PrintToString(log->Tagged("[LUAI]"));
  }
  EXPECT_FALSE(fs::exists(marker));

  // The play-mode loops fail their loads, each after the first package's
  // play time (a failed load starts the search again from the first
  // position); then the last one plays.
  Steps(160);
  EXPECT_TRUE(Entry("spinplay.lua")->failed);
  EXPECT_TRUE(Entry("spinstart.lua")->failed);
  EXPECT_TRUE(log->Contains("[PKGS] Lua error starting script: Script not responding"));
  EXPECT_EQ(Current(), "z.lua");
  Config::Get().PlayTime = 120;
}

TEST_F(SaverScripts, PlaylistMovesOnInOrderSkippingFailures) {
  Player("a.lua");
  Player("b.lua", "  error('broken')\n");
  Player("c.lua");
  Start();
  Config::Get().PlayTime = 1;
  // The playlist holds indices into Entries(), not names.
  EXPECT_EQ(app->GetScriptManager().Playlist(), (std::vector<uint32_t>{0, 1, 2}));
  Steps(1);
  EXPECT_EQ(Current(), "a.lua");
  Steps(50);  // a's time is over; b fails to start
  EXPECT_EQ(Current(), "");
  EXPECT_TRUE(Entry("b.lua")->failed);
  EXPECT_TRUE(log->Contains("[PKGS] Lua error starting script: [string \"(buffer)\"]:4: broken"))
      << ::testing::PrintToString(log->Tagged("[PKGS] Lua"));
  Steps(1);  // the search starts again from the first position
  EXPECT_EQ(Current(), "a.lua");
  // When a's second turn ends, b is passed over because it is marked as failed, so c follows
  // directly.
  Steps(50);
  EXPECT_EQ(Current(), "c.lua");
  Steps(50);
  EXPECT_EQ(Current(), "a.lua");
  EXPECT_EQ(Played(), (std::vector<std::string>{"a.lua", "b.lua", "a.lua", "c.lua", "a.lua"}));
  Config::Get().PlayTime = 120;
}

TEST_F(SaverScripts, PlayTimeZeroKeepsTheFirstScript) {
  Player("a.lua");
  Player("b.lua");
  Start();
  Config::Get().PlayTime = 0;
  // About four seconds, during which a play time of zero must not be taken as already over.
  Steps(200);
  EXPECT_EQ(Played(), (std::vector<std::string>{"a.lua"}));
  Config::Get().PlayTime = 120;
}

TEST_F(SaverScripts, NextScriptContinuesAfterTheCaller) {
  Player("a.lua", "  velv.Sleep(0.5)\n  velv.NextScript()\n");
  Player("b.lua", "  velv.Sleep(0.5)\n  velv.NextScript(true)\n");
  Player("c.lua");
  Start();
  Steps(1);
  EXPECT_EQ(Current(), "a.lua");
  // Twenty-five steps cover the half second of sleep. A plain NextScript() ends the script without
  // marking it as failed, so it stays in the rotation.
  Steps(25);  // a asks for the next script: b, not a again
  EXPECT_FALSE(Entry("a.lua")->failed);
  EXPECT_TRUE(log->Contains("Script aborted by NextScript()"));
  Steps(1);
  EXPECT_EQ(Current(), "b.lua");
  // One step more than the half second, so that c has started as well. Passing true to NextScript
  // marks the caller as failed.
  Steps(26);  // b ends itself as failed
  EXPECT_TRUE(Entry("b.lua")->failed);
  EXPECT_EQ(Current(), "c.lua");
  EXPECT_EQ(Played(), (std::vector<std::string>{"a.lua", "b.lua", "c.lua"}));
}

TEST_F(SaverScripts, SelectionOrderAndCache) {
  Player("a.lua");
  Player("b.lua");
  Player("c.lua");
  Start();
  Trevix3& db = app->GetLibrary();
  auto& entries = app->GetScriptManager().Entries();
  // Nothing selected: every package plays, even with PlaySelection on.
  Config::Get().PlaySelection = 1;
  app->GetScriptManager().BuildPlaylist();
  EXPECT_EQ(app->GetScriptManager().Playlist().size(), 3u);

  entries[1].selected = true;
  ASSERT_TRUE(ScriptCache::Save(db.GetDatabase(), entries));
  // Clearing the flags in memory means that a selection seen after Load can only have come from
  // the database.
  for (ScriptEntry& e : entries) e.selected = false;
  ScriptCache::Load(db.GetDatabase(), app->GetScriptManager());
  EXPECT_FALSE(entries[0].selected);
  EXPECT_TRUE(entries[1].selected);
  app->GetScriptManager().BuildPlaylist();
  EXPECT_EQ(app->GetScriptManager().Playlist(), (std::vector<uint32_t>{1}));

  // A stored name with other separators still matches; nothing selected
  // leaves the table empty.
  ASSERT_EQ(db.GetDatabase().Execute("insert into scripts values ('.//c.lua');"), 0);
  // Only the entry in memory is renamed; no frames run in this test, so the file is not opened
  // under this name.
  entries[2].fileName = "./c.lua";
  ScriptCache::Load(db.GetDatabase(), app->GetScriptManager());
  EXPECT_TRUE(entries[2].selected);
  for (ScriptEntry& e : entries) e.selected = false;
  // Save returns false when nothing is selected, but it still clears the rows stored before.
  EXPECT_FALSE(ScriptCache::Save(db.GetDatabase(), entries));
  // Starts at -1 so that a query which leaves it untouched cannot pass for a count of zero.
  int32_t rows = -1;
  ASSERT_TRUE(db.GetDatabase().QueryInt("select count(*) from scripts;", rows));
  EXPECT_EQ(rows, 0);

  // Random order: a permutation of every package.
  Config::Get().PlaySelection = 0;
  Config::Get().PlayMode = 1;
  app->GetScriptManager().BuildPlaylist();
  // Sorts a copy, which makes the check independent of the order drawn and leaves the manager's
  // playlist alone.
  std::vector<uint32_t> order = app->GetScriptManager().Playlist();
  std::sort(order.begin(), order.end());
  EXPECT_EQ(order, (std::vector<uint32_t>{0, 1, 2}));
  EXPECT_TRUE(log->Contains("[PKGS] Building playlist (random)"));
  Config::Get().PlayMode = 0;
}

TEST_F(SaverScripts, PreviewShowsNoTextAndEmptyFolderShowsTheError) {
  // The table given as x raises no error here: in preview, Text returns id 0 and adds nothing to
  // the overlay, whereas real ids start at 1.
  WritePackage("t.lua", "Script_Details = {}\nfunction Script_Start() velv.Log('id ' .. velv.Text({}, 1, 2)) end\n");
  Start(SaverMode::Preview);
  Steps(1);
  EXPECT_TRUE(log->Contains("[LUAI] id 0"));
  EXPECT_EQ(app->GetOverlay().GetCount(), 0u);
  Stop();
  fs::remove(Scripts() / "t.lua");
  Start();
  Steps(1);
  EXPECT_TRUE(app->InErrorMode());
  // With an empty folder all three counts are 0, which sets this apart from a playlist whose
  // packages have all failed.
  EXPECT_TRUE(log->Contains("[PKGS] No valid scripts available. Playlist size: 0. Num packages tested: 0. Num omitted: 0"));
}

}  // namespace
