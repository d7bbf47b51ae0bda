// Assembler sources loaded into the host: the machine that takes the code,
// registers, SAVESNAP snapshots, SAVETAP tapes, BREAK breakpoints and their
// side files, the profiler, POK trainers, companion symbols and the user's
// editor after a failed assembly.

#include <gtest/gtest.h>
#include <zip.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "core/database/config.h"
#include "core/devtools/asm_assembler.h"
#include "core/devtools/symbol_collection.h"
#include "core/devtools/symbol_reader.h"
#include "core/devtools/z80_registers.h"
#include "core/foundations/data_source.h"
#include "core/foundations/formatting.h"
#include "core/snapshot/poke_manager.h"
#include "host_fixture.h"
#include "settings_value.h"
#include "test_support.h"

namespace {

namespace fs = std::filesystem;
using hosttest::HostLogCapture;
using hosttest::HostTest;

uint16_t Reg(const Machine* m, Z80RegisterId id) {
  return GetZ80Register(m, static_cast<uint8_t>(id));
}

// Gives each test its own temporary folder and switches on the success message, which Messages
// then has something to read from.
class AsmHostTest : public HostTest {
 protected:
  void SetUp() override {
    HostTest::SetUp();
    dir = velvtest::MakeTempDir("asm");
    Settings([](MachineSettings& s) { s.AsmShowSuccessfulMessage = true; });
  }
  // A change of the host's own settings.
  template <class Change>
  void Settings(Change&& change) {
    velvtest::ChangeHostSettings(*host, std::forward<Change>(change));
  }

  // Writes the source beside the test's other files and loads it.
  Status Load(const std::string& text, const std::string& name = "prog.asm") {
    // The source is a real file in dir, so the names in its SAVESNAP and SAVETAP lines end up
    // there too. A second Load under the same name overwrites the first source.
    velvtest::WriteFileText(dir / name, text);
    return host->LoadFile(dir / name, false);
  }
  // Assembles text held in memory with the request's switches.
  Status AssembleText(const std::string& text, velvz80::AssemblyRequest request = {}) {
    // The source has a name but no file, so baseFolder supplies the place for relative output
    // names. Source, folder and target model are overwritten in the caller's request; its other
    // switches, such as readOnly, pass through.
    auto source = std::make_shared<DataSource>();
    source->SetNameAndData("inline.asm", std::vector<uint8_t>(text.begin(), text.end()));
    request.source = source;
    request.baseFolder = dir;
    request.target = host->GetModel();
    return host->Assemble(request);
  }
  // Empties the host's queue, so a second call returns only what was posted in between.
  std::vector<std::string> Messages() {
    std::vector<std::string> out;
    MessageForUser m;
    while (host->PopMessageForUser(m)) out.push_back(m.text);
    return out;
  }

  fs::path dir;
};

TEST_F(AsmHostTest, NewModeMakesAFreshMachineWithClearedRAM) {
  Machine* before = &Make48K();
  // A marker outside the assembled code: it reads 0 afterwards only if the RAM was cleared and not
  // just written over at 8000h.
  before->WriteByte(0x9000, 0xAA);
  HostLogCapture log;
  ASSERT_EQ(Load(" TARGET 48k\n ORG 8000h\nstart ld a,1\n SETREGISTER af,5678h\n"
                 " SETREGISTER a,12h\n SETREGISTER bc,0ABCDh\n END start\n"),
            Status::ok);
  // The machine is fetched again because this mode replaces it; the old pointer must not be used
  // from here on.
  Machine* m = host->GetMachine();
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(host->GetModel(), Model::spectrum_48k);
  EXPECT_EQ(m->ReadByte(0x9000), 0) << "RAM starts cleared";
  EXPECT_EQ(m->ReadByte(0x8000), 0x3E);
  EXPECT_EQ(m->ReadByte(0x8001), 0x01);
  EXPECT_EQ(Reg(m, Z80RegisterId::pc), 0x8000);
  // AF is first set to 5678h, then A, the high byte, to 12h, which leaves 1278h.
  EXPECT_EQ(Reg(m, Z80RegisterId::af), 0x1278) << "a changes only A";
  EXPECT_EQ(Reg(m, Z80RegisterId::bc), 0xABCD);

  const std::vector<std::string> said = Messages();
  ASSERT_EQ(said.size(), 1u);
  EXPECT_EQ(said[0].rfind("Assembled " + (dir / "prog.asm").string() + " successfully.\n", 0), 0u)
      << said[0];
  EXPECT_NE(said[0].find(" lines processed in "), std::string::npos);
  // A run too short to measure has a time of 0, so the rate is expected only when there is a time
  // to divide by.
  if (host->GetAssembler()->seconds != 0.0f) {
    EXPECT_NE(said[0].find(" lines/sec)"), std::string::npos);
  }
  const std::vector<std::string>& report = host->GetLoadMessages();
  // Guards the two reads from the end below. The count of instructions comes last, the count of
  // lines just before it.
  ASSERT_GE(report.size(), 2u);
  EXPECT_EQ(report[report.size() - 1], "1 instructions assembled, including 0 undocumented");
  EXPECT_NE(report[report.size() - 2].find(" lines processed in "), std::string::npos);

  // Without END a fresh machine is made all the same, and the user is told.
  ASSERT_EQ(Load(" ORG 8000h\n nop\n"), Status::ok);
  EXPECT_TRUE(log.Has(1, "[HOST] No program start address specified (use the END directive to do this)"));
}

TEST_F(AsmHostTest, SparseAndExtentKeepTheMachineAndIgnoreSetRegister) {
  for (const char* mode : {"SPARSE", "EXTENT"}) {
    Machine* before = &Make48K();
    // Both the byte at 9000h and BC are set before the load, so that their survival shows the
    // source changed nothing beyond the one byte it defines at 8000h.
    before->WriteByte(0x9000, 0xAA);
    SetZ80Register(before, static_cast<uint8_t>(Z80RegisterId::bc), 0x1111);
    HostLogCapture log;
    ASSERT_EQ(Load(std::string(" MEMCOPYMODE ") + mode + "\n ORG 8000h\n db 7\n SETREGISTER bc,2222h\n"),
              Status::ok);
    // The same pointer is expected here, unlike in the default mode, where a new machine takes
    // over.
    EXPECT_EQ(host->GetMachine(), before) << mode;
    EXPECT_EQ(before->ReadByte(0x9000), 0xAA) << mode;
    EXPECT_EQ(before->ReadByte(0x8000), 7) << mode;
    EXPECT_EQ(Reg(before, Z80RegisterId::bc), 0x1111) << mode;
    EXPECT_TRUE(log.Has(1, "[HOST] SETREGISTER has been used but MEMCOPYMODE is in SPARSE or "
                           "EXTENT mode, so will be unused."))
        << mode;
  }
}

TEST_F(AsmHostTest, SaveSnapWritesSnapshotsThatLoadBack) {
  Make48K();
  ASSERT_EQ(Load(" ORG 8000h\nstart db 1,2,3\n SAVESNAP game.z80\n SAVESNAP game.szx, 8001h\n"
                 " END start\n"),
            Status::ok);
  // This has to be a copy, as the machine it comes from is replaced inside the loop below.
  const std::vector<uint8_t> ram = host->GetMachine()->GetRAM();
  EXPECT_EQ(Reg(host->GetMachine(), Z80RegisterId::pc), 0x8000) << "PC is restored after saving";
  const std::vector<fs::path>& made = host->GetAssemblyOutcome().filesGenerated;
  EXPECT_EQ(made, (std::vector<fs::path>{dir / "game.z80", dir / "game.szx"}));
  // The first snapshot names no address and so gets the start from END, 8000h, although that line
  // comes later in the source. The second names 8001h itself.
  for (const auto& [name, pc] : {std::pair<const char*, uint16_t>{"game.z80", 0x8000}, {"game.szx", 0x8001}}) {
    // A new machine before each load makes sure that the matching RAM comes from the snapshot and
    // not from the assembly.
    host->CreateMachine(Model::spectrum_48k);
    ASSERT_EQ(host->LoadFile(dir / name, false), Status::ok) << name;
    EXPECT_EQ(host->GetMachine()->GetRAM(), ram) << name;
    EXPECT_EQ(Reg(host->GetMachine(), Z80RegisterId::pc), pc) << name;
  }
}

TEST_F(AsmHostTest, ReadOnlyWritesNothing) {
  Make48K();
  velvz80::AssemblyRequest request;
  request.readOnly = 1;
  // With side files switched on, the BREAK below would normally produce ro.z80.aux.xml, so its
  // absence says something.
  Settings([](MachineSettings& s) { s.UseAuxSnapshotFiles = true; });
  ASSERT_EQ(AssembleText(" ORG 8000h\nstart nop\n SAVESNAP ro.z80\n SAVETAP ro.tap\n BREAK\n END start\n",
                         request),
            Status::ok);
  EXPECT_FALSE(fs::exists(dir / "ro.z80"));
  EXPECT_FALSE(fs::exists(dir / "ro.tap"));
  EXPECT_FALSE(fs::exists(dir / "ro.z80.aux.xml"));
  EXPECT_EQ(host->GetMachine()->Breakpoints().GetBreakpoints().size(), 1u) << "the breakpoints are still set";
  // A preview host writes nothing either.
  host->SetPreview(true);
  // This request leaves readOnly at its default, so the preview state alone must hold the snapshot
  // back.
  ASSERT_EQ(AssembleText(" ORG 8000h\nstart nop\n SAVESNAP pv.z80\n END start\n"), Status::ok);
  EXPECT_FALSE(fs::exists(dir / "pv.z80"));
}

TEST_F(AsmHostTest, SaveTapMakesATapeThatLoadsAndRuns) {
  Make48K();
  // Border red, then a loop that sets a marker byte.
  ASSERT_EQ(Load(" ORG 8000h\nstart ld a,2\n out (254),a\n ld a,99\n ld (9000h),a\nloop jr loop\n"
                 " SAVETAP game.tap\n END start\n"),
            Status::ok);
  ASSERT_TRUE(fs::exists(dir / "game.tap"));
  ASSERT_TRUE(host->GetTapeDeck()->HasTape()) << "the tape is inserted";

  // A clean machine loads it from the tape with LOAD "".
  host->CreateMachine(Model::spectrum_48k);
  host->SetPaused(false);
  // Gives the 48K time to start up before the tape is offered. The check that follows proves that
  // the marker is not there yet, so a later 99 can only come from the program on the tape.
  for (int i = 0; i < 100; ++i) host->UpdateNow();
  EXPECT_NE(host->GetMachine()->ReadByte(0x9000), 99);
  velvtest::ChangeHostSettings(*host, [](MachineSettings& s) { s.TapeAutoLoad = s.TapeFlashLoad = true; });
  ASSERT_EQ(host->LoadFile(dir / "game.tap", false), Status::ok);
  bool ran = false;
  // Ends as soon as the marker appears. 3000 updates are the limit for loading and starting; the
  // program's closing loop keeps it from running on into other memory.
  for (int i = 0; i < 3000 && !ran; ++i) {
    host->UpdateNow();
    ran = host->GetMachine()->ReadByte(0x9000) == 99;
  }
  EXPECT_TRUE(ran);
}

// One BREAK source and what it should become. For a refused source only the status and the logged
// line matter, as the list must then be empty and the other fields are not compared.
struct BreakCase {
  const char* what;
  std::string source;  // assembled at 8000h
  Status status;
  // In the cases below 2 is WRITE, 3 READ_WRITE, 4 PORT_READ, 8 PORT_WRITE, 64 INT_TAKEN, and 16
  // stands for breakpoints on an instruction.
  uint32_t type;
  // The range cases expect 0, since their condition tests the address; the others that succeed
  // expect the full 0xFFFF.
  uint16_t mask;
  std::string condition;
  std::string logged;  // a line the host logs, empty for none
};

TEST_F(AsmHostTest, BreakDirectivesBecomeBreakpoints) {
  // Four bytes from 8000h end at 8003h, so both bounds must hold: 32768 to 32771. Four bytes from
  // FFFEh wrap round and end at 0001h, so the last address is below the first and either bound is
  // enough: from 65534 up, or up to 1. Branch conditions are tested before the instruction runs:
  // djnz will jump unless B is 1, as it decrements first, and jr nz does not jump when Z is set.
  const BreakCase cases[] = {
      {"write range with value", " BREAK WRITE,ADDRESS 8000h,LENGTH 4,VALUE 7\n", Status::ok, 2, 0,
       "@rw==7&&@addr>=32768&&@addr<=32771", ""},
      {"wrapping range", " BREAK READ_WRITE,ADDRESS 0FFFEh,LENGTH 4\n", Status::ok, 3, 0,
       "(@addr>=65534||@addr<=1)", ""},
      {"wrapping port range", " BREAK PORT_WRITE,ADDRESS 0FFFFh,LENGTH 2,VALUE 1\n", Status::ok, 8, 0,
       "@rw==1&&(@addr>=65535||@addr<=0)", ""},
      {"port read with value", " BREAK PORT_READ,ADDRESS 0FEh,VALUE 31\n", Status::ok, 4, 0xFFFF,
       "@rw==31", ""},
      {"here with value", " BREAK HERE,VALUE 3\n nop\n", Status::ok, 16, 0xFFFF, "",
       "The VALUE parameter is being ignored as it's only applicable to memory or port READ and "
       "WRITE breakpoints."},
      {"no branch on jr nz", " BREAK NO_BRANCH\n jr nz,$\n", Status::ok, 16, 0xFFFF, "@z", ""},
      {"branch on djnz", " BREAK BRANCH\n djnz $\n", Status::ok, 16, 0xFFFF, "b != 1", ""},
      {"interrupt taken", " BREAK INT_TAKEN\n", Status::ok, 64, 0xFFFF, "", ""},
      {"length 0", " BREAK READ,ADDRESS 8000h,LENGTH 0\n BREAK HERE\n", Status::bad_param, 0, 0, "",
       "Invalid BREAK LENGTH of 0"},
      {"branch on jp", " BREAK BRANCH\n jp 0\n", Status::unsupported, 0, 0, "",
       "Unable to add the BREAK breakpoint for the Instruction @"},
      {"mask with length", " BREAK READ,ADDRESS 8000h,LENGTH 2,ADDRESS_MASK 0FFh\n", Status::unsupported,
       0, 0, "", "Cannot use BREAK ADDRESS-MASK in conjunction with a LENGTH greater than 1 (2)"},
  };
  for (const BreakCase& c : cases) {
    Machine& m = Make48K();
    // Stands for a breakpoint the user set earlier. The BREAK statements must displace it, which
    // is why exactly one entry is expected on success.
    Breakpoint user;
    user.address = 0x1234;
    ASSERT_NE(m.Breakpoints().AddBreakpoint(user), 0u);
    HostLogCapture log;
    const Status status = Load(" ORG 8000h\n" + c.source, "b.asm");
    ASSERT_EQ(status, c.status == Status::ok ? Status::ok : c.status) << c.what;
    const std::vector<Breakpoint>& list = host->GetMachine()->Breakpoints().GetBreakpoints();
    if (c.status != Status::ok) {
      // In the length 0 case a valid BREAK HERE follows the bad line. The empty list shows that
      // processing stopped at the first failure, after the old breakpoints had been removed.
      EXPECT_TRUE(list.empty()) << c.what << ": the user's breakpoints went, no later directive ran";
    } else {
      ASSERT_EQ(list.size(), 1u) << c.what;
      EXPECT_EQ(list[0].type, c.type) << c.what;
      EXPECT_EQ(list[0].mask, c.mask) << c.what;
      EXPECT_EQ(list[0].condition, c.condition) << c.what;
      EXPECT_EQ(list[0].locusPath, dir / "b.asm") << c.what;
      EXPECT_EQ(list[0].locusLine, 2u) << c.what;
    }
    if (!c.logged.empty()) {
      // The message may name the directive's line, 2, or the line after it, 3, where the branch
      // cases have their instruction.
      EXPECT_TRUE(log.Contains((dir / "b.asm").string() + "(2) : " + c.logged) ||
                  log.Contains((dir / "b.asm").string() + "(3) : " + c.logged))
          << c.what;
    }
  }
}

TEST_F(AsmHostTest, BranchBreakAmendsAnExistingOpcodeBreakpoint) {
  // BREAK statements replace the visible breakpoints first, so the existing
  // op-code breakpoint is one an earlier statement of the source made.
  Make48K();
  // Neither BREAK emits any bytes, so both apply to the jr at 8000h. The second adds its condition
  // to the first one's breakpoint, which keeps its own text, instead of making another entry for
  // the address.
  ASSERT_EQ(Load(" ORG 8000h\n BREAK HERE\n BREAK BRANCH\n jr nz,$\n"), Status::ok);
  const std::vector<Breakpoint>& list = host->GetMachine()->Breakpoints().GetBreakpoints();
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].type, 16u);
  EXPECT_EQ(list[0].condition, "@nz");
  EXPECT_EQ(list[0].text, "BREAK HERE");
}

TEST_F(AsmHostTest, SideFilesAreWrittenAndRemoved) {
  Settings([](MachineSettings& s) { s.UseAuxSnapshotFiles = true; });
  Make48K();
  ASSERT_EQ(Load(" ORG 8000h\nstart nop\n SAVESNAP s.z80\n BREAK\n END start\n"), Status::ok);
  const fs::path side = dir / "s.z80.aux.xml";
  ASSERT_TRUE(fs::exists(side));
  // The snapshot loads back with its breakpoint.
  host->CreateMachine(Model::spectrum_48k);
  ASSERT_EQ(host->LoadFile(dir / "s.z80", false), Status::ok);
  ASSERT_EQ(host->GetMachine()->Breakpoints().GetBreakpoints().size(), 1u);
  // BREAK follows the one-byte nop, hence 8001h. It also comes after SAVESNAP in the source, so
  // the side file holds breakpoints from the whole source and not just those above the SAVESNAP
  // line.
  EXPECT_EQ(host->GetMachine()->Breakpoints().GetBreakpoints()[0].address, 0x8001);

  // The list of removed files is looked for in the load report below, with verbose reporting on.
  velvtest::ChangeHostSettings(*host, [](MachineSettings& s) { s.VerboseInformation = true; });
  // The same snapshot without a BREAK. A side file left from the first assembly would give it a
  // breakpoint its source no longer has, so it must go.
  ASSERT_EQ(Load(" ORG 8000h\nstart nop\n SAVESNAP s.z80\n END start\n"), Status::ok);
  EXPECT_FALSE(fs::exists(side));
  EXPECT_EQ(host->GetAssemblyOutcome().filesRemoved, std::vector<fs::path>{side});
  const std::vector<std::string>& report = host->GetLoadMessages();
  EXPECT_NE(std::find(report.begin(), report.end(),
                      "The following files were removed during assembly:"),
            report.end());
  EXPECT_NE(std::find(report.begin(), report.end(), "  " + side.string()), report.end());
}

TEST_F(AsmHostTest, ProfilerTimesCodeAndGivesUpOnEndlessLoops) {
  Make48K();
  ASSERT_EQ(AssembleText(" ORG 8000h\n ld b,10\n djnz $\n"), Status::ok);
  // ld b,10 takes 7 T-states, nine djnz that jump take 13 each and the last one takes 8: 7 + 117 +
  // 8 = 132.
  EXPECT_EQ(host->AssembleInlineAndProfile(), 132u);
  // Two instructions of two bytes each: execution stopped right behind the code.
  EXPECT_EQ(Reg(host->GetMachine(), Z80RegisterId::pc), 0x8004);

  ASSERT_EQ(AssembleText(" ORG 8000h\nstart jr start\n END start\n"), Status::ok);
  // Fetched after the assembly, which may have put a new machine in place.
  Machine* m = host->GetMachine();
  // Both interrupt flip-flops are set so that the checks after the timeout can tell whether the
  // profiler left them as they were.
  SetZ80Register(m, static_cast<uint8_t>(Z80RegisterId::iff1), 1);
  SetZ80Register(m, static_cast<uint8_t>(Z80RegisterId::iff2), 1);
  HostLogCapture log;
  EXPECT_EQ(host->AssembleInlineAndProfile(), 0u);
  EXPECT_TRUE(log.Contains("Asm profiler: timed out after failing to stop execution after running for 50 frames."));
  EXPECT_EQ(Reg(m, Z80RegisterId::iff1), 1);
  EXPECT_EQ(Reg(m, Z80RegisterId::iff2), 1);
  // This code never reaches its end, so a hidden breakpoint could only be gone by being removed.
  // An empty list passes as well.
  for (const Breakpoint& b : m->Breakpoints().GetBreakpoints()) EXPECT_FALSE(b.hidden) << "the guard is gone";
}

TEST_F(AsmHostTest, PokFileListsItsTrainers) {
  Make48K();
  velvtest::WriteFileText(dir / "game.pok",
                          "NLives\nM 8 32768 0 0\nZ 8 32769 0 0\nNTime\nZ 8 32770 0 0\n"
                          "NAmmo\nM 8 1 0 0\nM 8 2 0 0\nZ 8 3 0 0\n");  // no Y line
  ASSERT_EQ(host->LoadFile(dir / "game.pok", false), Status::ok);
  const std::vector<std::string>& report = host->GetLoadMessages();
  // Checked first because the lines below index the report directly. The missing end marker is
  // reported as text, while the load itself still succeeds.
  ASSERT_EQ(report.size(), 5u);  // "Loading ...", the parser's text, three trainers
  EXPECT_EQ(report[1], "Missing 'Y' file end marker\n");
  // Each M or Z line counts as one byte, and a Z line closes its trainer: one M and one Z make 2.
  EXPECT_EQ(report[2], "  Trainer #1: Lives (2 bytes)");
  EXPECT_EQ(report[3], "  Trainer #2: Time (1 bytes)");
  EXPECT_EQ(report[4], "  Trainer #3: Ammo (3 bytes)");
  EXPECT_EQ(host->Media().GetPokeManager().GetTrainers().size(), 3u);

  // A snapshot load empties the list; a new machine forgets the file.
  ASSERT_EQ(host->SaveFile(dir / "s.sna", false), Status::ok);
  ASSERT_EQ(host->LoadFile(dir / "s.sna", false), Status::ok);
  EXPECT_TRUE(host->Media().GetPokeManager().GetTrainers().empty());
  // Loaded once more so that the list is filled before the machine is replaced; otherwise the
  // checks after it would pass without proving anything.
  ASSERT_EQ(host->LoadFile(dir / "game.pok", false), Status::ok);
  host->CreateMachine(Model::spectrum_48k);
  EXPECT_TRUE(host->Media().GetPokeManager().GetTrainers().empty());
  EXPECT_EQ(host->Media().GetPokeManager().GetSource(), nullptr);
}

// Writes a ZIP archive of the members in order.
void WriteSymbolsZip(const fs::path& path, const std::vector<std::pair<std::string, std::vector<uint8_t>>>& members) {
  zipFile zip = zipOpen64(path.string().c_str(), APPEND_STATUS_CREATE);
  // A failed ASSERT returns from this helper only, which is why it must return void; the calling
  // test carries on.
  ASSERT_NE(zip, nullptr);
  for (const auto& [name, bytes] : members) {
    zip_fileinfo info{};
    ASSERT_EQ(zipOpenNewFileInZip64(zip, name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr,
                                    Z_DEFLATED, 1, 0),
              ZIP_OK);
    ASSERT_EQ(zipWriteInFileInZip(zip, bytes.data(), static_cast<unsigned>(bytes.size())), ZIP_OK);
    // A member has to be closed before the next one is opened, and the archive is complete only
    // after zipClose has written its directory.
    ASSERT_EQ(zipCloseFileInZip(zip), ZIP_OK);
  }
  ASSERT_EQ(zipClose(zip, nullptr), ZIP_OK);
}

TEST_F(AsmHostTest, CompanionSymbolsBesideAFileAndInAnArchive) {
  Settings([](MachineSettings& s) {
    s.DebuggerAutoLoadSymbols = true;
    s.DebuggerAutoLoadSource = false;
  });
  Make48K();
  // Needed besides the setting above: the end of the test shows that nothing is looked up once
  // this switch is off.
  host->Debugger().SetLoadCompanionSymbols(true);
  // Looks the slot up anew on each call, because every load may change its reader. No reader
  // counts as 0 symbols.
  auto programSymbols = [&]() -> std::size_t {
    const auto& slot = host->Debugger().GetSymbols().GetSlot(SymbolCollection::kProgramSlot);
    return slot.reader ? slot.reader->GetSymbolCount() : 0;
  };
  ASSERT_EQ(host->SaveFile(dir / "game.sna", false), Status::ok);
  const std::string sym = "start: EQU 0x00008000\nloop: EQU 0x00008003\n";
  velvtest::WriteFileText(dir / "game.sym", sym);
  ASSERT_EQ(host->LoadFile(dir / "game.sna", false), Status::ok);
  EXPECT_EQ(programSymbols(), 2u);

  const std::vector<uint8_t> sna = velvtest::ReadFileBytes(dir / "game.sna");
  // The first 22 characters are exactly the first line with its line break, so the archive's file
  // holds one symbol against two in the folder's. A count of 1 therefore shows which was read. The
  // snapshot sits in a subfolder and the symbols do not, so the match is by bare file name.
  WriteSymbolsZip(dir / "pack.zip", {{"sub/game.sna", sna}, {"game.sym", {sym.begin(), sym.begin() + 22}}});
  ASSERT_EQ(host->LoadFile(dir / "pack.zip", false), Status::ok);
  EXPECT_EQ(programSymbols(), 1u) << "the bare name in the same archive";

  // Text held in memory has no companions.
  auto memory = std::make_shared<DataSource>();
  memory->SetNameAndData("game.sna", sna);
  host->Debugger().LoadCompanionSymbols(memory);
  // The name is still game.sna and game.sym still lies in dir, but a source without a file must
  // not find it. The symbols loaded before are dropped as well.
  EXPECT_EQ(programSymbols(), 0u);
  // Nor does anything while the host does not look for them.
  host->Debugger().SetLoadCompanionSymbols(false);
  ASSERT_EQ(host->LoadFile(dir / "game.sna", false), Status::ok);
  EXPECT_EQ(programSymbols(), 0u);
}

// A program that writes each of its arguments in brackets, one a line.
class EditorTest : public AsmHostTest {
 protected:
  void SetUp() override {
    AsmHostTest::SetUp();
    recorder = dir / "record.sh";
    // The script writes to argv.part and renames it when done, so that Recorded, which waits for
    // argv.txt to exist, cannot read a half-written list.
    velvtest::WriteFileText(recorder, "#!/bin/sh\nfor a in \"$@\"; do printf '[%s]\\n' \"$a\"; done > \"" +
                                          (dir / "argv.part").string() + "\"\nmv \"" +
                                          (dir / "argv.part").string() + "\" \"" +
                                          (dir / "argv.txt").string() + "\"\n");
    // The script must be executable to be started as a program.
    fs::permissions(recorder, fs::perms::owner_all);
    // All three are needed for a start: the windowed edition, the switch and a program path. The
    // tests below take some of them away.
    Settings([this](MachineSettings& s) {
      s.edition = edition::kWindowed;
      s.AsmOnErrorRunProgram = true;
      s.AsmOnErrorProgramPath = recorder;
    });
  }
  // The recorded lines once the program has written them; empty when it
  // has not within the time.
  std::vector<std::string> Recorded(int milliseconds) {
    const fs::path out = dir / "argv.txt";
    // Looks every 20 ms and stops early once the file is there, so the full time is spent only
    // when nothing was started.
    for (int waited = 0; waited < milliseconds && !fs::exists(out); waited += 20) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    std::vector<std::string> lines;
    // If the file never appeared the stream fails to open, the loop reads nothing and the result
    // is empty.
    std::ifstream in(out);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }
  fs::path recorder;
};

TEST_F(EditorTest, FailedAssemblyStartsTheProgramWithTheWords) {
  // Covers the splitting into words: a tab separates like a space, two spaces in a row leave an
  // empty word between them, and one word may hold several variables.
  Settings([](MachineSettings& s) { s.AsmOnErrorProgramArgs = "-l$(LINE)\t$(PATH)  $(LINE):$(LINE):$(COL)"; });
  Make48K();
  EXPECT_NE(Load(" nop\n frob a\n"), Status::ok);
  const std::string path = host->GetAssembler()->errorFile.string();
  const std::string col = std::to_string(host->GetAssembler()->errorColumn);
  EXPECT_EQ(Recorded(10000), (std::vector<std::string>{"[-l2]", "[" + path + "]", "[]",
                                                        "[2:2:" + col + "]"}));
}

TEST_F(EditorTest, NothingStartsInTheConsoleOrWithoutAProgram) {
  Settings([](MachineSettings& s) { s.AsmOnErrorProgramArgs = "$(PATH)"; });
  Make48K();
  // The program path is still set here, so only the edition can prevent the start.
  Settings([](MachineSettings& s) { s.edition = edition::kConsole; });
  EXPECT_NE(Load(" frob\n"), Status::ok);
  Settings([](MachineSettings& s) {
    s.edition = edition::kWindowed;
    s.AsmOnErrorProgramPath.clear();
  });
  EXPECT_NE(Load(" frob\n"), Status::ok);
  host->SetPreview(true);
  // The path is put back, which leaves the preview state as the only thing in the way.
  Settings([this](MachineSettings& s) { s.AsmOnErrorProgramPath = recorder; });
  EXPECT_NE(Load(" frob\n"), Status::ok);
  // One wait serves all three failures, since any start would have written the same argv.txt. A
  // passing run always takes the whole 500 ms.
  EXPECT_TRUE(Recorded(500).empty());
}

}  // namespace
