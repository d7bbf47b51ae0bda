// Assembled code into the 48K: memory copies by mode, the loader tape's files
// and BASIC lines, the tape writing around them, and the screenshot GIF's
// frames.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/build_info.h"
#include "core/foundations/file_utils.h"
#include "core/foundations/velvy_log.h"
#include "core/machine/machine_context.h"
#include "core/models/spectrum/speccy48.h"
#include "core/models/spectrum/speccy_loader.h"
#include "speccy_test_util.h"
#include "test_support.h"

namespace {

using namespace speccy_loader;

// Declared ahead because the machine below holds a pointer to it, while the full definition
// further down needs the complete machine class in turn.
class FakeWriter;

// A 48K whose tape images come from the test's writer while it has one.
class WriterSpeccy48 : public Speccy48 {
 public:
  using Speccy48::Speccy48;
  // Not owned. FakeWriter's constructor sets it and its destructor clears it; while it is null the
  // machine builds its tape images through Speccy48.
  FakeWriter* writer = nullptr;

 protected:
  // Same signature as the base method, so CreateTapeFromAssembledPages reaches the test's writer
  // without knowing of it.
  Status BuildTapeImage(FileType type, const std::vector<TapeFile>& files,
                        const std::vector<std::string>& tapeInfo, const std::string& sourceName,
                        std::vector<uint8_t>& image) override;
};

// Builds a ready machine with its ROMs located first. The context is passed by reference, so the
// callers declare it before the machine and it is destroyed after it.
std::unique_ptr<WriterSpeccy48> Make48K(MachineContext& context) {
  speccytest::LocateRoms();
  auto m = std::make_unique<WriterSpeccy48>(static_cast<int32_t>(Model::spectrum_48k), context);
  // EXPECT rather than ASSERT, since gtest's ASSERT macros return void and cannot be used in a
  // function that returns a value.
  EXPECT_EQ(m->Initialise(), Status::ok);
  return m;
}

// A page with bytes assembled at the given addresses (filler 0xEE between
// them, as an assembler's data holds it).
AssembledPage Page(uint8_t id, uint16_t origin, std::vector<std::pair<uint16_t, uint8_t>> bytes) {
  AssembledPage page;
  page.pageId = id;
  page.origin = origin;
  // The flags are indexed by absolute address over the whole 64K, whereas data is indexed by the
  // offset from origin.
  page.assembled.assign(0x10000, false);
  for (auto [address, value] : bytes) {
    // Data only grows, so the bytes may come in any order, but none may lie below origin because
    // the offset is cast to an unsigned size. With origin 0x8000 and bytes at 0x8000, 0x8001 and
    // 0x8004 the size goes 1, 2, 5, and offsets 2 and 3 keep the filler.
    if (page.data.size() <= static_cast<std::size_t>(address - origin)) {
      page.data.resize(static_cast<std::size_t>(address - origin) + 1, 0xEE);
    }
    page.data[address - origin] = value;
    page.assembled[address] = true;
    // A negative start means nothing has been assembled yet, so the first byte sets it. The end is
    // inclusive: the address of the last byte, not one past it. With no bytes given, both keep
    // their defaults.
    if (page.extentStart < 0 || address < page.extentStart) page.extentStart = address;
    page.extentEnd = std::max<int32_t>(page.extentEnd, address);
  }
  return page;
}

TEST(SpeccyMemoryPages, CopyModes) {
  NullMachineContext context;
  const AssembledPage page = Page(0xFF, 0x8000, {{0x8000, 1}, {0x8001, 2}, {0x8004, 5}});
  {
    auto m = Make48K(context);
    for (uint16_t a = 0x8000; a < 0x8006; ++a) m->WriteByte(a, 0x77);
    // Sparse goes by the assembled flags, so 0x8002 and 0x8003 keep the 0x77 written beforehand.
    ASSERT_EQ(m->SetMemoryPages({page}, MemoryCopyMode::sparse), Status::ok);
    EXPECT_EQ(m->Memory().ReadMemoryBlock(0x8000, 6), (std::vector<uint8_t>{1, 2, 0x77, 0x77, 5, 0x77}));
  }
  {
    auto m = Make48K(context);
    for (uint16_t a = 0x8000; a < 0x8006; ++a) m->WriteByte(a, 0x77);
    // Extent copies everything from the first to the last assembled address, so the gap now
    // receives the 0xEE filler, while 0x8005, just past the end, still holds 0x77.
    ASSERT_EQ(m->SetMemoryPages({page}, MemoryCopyMode::extent), Status::ok);
    EXPECT_EQ(m->Memory().ReadMemoryBlock(0x8000, 6), (std::vector<uint8_t>{1, 2, 0xEE, 0xEE, 5, 0x77}));
  }
  {
    // A whole-space image: the ROM part is dropped, the rest replaces RAM.
    auto m = Make48K(context);
    // The byte at 0xFFFF stretches the data to the full 64K, with 0xEE at every address that is
    // not listed.
    AssembledPage image = Page(0xFF, 0, {{0x0000, 0x99}, {0x4000, 0x42}, {0xFFFF, 0x24}});
    const uint8_t rom0 = m->ReadByte(0);
    // A marker where nothing was assembled. Fresh has to overwrite it with the image's filler,
    // which neither of the other modes is asked to show here.
    m->WriteByte(0x9000, 0x77);
    ASSERT_EQ(m->SetMemoryPages({image}, MemoryCopyMode::fresh), Status::ok);
    EXPECT_EQ(m->ReadByte(0), rom0);
    EXPECT_EQ(m->ReadByte(0x4000), 0x42);
    EXPECT_EQ(m->ReadByte(0x9000), 0xEE);
    EXPECT_EQ(m->ReadByte(0xFFFF), 0x24);
  }
  {
    // Code assembled into the ROM area is discarded as a processor write is.
    auto m = Make48K(context);
    // The assembled byte is the complement of what the ROM holds, so it differs whatever the ROM's
    // content and a write that got through would show.
    const uint8_t rom = m->ReadByte(0x100);
    ASSERT_EQ(m->SetMemoryPages({Page(0xFF, 0x100, {{0x100, static_cast<uint8_t>(~rom)}})},
                                MemoryCopyMode::extent),
              Status::ok);
    EXPECT_EQ(m->ReadByte(0x100), rom);
  }
}

TEST(SpeccyMemoryPages, RAMPagesLandAtTheirOffsetFrom0xC000) {
  NullMachineContext context;
  auto m = Make48K(context);
  for (uint16_t a = 0xC0FE; a < 0xC104; ++a) m->WriteByte(a, 0x77);
  m->WriteByte(0x8000, 0x77);
  // Page 0 is the one at 0xC000 on the 48K.
  const AssembledPage high = Page(0, 0xC100, {{0xC100, 1}, {0xC102, 3}});
  // This page's origin lies below 0xC000, so its byte has no place in the RAM page. The 0x77 at
  // 0x8000 shows that it is not written to that address either.
  const AssembledPage low = Page(0, 0x8000, {{0x8000, 9}});
  // A page without data or extent must be passed over without disturbing the others in the same
  // call.
  AssembledPage empty;
  empty.pageId = 0;
  // Sparse runs first, over bytes still at 0x77, so the 0xEE expected at 0xC101 shows that a RAM
  // page is copied with its filler even in that mode. This differs from the 0xFF page in
  // CopyModes, where sparse leaves gaps alone.
  for (MemoryCopyMode mode : {MemoryCopyMode::sparse, MemoryCopyMode::extent}) {
    ASSERT_EQ(m->SetMemoryPages({high, low, empty}, mode), Status::ok);
    EXPECT_EQ(m->Memory().ReadMemoryBlock(0xC0FE, 6), (std::vector<uint8_t>{0x77, 0x77, 1, 0xEE, 3, 0x77}));
    EXPECT_EQ(m->ReadByte(0x8000), 0x77);
  }
  // A page the model does not have is left alone.
  EXPECT_EQ(m->SetMemoryPages({Page(7, 0xC000, {{0xC000, 1}})}, MemoryCopyMode::extent), Status::ok);
  // A fresh page replaces the page from its start.
  ASSERT_EQ(m->SetMemoryPages({high}, MemoryCopyMode::fresh), Status::ok);
  // The origin is not applied in this mode: the byte assembled at 0xC100 lands at 0xC000 rather
  // than 0x100 further on.
  EXPECT_EQ(m->Memory().ReadMemoryBlock(0xC000, 3), (std::vector<uint8_t>{1, 0xEE, 3}));
}

TEST(SpeccyMemoryPages, ExtentBytesStayInsideTheData) {
  AssembledPage page = Page(0xFF, 0x8000, {{0x8000, 1}, {0x8001, 2}});
  page.extentEnd = 0x8010;  // beyond the data
  // The extent now spans 17 addresses but the data has two bytes, so the result is cut to those
  // two.
  EXPECT_EQ(page.ExtentBytes(), (std::vector<uint8_t>{1, 2}));
  page.extentStart = 0x9000;  // the data holds nothing there: from its start
  page.extentEnd = 0x9000;
  // Offset 0x1000 is past the two bytes held, so reading restarts at the front; the extent is one
  // address long, hence one byte.
  EXPECT_EQ(page.ExtentBytes(), (std::vector<uint8_t>{1}));
  // A negative start is the mark for nothing assembled and wins over whatever extentEnd says.
  page.extentStart = -1;
  EXPECT_TRUE(page.ExtentBytes().empty());
}

// ---- Loader tapes -------------------------------------------------------------------

// Records the files added to the recent lists and, while a GifLink lives,
// hands out its fake GIF recorders.
class LoaderHost : public NullMachineContext {
 public:
  void AddRecentFile(const std::filesystem::path& path) override { recent.push_back(path); }
  std::unique_ptr<MachineGifRecorder> CreateGifRecorder() override {
    return gifs ? gifs() : NullMachineContext::CreateGifRecorder();
  }
  // Kept in the order of the calls, so a test can check both that a tape was listed and that a
  // failed one was not.
  std::vector<std::filesystem::path> recent;
  // Empty unless a GifLink is attached; the base context's recorder is used then.
  std::function<std::unique_ptr<MachineGifRecorder>()> gifs;
};

class SpeccyLoader : public ::testing::Test {
 protected:
  // Each test gets its own directory, so a check that no tape exists cannot be upset by another
  // test's output.
  void SetUp() override { dir = velvtest::MakeTempDir(); }

  // The size is part of the file name, so screens of different sizes can exist side by side in one
  // test.
  std::filesystem::path Screen(std::size_t size) {
    const std::filesystem::path path = dir / ("screen" + std::to_string(size) + ".scr");
    std::vector<uint8_t> bytes(size);
    // The content is the low byte of the offset, which lets a test tell whether a cut file kept
    // its leading bytes.
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>(i);
    EXPECT_EQ(utils::WriteFileBytes(path, bytes), Status::ok);
    return path;
  }

  // The smallest program that makes a tape: a single RET at 0x8000, which is also the END address.
  // Tests change the copy they get. The source's file name later names the BASIC loader, and the
  // output's extension picks the container.
  AssembledProgram Program() {
    AssembledProgram p;
    p.pages.push_back(Page(0xFF, 0x8000, {{0x8000, 0xC9}}));
    p.endAddress = 0x8000;
    p.mainSource = dir / "src" / "game.asm";
    p.outputTape = dir / "game.tap";
    return p;
  }

  // As a fixture member it outlives the machines, which are locals of the test bodies.
  LoaderHost host;
  std::filesystem::path dir;
};

// The "[SPEC] " lines logged while it lives.
class LogCapture {
 public:
  LogCapture() {
    auto emitter = std::make_unique<VelvyLogEmitterNull>(std::vector<std::string>{"SPEC"});
    emitter->SetCapture(true);
    // Ownership of the emitter passes to the log, so the handle is what remains for reading the
    // captured text and for removing the emitter.
    m_handle = VelvyLog::Get().AddEmitter(std::move(emitter));
  }
  ~LogCapture() { VelvyLog::Get().RemoveEmitter(m_handle); }
  bool Has(const std::string& text) {
    const std::vector<std::string> now = VelvyLog::Get().GetCapturedText(m_handle, false, true, true);
    // Fetched lines are added to those of earlier calls before the search, so a message picked up
    // by one Has call can still be found by the next.
    lines.insert(lines.end(), now.begin(), now.end());
    for (const std::string& l : lines)
      if (l.find(text) != std::string::npos) return true;
    return false;
  }

 private:
  uint64_t m_handle = 0;
  std::vector<std::string> lines;
};

// Fixes the plan's order, with the screen ahead of the code, and the whole BASIC listing that
// follows from it.
TEST_F(SpeccyLoader, CodeWithALoadingScreenGetsEightLines) {
  AssembledProgram p = Program();
  p.loadingScreen = Screen(6912);
  const LoaderPlan plan = PlanLoaderFiles(p);
  ASSERT_EQ(plan.files.size(), 2u);
  EXPECT_EQ(plan.files[0].name, "loadingscr");
  EXPECT_EQ(plan.files[0].loadAddress, 0x4000);
  EXPECT_EQ(plan.files[0].data.size(), 6912u);
  EXPECT_EQ(plan.files[1].name, "main mem");
  EXPECT_EQ(plan.files[1].data, std::vector<uint8_t>{0xC9});
  // One below the lowest code address: 0x8000 - 1 = 32767. CLEAR sets the top of BASIC's memory
  // there, so BASIC stays under the code.
  EXPECT_EQ(plan.clearAddress, 32767);
  // The version and build texts come from the same functions at run time, so the expectation does
  // not go stale with a new build.
  const std::vector<std::string> expected = {
      "CLEAR 32767",
      "PRINT\"Tape created by Velvane\"",
      "PRINT\"v" + velv::VersionText() + " [" + velv::BuildId() + "]\"",
      "PRINT",
      "PRINT\"Loading 2 files...\"",
      "LOAD\"loadingscr\"SCR.",
      "LOAD\"main mem\"CODE",
      "PR.USR 32768",
  };
  EXPECT_EQ(LoaderLines(p, plan), expected);
}

TEST_F(SpeccyLoader, FilesAndLinesByProgram) {
  {
    // Code low in memory lowers CLEAR; SAVETAP's address wins over END's;
    // the call form follows TAPELOADEREXEC; the program name names the file.
    AssembledProgram p = Program();
    p.pages[0] = Page(0xFF, 0x6000, {{0x6000, 1}});
    // Program() leaves the END address at 0x8000, so USR 24576 (0x6000) below can only come from
    // this one.
    p.saveTapAddress = 0x6000;
    p.callForm = LoaderCallForm::let;
    p.tapeProgramName = "mygame";
    const LoaderPlan plan = PlanLoaderFiles(p);
    EXPECT_EQ(plan.clearAddress, 0x5FFF);
    const std::vector<std::string> lines = LoaderLines(p, plan);
    // Without a screen, index 5 is the first LOAD: CLEAR, three PRINTs for the banner and the file
    // count take indexes 0 to 4.
    EXPECT_EQ(lines[5], "LOAD\"mygame\"CODE");
    EXPECT_EQ(lines.back(), "LET R=USR 24576");
    // The call form affects only the listing, so the plan made above is used again.
    p.callForm = LoaderCallForm::rand;
    EXPECT_EQ(LoaderLines(p, plan).back(), "RAND.USR 24576");
  }
  {
    // A RAM page brings the 128K support routine, first, and its lines.
    AssembledProgram p = Program();
    p.pages.push_back(Page(3, 0xC000, {{0xC000, 7}, {0xC001, 8}}));
    // With neither a SAVETAP nor an END address there is nothing to call, and the listing ends in
    // a REM instead of a USR line.
    p.endAddress.reset();
    const LoaderPlan plan = PlanLoaderFiles(p);
    ASSERT_EQ(plan.files.size(), 3u);
    EXPECT_EQ(plan.files[0].name, "128k_supp");
    EXPECT_EQ(plan.files[0].loadAddress, 26000);
    EXPECT_EQ(plan.files[0].data.size(), 62u);
    EXPECT_TRUE(plan.files[0].needs128K);
    EXPECT_EQ(plan.files[2].name, "page 3");
    EXPECT_TRUE(plan.files[2].isRAMPage);
    // The support routine at 26000 is now the lowest code, below main memory's 32768, so CLEAR
    // goes to 26000 - 1.
    EXPECT_EQ(plan.clearAddress, 25999);
    const std::vector<std::string> lines = LoaderLines(p, plan);
    // Skips CLEAR and the three banner PRINTs, which do not bear on this case.
    const std::vector<std::string> tail(lines.begin() + 4, lines.end());
    // The first byte of the support routine, at 26000, takes the page number by POKE. The entry at
    // 26001 answers whether the machine will do, and the one at 26003 is called before the page's
    // own LOAD. The check must come before any other file is loaded, so that a wrong machine stops
    // early.
    const std::vector<std::string> expected = {
        "PRINT\"Loading 3 files...\"",
        "LOAD\"128k_supp\"CODE",
        "IF NOT USR 26001 THEN PRINT FLASH 1;\"128K Machine Required\":STOP",
        "LOAD\"main mem\"CODE",
        "POKE 26000,3:RAND.USR 26003",
        "LOAD\"page 3\"CODE",
        "REM Cannot start the program because no start address was specified by SAVETAP or END "
        "statements",
    };
    EXPECT_EQ(tail, expected);
  }
}

TEST_F(SpeccyLoader, LoadingScreensOfTheWrongSize) {
  // Has to exist before the plans are made, as lines logged earlier are not captured.
  LogCapture log;
  AssembledProgram p = Program();
  p.loadingScreen = Screen(6900);
  // The bad screen costs only its own file; the code is still planned.
  EXPECT_EQ(PlanLoaderFiles(p).files.size(), 1u);
  EXPECT_TRUE(log.Has("[SPEC] Loading screen image is smaller than expected at 6900 bytes. It "
                      "will not be added to the tape image."));
  p.loadingScreen = Screen(7000);
  const LoaderPlan cut = PlanLoaderFiles(p);
  ASSERT_EQ(cut.files.size(), 2u);
  EXPECT_EQ(cut.files[0].data.size(), 6912u);
  // Offset 6911 is 26 * 256 + 255, so the last byte kept is 255, which shows the file was cut at
  // its end and not at its start.
  EXPECT_EQ(cut.files[0].data[6911], static_cast<uint8_t>(6911));
  EXPECT_TRUE(log.Has("[SPEC] Loading screen image is larger than expected at 7000 bytes. It "
                      "will be truncated to 6912 bytes for the tape image."));
  p.loadingScreen = dir / "missing.scr";
  EXPECT_EQ(PlanLoaderFiles(p).files.size(), 1u);
  EXPECT_TRUE(log.Has("[SPEC] Unable to load loading screen image "));
}

// Takes the files the machine hands over while it lives and answers a fixed
// image.
class FakeWriter {
 public:
  explicit FakeWriter(WriterSpeccy48& machine) : m_machine(machine) { machine.writer = this; }
  ~FakeWriter() { m_machine.writer = nullptr; }
  Status BuildImage(FileType t, const std::vector<TapeFile>& f, const std::vector<std::string>& info,
                    const std::string& source, std::vector<uint8_t>& image) {
    // Thrown before anything is recorded, so the fields still describe the last successful call.
    if (!throwText.empty()) throw std::runtime_error(throwText);
    type = t;
    files = f;
    tapeInfo = info;
    sourceName = source;
    // A fixed content that the test can look for in the file the machine writes.
    image = {1, 2, 3};
    return Status::ok;
  }
  FileType type = FileType::none;
  std::vector<TapeFile> files;
  std::vector<std::string> tapeInfo;
  std::string sourceName;
  std::string throwText;

 private:
  WriterSpeccy48& m_machine;
};

// Defined here because it calls into FakeWriter, which has to be complete by now.
Status WriterSpeccy48::BuildTapeImage(FileType type, const std::vector<TapeFile>& files,
                                      const std::vector<std::string>& tapeInfo,
                                      const std::string& sourceName, std::vector<uint8_t>& image) {
  if (!writer) return Speccy48::BuildTapeImage(type, files, tapeInfo, sourceName, image);
  return writer->BuildImage(type, files, tapeInfo, sourceName, image);
}

TEST_F(SpeccyLoader, TheTapeCarriesTheLoaderThenTheFiles) {
  auto m = Make48K(host);
  // Declared after the machine so that it is destroyed first; its destructor writes to the
  // machine.
  FakeWriter writer(*m);
  AssembledProgram p = Program();
  p.loadingScreen = Screen(6912);
  p.tapeInfo = {"Author: me"};
  p.pages.push_back(Page(0xFF, 0x9000, {}));  // nothing assembled: no file
  ASSERT_EQ(m->CreateTapeFromAssembledPages(p), Status::ok);
  EXPECT_EQ(writer.type, FileType::tap);
  EXPECT_EQ(writer.sourceName, "game.asm");
  EXPECT_EQ(writer.tapeInfo, p.tapeInfo);
  // The BASIC loader, the screen and main memory; the page at 0x9000 adds none.
  ASSERT_EQ(writer.files.size(), 3u);
  const TapeFile& basic = writer.files[0];
  // Type 0 is a BASIC program in a Spectrum tape header, and its parameter is the line to start
  // from, here the first one.
  EXPECT_EQ(basic.type, 0);
  EXPECT_EQ(basic.parameter, 10);
  EXPECT_EQ(basic.name, "game.asm");
  // Line 10 is CLEAR 32767; the SCR. line loads SCREEN$, the others CODE.
  ASSERT_GT(basic.data.size(), 6u);
  // A stored BASIC line opens with its number, high byte first (0, 10), then a two-byte length, so
  // its first keyword token is at offset 4.
  EXPECT_EQ(basic.data[0], 0);
  EXPECT_EQ(basic.data[1], 10);
  EXPECT_EQ(basic.data[4], 0xFD);  // CLEAR
  const std::string text(basic.data.begin(), basic.data.end());
  // In the Spectrum's character set 0xEF is LOAD, 0xAA is SCREEN$ and 0xAF is CODE, so the
  // listing's keywords have become single tokens.
  EXPECT_NE(text.find("\xEF\"loadingscr\"\xAA"), std::string::npos);
  EXPECT_NE(text.find("\xEF\"main mem\"\xAF"), std::string::npos);
  EXPECT_EQ(writer.files[1].name, "loadingscr");
  EXPECT_EQ(writer.files[1].parameter, 0x4000);
  // Type 3 is a block of bytes, whose parameter is the load address.
  EXPECT_EQ(writer.files[2].type, 3);
  EXPECT_EQ(writer.files[2].parameter, 0x8000);
  std::vector<uint8_t> written;
  ASSERT_EQ(utils::ReadFileBytes(p.outputTape, written, 0, false), Status::ok);
  EXPECT_EQ(written, (std::vector<uint8_t>{1, 2, 3}));
  EXPECT_EQ(host.recent, std::vector<std::filesystem::path>{p.outputTape});

  // Each container is asked for by the output's extension.
  for (auto [ext, type] : {std::pair<const char*, FileType>{".tzx", FileType::tzx},
                           {".PZX", FileType::pzx}}) {
    p.outputTape = dir / (std::string("out") + ext);
    ASSERT_EQ(m->CreateTapeFromAssembledPages(p), Status::ok);
    EXPECT_EQ(writer.type, type);
  }
}

TEST_F(SpeccyLoader, TapesThatCannotBeMade) {
  auto m = Make48K(host);
  LogCapture log;
  AssembledProgram p = Program();
  p.pages.clear();
  EXPECT_EQ(m->CreateTapeFromAssembledPages(p), Status::bad_param);
  EXPECT_TRUE(log.Has("[SPEC] No assembled pages!"));

  FakeWriter writer(*m);
  p = Program();
  p.outputTape = dir / "game.csw";
  EXPECT_EQ(m->CreateTapeFromAssembledPages(p), Status::unsupported);
  // The extension is refused before a file is created.
  EXPECT_FALSE(std::filesystem::exists(p.outputTape));

  // A failure while the image is built is logged, and nothing is written.
  writer.throwText = "Empty BASIC line";
  p = Program();
  // The exception does not leave the call: it becomes a status, and its text goes to the log.
  EXPECT_EQ(m->CreateTapeFromAssembledPages(p), Status::bad_param);
  EXPECT_TRUE(log.Has("[SPEC] Unable to make the tape image: Empty BASIC line"));
  EXPECT_FALSE(std::filesystem::exists(p.outputTape));
  // Otherwise the next case would fail in the writer and never reach the file.
  writer.throwText.clear();

  // An unwritable output.
  p.outputTape = "/dev/full/x.tap";
  // /dev/full is a device and not a directory, so no file can be created under it, even by a
  // privileged user.
  EXPECT_EQ(m->CreateTapeFromAssembledPages(p), Status::error_saving_file);
  // Covers every failure above: a tape joins the recent list only once it has been written.
  EXPECT_TRUE(host.recent.empty());
}

TEST_F(SpeccyLoader, TheTapeWriterWritesTheLoaderAndTheCode) {
  // No FakeWriter is attached, so the image comes from Speccy48's own builder.
  auto m = Make48K(host);
  AssembledProgram p = Program();
  ASSERT_EQ(m->CreateTapeFromAssembledPages(p), Status::ok);
  std::vector<uint8_t> written;
  ASSERT_EQ(utils::ReadFileBytes(p.outputTape, written, 0, false), Status::ok);
  // The loader's header block first: 19 stored bytes, flag 0, a program.
  ASSERT_GT(written.size(), 21u);
  // A TAP block starts with its length, low byte first. The 19 bytes are the flag, 17 header bytes
  // and a checksum, so with the length the block takes 21 bytes.
  EXPECT_EQ(written[0], 19);
  EXPECT_EQ(written[1], 0);
  EXPECT_EQ(written[2], 0x00);
  EXPECT_EQ(written[3], 0x00);
  // The name field is ten characters wide, so the eight of "game.asm" are followed by two spaces.
  EXPECT_EQ(std::string(written.begin() + 4, written.begin() + 14), "game.asm  ");
  EXPECT_EQ(host.recent, std::vector<std::filesystem::path>{p.outputTape});
}

// ---- Screenshots --------------------------------------------------------------------

class FakeGif : public MachineGifRecorder {
 public:
  // Kept outside the recorder, which is handed over by unique_ptr, so that the test can read it
  // after the save.
  struct Record {
    // A value no test expects, so that the 0 of a still picture must have come from Begin.
    uint32_t fps = 99;
    bool border = false;
    std::vector<uint8_t> phases;
    bool finished = false;
  };
  explicit FakeGif(Record& r) : rec(r) {}
  Status Begin(Machine&, const std::filesystem::path& path, uint32_t fps, bool border) override {
    if (path.empty()) return Status::bad_path;
    rec.fps = fps;
    rec.border = border;
    return Status::ok;
  }
  Status AddFrame(Machine& m) override {
    // Reads the phase as it stands when the frame is added, which is how the tests see the machine
    // switch it between frames. The cast holds because only Speccy machines are given to this
    // recorder.
    rec.phases.push_back(static_cast<Speccy&>(m).GetSpeccyDisplay().flashPhase);
    return Status::ok;
  }
  Status Finish() override {
    // Set even when Finish is about to report a failure, so it tells that the call was made and
    // not that it succeeded.
    rec.finished = true;
    return finishStatus;
  }
  Record& rec;
  Status finishStatus = Status::ok;
};

// Has the host hand out fake recorders while it lives.
class GifLink {
 public:
  explicit GifLink(LoaderHost& host) : m_host(host) {
    // The lambda captures this, so the link must stay where it is while attached, and the
    // destructor has to unhook it.
    host.gifs = [this]() -> std::unique_ptr<MachineGifRecorder> {
      // All recorders from one link write to the same record, so the phases of several saves add
      // up.
      auto r = std::make_unique<FakeGif>(record);
      // Read when the recorder is created, so a test can change the link's status between two
      // saves.
      r->finishStatus = finishStatus;
      return r;
    };
  }
  ~GifLink() { m_host.gifs = nullptr; }
  FakeGif::Record record;
  Status finishStatus = Status::ok;

 private:
  LoaderHost& m_host;
};

TEST(SpeccyScreenshot, FlashAnimatesOnlyWhenAsked) {
  LoaderHost host;
  auto m = Make48K(host);
  // The 768 attribute cells all get 0x38: white paper, black ink, no FLASH.
  for (uint16_t a = 0x5800; a < 0x5B00; ++a) m->WriteByte(a, 0x38);
  {
    GifLink link(host);
    ASSERT_EQ(m->SaveScreenAsGIF("a.gif", true, true), Status::ok);  // no FLASH on screen
    // Animation was asked for, but with no flashing cell the result is one frame at rate 0.
    EXPECT_EQ(link.record.fps, 0u);
    EXPECT_EQ(link.record.phases.size(), 1u);
    EXPECT_TRUE(link.record.border);
    EXPECT_TRUE(link.record.finished);
  }
  // Bit 7 is FLASH. It is set in the very last cell, so a search that stopped short of 0x5AFF
  // would miss it.
  m->WriteByte(0x5AFF, 0x87);  // one flashing cell
  {
    GifLink link(host);
    ASSERT_EQ(m->SaveScreenAsGIF("a.gif", false, true), Status::ok);
    EXPECT_EQ(link.record.fps, 3u);
    EXPECT_EQ(link.record.phases, (std::vector<uint8_t>{0, 1}));
    // The second frame was drawn in phase 1, and the save must leave the machine in the phase it
    // was in before.
    EXPECT_EQ(m->GetSpeccyDisplay().flashPhase, 0);
  }
  {
    GifLink link(host);
    ASSERT_EQ(m->SaveScreenAsGIF("a.gif", false), Status::ok);
    // The cell still flashes, but the third argument was left out, so a single frame is taken.
    EXPECT_EQ(link.record.phases.size(), 1u);
    // The failure from Begin is passed on to the caller unchanged.
    EXPECT_EQ(m->SaveScreenAsGIF("", false, true), Status::bad_path);
    // A file that could not be completed is a failed save.
    link.finishStatus = Status::error_saving_file;
    EXPECT_EQ(m->SaveScreenAsGIF("a.gif", false, true), Status::error_saving_file);
  }
}

// The frames of a GIF as 24-bit pixels, decoded by ffmpeg.
std::vector<uint8_t> DecodeGif(const std::filesystem::path& gif, const std::filesystem::path& raw) {
  std::string output;
  // Passthrough keeps ffmpeg from repeating or dropping frames to suit a rate, so the length of
  // the raw output gives the number of frames in the GIF.
  const int exitCode = velvtest::RunCommand("ffmpeg -v error -y -i '" + gif.string() +
                                                "' -fps_mode passthrough -f rawvideo -pix_fmt rgb24 '" +
                                                raw.string() + "' 2>&1",
                                            &output);
  EXPECT_EQ(exitCode, 0) << output;
  std::vector<uint8_t> bytes;
  EXPECT_EQ(utils::ReadFileBytes(raw, bytes, 0, false), Status::ok);
  return bytes;
}

TEST(SpeccyScreenshot, TheGifShowsTheScreen) {
  VELV_REQUIRE_TOOL("ffmpeg");
  const std::filesystem::path dir = velvtest::MakeTempDir();
  LoaderHost host;
  auto m = Make48K(host);
  // White paper, black ink; the first pixel line of cell (0,0) set; cell
  // (1,0) empty but flashing.
  for (uint16_t a = 0x4000; a < 0x5800; ++a) m->WriteByte(a, 0);
  for (uint16_t a = 0x5800; a < 0x5B00; ++a) m->WriteByte(a, 0x38);
  m->WriteByte(0x4000, 0xFF);
  m->CaptureDisplayMemory();
  // 147456 bytes for a picture without border, at three bytes a pixel.
  constexpr std::size_t kFrame = 256 * 192 * 3;
  auto pixel = [](const std::vector<uint8_t>& f, std::size_t frame, int x, int y) {
    // Frames follow one another without padding, row by row. Pixel (8,0) of frame 1 is at 147456 +
    // 8 * 3 = 147480, and (255,191) of frame 0 takes the last three bytes of its frame.
    const std::size_t at = frame * kFrame + (static_cast<std::size_t>(y) * 256 + static_cast<std::size_t>(x)) * 3;
    return std::vector<uint8_t>(f.begin() + static_cast<long>(at), f.begin() + static_cast<long>(at) + 3);
  };
  const std::vector<uint8_t> black = {0, 0, 0};

  ASSERT_EQ(m->SaveScreenAsGIF(dir / "still.gif", false, true), Status::ok);
  const std::vector<uint8_t> still = DecodeGif(dir / "still.gif", dir / "still.raw");
  // Proves that there is one frame and also guards the pixel reads below, which do not check their
  // range.
  ASSERT_EQ(still.size(), kFrame);
  const std::vector<uint8_t> white = pixel(still, 0, 8, 0);
  // Only a lower bound, as the paper is not BRIGHT; equal channels make it a neutral shade. The
  // pixel then serves as the reference for the later checks.
  EXPECT_GT(white[0], 150);
  EXPECT_EQ(white[0], white[1]);
  EXPECT_EQ(white[1], white[2]);
  for (int x = 0; x < 8; ++x) EXPECT_EQ(pixel(still, 0, x, 0), black) << x;
  // Only the top line of the cell is set, so the next one down must already be paper.
  EXPECT_EQ(pixel(still, 0, 0, 1), white);
  EXPECT_EQ(pixel(still, 0, 255, 191), white);

  m->WriteByte(0x5801, 0xB8);  // FLASH 1 on cell (1,0)
  m->CaptureDisplayMemory();
  ASSERT_EQ(m->SaveScreenAsGIF(dir / "flash.gif", false, true), Status::ok);
  const std::vector<uint8_t> flash = DecodeGif(dir / "flash.gif", dir / "flash.raw");
  // The same call now gives two frames, one for each flash phase.
  ASSERT_EQ(flash.size(), 2 * kFrame);
  EXPECT_EQ(pixel(flash, 0, 8, 0), white);
  EXPECT_EQ(pixel(flash, 1, 8, 0), black);  // paper shown in ink
  EXPECT_EQ(pixel(flash, 1, 0, 0), black);  // the cell without FLASH stays
  EXPECT_EQ(pixel(flash, 1, 16, 0), white);
}

}  // namespace
