// The load pipeline by file type, archives, refusals, recent lists, per-file
// peripherals and the save/load round trip of snapshots.

#include <gtest/gtest.h>
#include <zip.h>

#include <filesystem>
#include <string>
#include <vector>

#include <lua.hpp>

#include "core/database/config.h"
#include "core/foundations/data_source.h"
#include "core/peripherals/controller_profiles.h"
#include "core/scripting/lua_interface.h"
#include "core/peripherals/peripheral_registry.h"
#include "core/snapshot/snapshot_reader.h"
#include "core/tape/tape_deck.h"
#include "ace_tape_images.h"
#include "host_fixture.h"
#include "settings_value.h"
#include "test_support.h"

namespace {

namespace fs = std::filesystem;
using hosttest::Ev;
using hosttest::FakePeripheralFactory;
using hosttest::HostTest;
using hosttest::HostLogCapture;
using Events = std::vector<std::pair<int, int>>;

// One archive entry for WriteZip. The name is stored as it stands, so a folder goes into it, as in
// "games/sierpinsky.tap".
struct Member {
  std::string name;
  std::vector<uint8_t> bytes;
};

// Writes a ZIP archive whose central directory lists the members in order.
void WriteZip(const fs::path& path, const std::vector<Member>& members) {
  // APPEND_STATUS_CREATE starts a new archive, so a file already at the path is replaced.
  zipFile zip = zipOpen64(path.string().c_str(), APPEND_STATUS_CREATE);
  // A failing ASSERT returns from this function alone, which is why it returns void; the calling
  // test then runs on with an incomplete archive.
  ASSERT_NE(zip, nullptr);
  for (const Member& m : members) {
    zip_fileinfo info{};
    // The last argument asks for ZIP64 sizes, needed from 0xFFFFFFFF bytes up. The largest member
    // written here, 33554433 bytes, stays far below that.
    ASSERT_EQ(zipOpenNewFileInZip64(zip, m.name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr,
                                    Z_DEFLATED, 1, m.bytes.size() >= 0xFFFFFFFFu),
              ZIP_OK);
    // An empty member still gets its directory entry; the write is skipped because data() of an
    // empty vector may be null.
    if (!m.bytes.empty()) {
      ASSERT_EQ(zipWriteInFileInZip(zip, m.bytes.data(), static_cast<unsigned>(m.bytes.size())),
                ZIP_OK);
    }
    ASSERT_EQ(zipCloseFileInZip(zip), ZIP_OK);
  }
  // Closing writes the central directory, without which readers find no archive in the file.
  ASSERT_EQ(zipClose(zip, nullptr), ZIP_OK);
}

// The braces pick the vector's iterator-pair constructor, so no terminating zero is added: "words"
// gives 5 bytes.
std::vector<uint8_t> TextBytes(const std::string& text) { return {text.begin(), text.end()}; }

// Gives the tests a temporary folder for files they write and the path of a shared Spectrum tape.
// The host and the event observer come from HostTest.
class LoadTest : public HostTest {
 protected:
  void SetUp() override {
    HostTest::SetUp();
    dir = velvtest::MakeTempDir("load");
    tap = velvtest::SharedPath("testdata/tapes/sierpinsky.tap");
  }
  // Hands out a reference to the items, not a copy. The tests expect the file loaded last at the
  // front.
  const std::deque<fs::path>& Recent(FileClass c) { return RecentListForClass(c).Items(); }
  // Compares paths as they are spelled, not the files behind them, so the same file reached
  // through a link under another name does not count as present.
  bool InRecent(FileClass c, const fs::path& p) {
    for (const fs::path& x : Recent(c))
      if (x == p) return true;
    return false;
  }

  fs::path dir;
  fs::path tap;
};

TEST_F(LoadTest, TapesGoIntoTheDeckAndTheRecentList) {
  for (const char* name : {"testdata/tapes/sierpinsky.tap", "testdata/tapes/fightjump.tzx"}) {
    SCOPED_TRACE(name);
    const fs::path path = velvtest::SharedPath(name);
    // Drops the events of the previous round, so the last event checked below belongs to this
    // load.
    observer.events.clear();
    EXPECT_EQ(host->LoadFile(path, true), Status::ok);
    EXPECT_FALSE(host->GetTapeDeck()->GetBlocks().empty());
    EXPECT_NE(host->GetMachine(), nullptr);
    EXPECT_EQ(host->GetLastLoadPath(), path);
    EXPECT_EQ(host->GetLastLoadClass(), FileClass::tape);
    // front() on an empty list is undefined, hence the ASSERT, which ends the test before that
    // line.
    ASSERT_FALSE(Recent(FileClass::tape).empty());
    // The recent list names the folder as the system does (the shared data
    // may be reached through a link).
    EXPECT_EQ(Recent(FileClass::tape).front(), fs::canonical(path.parent_path()) / path.filename());
    ASSERT_FALSE(host->GetLoadMessages().empty());
    // The message keeps the path as the caller gave it, unlike the recent list, which holds the
    // resolved folder.
    EXPECT_EQ(host->GetLoadMessages().front(), "Loading " + path.string());
    ASSERT_FALSE(observer.events.empty());
    EXPECT_EQ(observer.events.back(), Ev(ObserverEvent::FileLoaded, 0));
  }
}

// The host chooses the machine a tape goes into, before the deck takes it.
TEST_F(LoadTest, ATapeLoadMakesTheMachineTheTapeNeeds) {
  // A TAP block opens with its length, low byte first: 0x13 0x00 announces 19 bytes, but two
  // follow, so the image is malformed.
  velvtest::WriteFileBytes(dir / "short.tap", {0x13, 0x00, 0x00, 0x03});
  const fs::path zx81 = velvtest::SharedPath("testdata/zx81/printtrap_test.p");
  const fs::path ace = dir / "screen.tap";
  velvtest::WriteFileBytes(ace, acetape::Tap({acetape::BytesFile("screen", 0x2400, {1, 2, 3})}));
  // One row: the machine built first, the file loaded into it and what must result. The field made
  // is separate from after because a fresh machine may have the same model, as in the first row,
  // where a 128K replaces a 128K.
  struct Case {
    const char* what;
    bool autoLoad;
    Model before;
    fs::path file;
    Status status;
    Model after;
    bool made;  // a new machine
  };
  const Case cases[] = {
      {"auto-load: a fresh machine of the current model", true, Model::spectrum_128k, tap, Status::ok,
       Model::spectrum_128k, true},
      {"a damaged image leaves the machine", true, Model::spectrum_128k, dir / "short.tap",
       Status::malformed, Model::spectrum_128k, false},
      {"without auto-load a Spectrum tape keeps the machine", false, Model::spectrum_128k, tap,
       Status::ok, Model::spectrum_128k, false},
      {"a ZX81 program makes its machine", false, Model::spectrum_48k, zx81, Status::ok, Model::zx81,
       true},
      {"so does a Jupiter Ace tape", false, Model::spectrum_48k, ace, Status::ok, Model::ace, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    velvtest::ChangeHostSettings(*host, [&](MachineSettings& s) { s.TapeAutoLoad = c.autoLoad; });
    // Despite its name, Make48K builds the model passed to it.
    Make48K(c.before);
    EXPECT_EQ(host->LoadFile(c.file, false), c.status);
    EXPECT_EQ(host->GetModel(), c.after);
    // Nothing clears the observer between Make48K and the load, so rows with made false hold only
    // if Make48K leaves no MachineCreated event of its own behind.
    EXPECT_EQ(observer.Of({ObserverEvent::MachineCreated}).empty(), !c.made);
    EXPECT_EQ(host->GetTapeDeck()->HasTape(), c.status == Status::ok);
    // This applies to the first row alone: the damaged image also has auto-load on, but never gets
    // into the deck.
    if (c.status == Status::ok && c.autoLoad) {
      EXPECT_EQ(host->GetTapeDeck()->GetStatus(), TapeDeckStatus::paused) << "waiting for the ROM";
    }
    // Empties the deck for the next row; a tape left over could make HasTape() true for the
    // damaged image.
    host->GetTapeDeck()->Eject();
  }
}

TEST_F(LoadTest, RefusedAndFailedFilesReportWhy) {
  velvtest::WriteFileText(dir / "notes.txt", "hello");
  velvtest::WriteFileBytes(dir / "short.tap", {0x13, 0x00, 0x00, 0x03});
  velvtest::WriteFileText(dir / "broken.zip", "not an archive");
  WriteZip(dir / "text.zip", {{"readme.txt", TextBytes("words")}});
  // The inner member needs no valid content: the two letters are enough, since the case is about
  // an archive named inside another one.
  WriteZip(dir / "outer.zip", {{"inner.zip", TextBytes("PK")}});
  // The log field may be just the start of the message, because it is searched for with Contains.
  const struct {
    fs::path path;
    Status status;
    std::string log;
  } cases[] = {
      {dir / "notes.txt", Status::unsupported, "[HOST] Not a supported file: "},
      {dir / "missing.tap", Status::not_found, "[HOST] Unable to load "},
      {dir / "short.tap", Status::malformed, "[HOST] Unable to load "},
      {dir / "broken.zip", Status::error_opening_file,
       "[HOST] Unable to open the .zip file " + (dir / "broken.zip").string() +
           ": it is no ZIP archive, or a damaged one"},
      // An archive, or a member of one, that is not there is not found.
      {dir / "missing.zip", Status::not_found, "[HOST] Unable to load " + (dir / "missing.zip").string() + " (Not found)"},
      {fs::path((dir / "text.zip").string() + ":game.tap"), Status::not_found,
       "[HOST] Unable to load " + (dir / "text.zip").string() + ":game.tap (Not found)"},
      {fs::path((dir / "missing.zip").string() + ":game.tap"), Status::not_found,
       "[HOST] Unable to load " + (dir / "missing.zip").string() + ":game.tap (Not found)"},
      {dir / "text.zip", Status::unsupported, "[HOST] No supported file found within .zip file: "},
      {fs::path((dir / "outer.zip").string() + ":inner.zip"), Status::unsupported,
       "[HOST] Unable to load "},
  };
  Machine& before = Make48K();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path.string());
    HostLogCapture log;
    observer.events.clear();
    // Both entries are added again in each round because a failed load takes its own path out. For
    // rows with other paths the InRecent check below holds without any removal.
    RecentListForClass(FileClass::tape).Add(dir / "missing.tap");
    RecentListForClass(FileClass::tape).Add(dir / "short.tap");
    EXPECT_EQ(host->LoadFile(c.path, true), c.status);
    EXPECT_TRUE(log.Contains(c.log));
    EXPECT_EQ(host->GetLastLoadStatus(), c.status);
    // A failure is announced exactly once, with the status as the event's value, even when the
    // file does not exist.
    EXPECT_EQ(observer.Of({ObserverEvent::FileLoaded}),
              (Events{Ev(ObserverEvent::FileLoaded, static_cast<int>(c.status))}));
    EXPECT_EQ(host->GetMachine(), &before);  // a failed load keeps the machine
    // A file that failed leaves its recent list.
    EXPECT_FALSE(InRecent(FileClass::tape, c.path));
  }
}

TEST_F(LoadTest, ArchivesLoadTheirFirstUsableMemberUpTo32MiB) {
  const std::vector<uint8_t> tapeBytes = velvtest::ReadFileBytes(tap);
  const fs::path zip = dir / "pack.zip";
  // The order of members matters. The text file is no supported type and over.scr is one byte
  // above 32 * 1024 * 1024 = 33554432, so the third member is the first usable one. The equal tape
  // after it must not be chosen.
  WriteZip(zip, {{"readme.txt", TextBytes("words")},
                 {"over.scr", std::vector<uint8_t>(33554433, 0)},
                 {"games/sierpinsky.tap", tapeBytes},
                 {"other.tap", tapeBytes}});
  EXPECT_EQ(host->LoadFile(zip, true), Status::ok);
  // A member is addressed as archive path, colon, member name. LoadFile takes this form too, so an
  // entry in the recent list can be loaded again directly.
  const std::string shown = zip.string() + ":games/sierpinsky.tap";
  EXPECT_EQ(host->GetLastLoadPath(), fs::path(shown));
  EXPECT_FALSE(host->GetTapeDeck()->GetBlocks().empty());
  ASSERT_FALSE(Recent(FileClass::tape).empty());
  EXPECT_EQ(Recent(FileClass::tape).front(), fs::path(shown));

  // Exactly 32 MiB still qualifies; capitals in the extension still open it.
  const fs::path exact = dir / "EXACT.ZIP";
  WriteZip(exact, {{"exact.scr", std::vector<uint8_t>(33554432, 0)}});
  // The member reaches the screen reader, which refuses its size: not too big.
  EXPECT_NE(host->LoadFile(exact, false), Status::too_big);
  ASSERT_FALSE(host->GetLoadMessages().empty());
  EXPECT_EQ(host->GetLoadMessages().front(), "Loading " + exact.string() + ":exact.scr");
  // The class is that of the member, not of the archive, and it is recorded although the reader
  // refuses the data.
  EXPECT_EQ(host->GetLastLoadClass(), FileClass::screenshot);
}

TEST_F(LoadTest, LoadsAreRefusedWhileABreakpointSnippetRuns) {
  Make48K();
  // A successful load first, so that there is a last path which the refused load could wrongly
  // overwrite.
  ASSERT_EQ(host->LoadFile(tap, false), Status::ok);
  const fs::path last = host->GetLastLoadPath();
  observer.events.clear();
  HostLogCapture log;
  host->BeginSnippet();
  // The file is never written to disk: getting prohibited instead of not_found shows that the
  // refusal comes before the file is looked for.
  RecentListForClass(FileClass::snapshot).Add(dir / "game.sna");
  EXPECT_EQ(host->LoadFile(dir / "game.sna", true), Status::prohibited);
  host->EndSnippet();
  // Unlike a load that fails, a refused one sends no FileLoaded event and keeps its entry in the
  // recent list.
  EXPECT_TRUE(observer.events.empty());
  EXPECT_EQ(host->GetLastLoadPath(), last);
  EXPECT_TRUE(InRecent(FileClass::snapshot, dir / "game.sna"));
  EXPECT_TRUE(log.Has(1,
                      "[HOST] A machine change has been prevented - probably an attempt to "
                      "change the current machine in a snippet run by a breakpoint"));
}

// The value of a global of the host's Lua state.
lua_Integer Global(MachineHost& host, const char* name) {
  lua_State* L = host.Scripting().GetLuaInterface()->GetState()->GetMainState();
  lua_getglobal(L, name);
  // lua_tointeger turns nil into 0, so a global that was never set reads as 0. The check that a
  // refused script did not run relies on this.
  const lua_Integer value = lua_tointeger(L, -1);
  // Takes off the value lua_getglobal pushed, leaving the host's Lua stack as it was.
  lua_pop(L, 1);
  return value;
}

TEST_F(LoadTest, ScriptsRunFromFilesAndFromArchives) {
  velvtest::WriteFileText(dir / "set.lua", "from_file = 7");
  EXPECT_EQ(host->LoadFile(dir / "set.lua", true), Status::ok);
  EXPECT_EQ(Global(*host, "from_file"), 7);
  EXPECT_EQ(host->GetScriptPath(), dir / "set.lua");

  // A script that opening an archive would pick is refused: nobody chose
  // to run it. Named, or allowed by the owner, it runs from the bytes read
  // out of the archive.
  const fs::path zip = dir / "scripts.zip";
  // The script counts its own runs: the global is 0 before the first, 42 after it and 84 after the
  // second.
  WriteZip(zip, {{"inside.lua", TextBytes("from_zip = (from_zip or 0) + 42")}});
  std::string member;
  EXPECT_TRUE(MachineHost::PicksScriptFromArchive(zip, member));
  EXPECT_EQ(member, "inside.lua");
  // With the member named in the path, the user has made the choice, so this does not count as a
  // pick.
  EXPECT_FALSE(MachineHost::PicksScriptFromArchive(fs::path(zip.string() + ":inside.lua"), member));
  EXPECT_EQ(host->LoadFile(zip, true), Status::prohibited);
  EXPECT_EQ(Global(*host, "from_zip"), 0);
  EXPECT_FALSE(InRecent(FileClass::script, fs::path(zip.string() + ":inside.lua")));
  EXPECT_EQ(host->LoadFile(fs::path(zip.string() + ":inside.lua"), true), Status::ok);
  EXPECT_EQ(Global(*host, "from_zip"), 42);
  host->Scripting().SetArchiveScriptsAllowed(true);
  EXPECT_EQ(host->LoadFile(zip, true), Status::ok);
  EXPECT_EQ(Global(*host, "from_zip"), 84);
  // Puts the refusal back, so the permission does not outlast this check.
  host->Scripting().SetArchiveScriptsAllowed(false);
  // An archive whose first member is no script is not asked about.
  const fs::path mixed = dir / "mixed.zip";
  WriteZip(mixed, {{"game.sna", TextBytes(std::string(49179, '\0'))}, {"run.lua", TextBytes("x = 1")}});
  EXPECT_FALSE(MachineHost::PicksScriptFromArchive(mixed, member));

  // A failing script still goes into the recent list.
  velvtest::WriteFileText(dir / "bad.lua", "error('boom')");
  EXPECT_EQ(host->LoadFile(dir / "bad.lua", true), Status::script_error);
  ASSERT_FALSE(Recent(FileClass::script).empty());
  EXPECT_EQ(Recent(FileClass::script).front(), dir / "bad.lua");
}

TEST_F(LoadTest, PerFileCustomisationAttachesAndMapsItsPeripherals) {
  FakePeripheralFactory factory(*host);
  // Peripheral 13 pages itself in, which the 0xA5 read at address 0 shows at the end.
  factory.paging = {13};
  // Loads the tape separately to learn its SHA-1, the key by which the customisation is matched to
  // the file.
  DataSource probe;
  probe.SetPath(tap);
  ASSERT_EQ(probe.Load(0), Status::ok);
  const std::string sha1 = probe.GetSHA1();
  SnapshotCustomisation c;
  c.uuid = sha1;
  c.display_name = "Sierpinsky";
  c.peripherals = (1 << 9) | (1 << 13);  // 9 is not a 48K peripheral
  Make48K();
  velvtest::ChangeHostSettings(*host, [&c](MachineSettings& s) {
    s.snapshot_customisations = {c};
    // With auto-load on, the tape would get a fresh machine; off, the peripherals go to the one
    // Make48K built.
    s.TapeAutoLoad = false;
  });
  EXPECT_EQ(host->LoadFile(tap, false), Status::ok);
  // The messages list the peripherals asked for, so 9 is named too although it is not attached.
  // The mask and the events tell what really happened: of bits 9 and 13 only 13 remains.
  const std::vector<std::string> expected = {
      "Adding peripherals for file with SHA-1 of " + sha1 + " (Sierpinsky) :",
      "  Attaching " + PeripheralName(static_cast<PeripheralId>(9)),
      "  Attaching " + PeripheralName(static_cast<PeripheralId>(13))};
  // Compares the last three messages, since others, such as the "Loading" line, come before them.
  const std::vector<std::string> tail(host->GetLoadMessages().end() - 3, host->GetLoadMessages().end());
  EXPECT_EQ(tail, expected);
  EXPECT_EQ(host->GetMachine()->GetAttachedPeripheralMask(), 1u << 13);
  EXPECT_EQ(observer.Of({ObserverEvent::PeripheralAttached}),
            (Events{Ev(ObserverEvent::PeripheralAttached, 13)}));
  EXPECT_EQ(host->GetMachine()->ReadByte(0x0000), 0xA5);  // mapped into memory
}

TEST_F(LoadTest, PerFileProfileThatNoControllerHasIsReported) {
  DataSource probe;
  probe.SetPath(tap);
  ASSERT_EQ(probe.Load(0), Status::ok);
  const std::string missing = "  No controller has a profile named ";
  for (const std::string profile : {"Default", "Nowhere"}) {
    SCOPED_TRACE(profile);
    // The manager is shared beyond this test, so it is reset before each round and once more at
    // the end.
    ProfileManager::Get().Reset();
    SnapshotCustomisation c;
    c.uuid = probe.GetSHA1();
    c.profile = profile;
    Make48K();
    velvtest::ChangeHostSettings(*host, [&c](MachineSettings& s) {
      s.snapshot_customisations = {c};
      s.TapeAutoLoad = false;
    });
    // Starts with an empty list, so the messages read below come from this load.
    host->ClearLoadMessages();
    // A profile that cannot be found is reported but does not fail the load.
    EXPECT_EQ(host->LoadFile(tap, false), Status::ok);
    const std::vector<std::string>& messages = host->GetLoadMessages();
    ASSERT_GE(messages.size(), 1u);
    if (profile == "Default") {
      EXPECT_EQ(messages.back(), "Adding customised controller profile Default");
    } else {
      ASSERT_GE(messages.size(), 2u);
      EXPECT_EQ(messages[messages.size() - 2], "Adding customised controller profile Nowhere");
      EXPECT_EQ(messages.back(), missing + "Nowhere");
    }
  }
  ProfileManager::Get().Reset();
}

TEST_F(LoadTest, SnapshotsRoundTripThroughSaveAndLoad) {
  Machine& m = Make48K();
  for (int i = 0; i < 100; ++i) host->UpdateNow();  // the ROM reaches its prompt
  // A marker in RAM, cleared again after saving, so the 0x5A read later can only come from the
  // file.
  m.WriteByte(0x9000, 0x5A);
  const fs::path path = dir / "state.sna";
  EXPECT_EQ(host->SaveFile(path, true), Status::ok);
  ASSERT_FALSE(Recent(FileClass::snapshot).empty());
  EXPECT_EQ(Recent(FileClass::snapshot).front(), path);
  // A 48K .sna has no field for PC; it travels on the saved stack. Comparing PC therefore tests
  // that detour in both directions.
  const uint16_t pc = m.GetZ80().PC;

  m.WriteByte(0x9000, 0);
  observer.events.clear();
  // Keeps the loaded machine from running, so PC can be compared before an instruction moves it.
  host->SetPauseOnCreation(true);
  // The load replaces the machine, so m must not be used after this line; the checks go through
  // host->GetMachine().
  ASSERT_EQ(host->LoadFile(path, false), Status::ok);
  ASSERT_NE(host->GetMachine(), nullptr);
  EXPECT_EQ(host->GetModel(), Model::spectrum_48k);
  EXPECT_EQ(host->GetMachine()->ReadByte(0x9000), 0x5A);
  EXPECT_EQ(host->GetMachine()->GetZ80().PC, pc);
  ASSERT_NE(host->Media().GetSnapshotReader(), nullptr);
  EXPECT_EQ(host->Media().GetSnapshotReader()->GetFileType(), FileType::sna);
  EXPECT_FALSE(host->Media().IsPlayingRecording());
  // The order is part of the check: the machine is created, then its state is filled in, then the
  // file is reported. The 1 is the number of the 48K model, not a pause flag.
  EXPECT_EQ(observer.Of({ObserverEvent::MachineCreated, ObserverEvent::MachineStateChanged,
                         ObserverEvent::FileLoaded}),
            (Events{Ev(ObserverEvent::MachineCreated, 1),
                    Ev(ObserverEvent::MachineStateChanged, 0),
                    Ev(ObserverEvent::FileLoaded, 0)}));

  // The loaded machine runs on; a new machine drops the reader.
  host->SetPaused(false);
  EXPECT_TRUE(host->UpdateNow());
  host->CreateMachine(Model::spectrum_48k);
  EXPECT_EQ(host->Media().GetSnapshotReader(), nullptr);
}

TEST_F(LoadTest, SavingNeedsAFormatTheMachineSupports) {
  HostLogCapture log;
  // No machine has been created yet, so no format can suit it.
  EXPECT_EQ(host->SaveFile(dir / "none.sna", false), Status::unsupported_by_snapshot);
  Make48K();
  EXPECT_EQ(host->SaveFile(dir / "wrong.z81", true), Status::unsupported_by_snapshot);
  EXPECT_EQ(host->SaveFile(dir / "noext", true), Status::unsupported_by_snapshot);
  EXPECT_TRUE(log.Has(2, "[HOST] Unable to save: " + (dir / "wrong.z81").string() +
                             " (" + StatusToString(Status::unsupported_by_snapshot) + ")"));
  EXPECT_TRUE(Recent(FileClass::snapshot).empty());
  // The refusal comes before the file is created, so no empty file is left behind.
  EXPECT_FALSE(fs::exists(dir / "wrong.z81"));
  // A write that fails reports the writer's status.
  EXPECT_NE(host->SaveFile(dir / "notes.txt" / "x.sna", false), Status::ok);
}

TEST_F(LoadTest, SnapshotsWithoutExtensionAreKnownBySize) {
  Make48K();
  for (int i = 0; i < 50; ++i) host->UpdateNow();
  ASSERT_EQ(host->SaveFile(dir / "s.sna", false), Status::ok);
  const std::vector<uint8_t> sna = velvtest::ReadFileBytes(dir / "s.sna");
  // 27 bytes of header and registers plus 49152 bytes of RAM make 49179, the size by which the
  // reader is chosen below.
  ASSERT_EQ(sna.size(), 49179u);

  auto source = std::make_shared<DataSource>();
  source->SetNameAndData("noextension", sna);
  Status status = Status::ok;
  auto reader = host->Media().CreateSnapshotReader(source, status);
  EXPECT_EQ(status, Status::ok);
  ASSERT_NE(reader, nullptr);
  EXPECT_EQ(reader->GetFileType(), FileType::sna);

  // 1234 bytes match no snapshot size. The status still holds ok from the first call, so the
  // second must write it as well as return null.
  source->SetNameAndData("noextension", std::vector<uint8_t>(1234, 0));
  reader = host->Media().CreateSnapshotReader(source, status);
  EXPECT_EQ(status, Status::unsupported);
  EXPECT_EQ(reader, nullptr);
}

}  // namespace

namespace {

TEST_F(LoadTest, ARefusedSnapshotLeavesTheRunningMachineUntouched) {
  Machine& m = Make48K();
  // Lets the T-state count move off zero, so a reset would show in the comparison at the end.
  for (int i = 0; i < 3; ++i) host->UpdateNow();
  const uint64_t tstates = m.GetTotalTStates();
  // 100 bytes are far short of the 49179 a 48K .sna needs.
  velvtest::WriteFileBytes(dir / "short.sna", std::vector<unsigned char>(100, 0));
  EXPECT_NE(host->LoadFile(dir / "short.sna", false), Status::ok);
  EXPECT_EQ(host->GetMachine(), &m);
  EXPECT_EQ(m.GetTotalTStates(), tstates);  // not reset
}

}  // namespace

namespace {

TEST_F(LoadTest, EverySnapshotFormatOfThe48KRoundTrips) {
  for (const char* name : {"state.sna", "state.z80", "state.szx"}) {
    SCOPED_TRACE(name);
    // A new machine for each format, so nothing loaded in the previous round can make this one
    // pass.
    Machine& m = Make48K();
    for (int i = 0; i < 60; ++i) host->UpdateNow();
    m.WriteByte(0xA000, 0x3C);
    const uint16_t pc = m.GetZ80().PC;
    // SP matters most for .sna, where PC is pushed before saving: the stored SP is two lower, and
    // loading has to pop PC to bring it back.
    const uint16_t sp = m.GetZ80().SP;
    const fs::path path = dir / name;
    ASSERT_EQ(host->SaveFile(path, false), Status::ok);
    m.WriteByte(0xA000, 0);
    ASSERT_EQ(host->LoadFile(path, false), Status::ok);
    // Fetched anew because the load has replaced the machine m refers to.
    Machine& loaded = *host->GetMachine();
    EXPECT_EQ(loaded.ReadByte(0xA000), 0x3C);
    EXPECT_EQ(loaded.GetZ80().PC, pc);
    EXPECT_EQ(loaded.GetZ80().SP, sp);
    EXPECT_EQ(host->GetModel(), Model::spectrum_48k);
  }
}

}  // namespace

namespace {

// The Spectrum's tape hooks find the deck of the machine's own host.
TEST_F(LoadTest, TheSpectrumsTapeHooksReachTheHostsDeck) {
  // Without auto-load the tape keeps the current machine.
  velvtest::ChangeHostSettings(*host, [](MachineSettings& s) { s.TapeAutoLoad = false; });
  Make48K();
  MachineTapeDeck* deck = host->GetMachine()->GetContext().GetTapeDeck();
  // The same object, not an equal one: the machine reaches the deck through its context, so a tape
  // loaded by the host shows up through this pointer too.
  ASSERT_EQ(deck, host->GetTapeDeck());
  EXPECT_FALSE(deck->HasTape());
  ASSERT_EQ(host->LoadFile(tap, false), Status::ok);
  EXPECT_TRUE(deck->HasTape());
  // A context with no host behind it answers null, so code asking a context for its deck must
  // allow for that.
  NullMachineContext none;
  EXPECT_EQ(none.GetTapeDeck(), nullptr);
  // A second host has a deck of its own, and the tape in the first does not appear there.
  MachineHost other;
  EXPECT_FALSE(other.GetTapeDeck()->HasTape());
}

}  // namespace
