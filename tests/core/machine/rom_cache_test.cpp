/*
 * Exercises the ROM cache: which file answers a request, what the requester gets when no file will
 * do, and when the disk is read again. A request tries the user's file if the requester's settings
 * choose one, then the built-in name in the ROM folder, and for the 48K ROM a free replacement
 * after that. The tests write patterned files, so the bytes of an image tell which file it came
 * from, and a counting reader shows whether the cache went to the disk. Loaded images are kept, so
 * a test that changes the file behind one calls Invalidate before it expects the new bytes.
 */
#include "core/machine/rom_cache.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <thread>
#include <vector>

#include "core/machine/machine_settings.h"
#include "core/foundations/file_utils.h"
#include "platform/folders.h"
#include "core/foundations/velvy_log.h"
#include "test_support.h"

namespace fs = std::filesystem;

namespace {

// Byte i is seed + 7 * i, cut to eight bits: seed 5 gives 5, 12, 19 and so on. Two different seeds
// differ at every position, so an image from the wrong file cannot pass a comparison.
std::vector<unsigned char> Pattern(std::size_t size, unsigned char seed) {
  std::vector<unsigned char> bytes(size);
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<unsigned char>(seed + i * 7);
  return bytes;
}

std::vector<uint8_t> AsBytes(const std::vector<unsigned char>& v) { return {v.begin(), v.end()}; }

// Captures the "[ROMC] " lines of the process-wide log hub.
class RomLogCapture {
 public:
  RomLogCapture() {
    auto emitter = std::make_unique<VelvyLogEmitterNull>(std::vector<std::string>{"ROMC"});
    // Capture is switched on before the move, because the hub owns the emitter afterwards and the
    // handle is what is left to reach it by.
    emitter->SetCapture(true);
    m_handle = VelvyLog::Get().AddEmitter(std::move(emitter));
  }
  // The hub outlives the test, so without this the emitter would stay registered and go on
  // capturing during later tests.
  ~RomLogCapture() { VelvyLog::Get().RemoveEmitter(m_handle); }
  std::vector<std::string> Lines() {
    return VelvyLog::Get().GetCapturedText(m_handle, false, true, true);
  }

 private:
  uint64_t m_handle = 0;
};

// Counts the reads of the cache under test.
struct CountingReader {
  // Copies of the reader share this counter, so the test can read the count from its own copy
  // after handing one to the cache. It is atomic because two threads may ask at once, and the
  // pointer lets the const call operator raise it.
  std::shared_ptr<std::atomic<int>> reads = std::make_shared<std::atomic<int>>(0);
  std::chrono::milliseconds delay{0};
  Status operator()(const fs::path& path, std::vector<uint8_t>& buffer, uint64_t max, bool truncate) const {
    ++*reads;
    // The pause comes after the count and before the read, which keeps a load in progress long
    // enough for a second request to meet it.
    if (delay.count() > 0) std::this_thread::sleep_for(delay);
    return utils::ReadFileBytes(path, buffer, max, truncate);
  }
};

class ROMCacheTest : public ::testing::Test {
 protected:
  // The requester's settings: the ROM slots choose the user's files.
  MachineSettings machineSettings;
  fs::path dir = velvtest::MakeTempDir("roms");
};

// Rows are checked by position as well as by type, so a row inserted in the middle shifts the
// numbers here: the Ace ROM is row 13. ROMType::any has no row and gives null.
TEST(ROMTable, RowsByType) {
  const auto& table = GetROMTable();
  ASSERT_EQ(table.size(), 21u);
  EXPECT_STREQ(table[0].fileName, "48.rom");
  EXPECT_EQ(table[0].size, 16384u);
  EXPECT_STREQ(table[5].displayName, "IF1");
  EXPECT_EQ(table[5].size, 8192u);
  EXPECT_STREQ(table[6].fileName, "");
  EXPECT_EQ(table[7].size, 4096u);
  EXPECT_STREQ(table[14].fileName, "currah.rom");
  EXPECT_EQ(table[14].size, 2048u);
  EXPECT_STREQ(table[18].displayName, "Romantic Robot Multiface 3");
  EXPECT_STREQ(table[20].displayName, "Symbol File Placeholder");
  EXPECT_EQ(GetROMTableRow(ROMType::ace), &table[13]);
  EXPECT_EQ(GetROMTableRow(ROMType::any), nullptr);
}

TEST_F(ROMCacheTest, LoadsTheBuiltInFile) {
  VELV_REQUIRE_SHARED();
  ROMCache cache(velvtest::SharedPath("roms"), CountingReader{});
  ROMImage image;
  ASSERT_TRUE(cache.GetROM(ROMType::zx_48k, machineSettings, image));
  EXPECT_EQ(image.bytes, AsBytes(velvtest::ReadFileBytes(velvtest::SharedPath("roms/48.rom"))));
  EXPECT_EQ(image.type, ROMType::zx_48k);
  EXPECT_FALSE(image.custom);
  EXPECT_TRUE(image.loaded);
}

TEST_F(ROMCacheTest, TheProcessWideCacheUsesTheSupportFolders) {
  VELV_REQUIRE_SHARED();
  const char* base = std::getenv("VELVANE_BASE");
  ASSERT_NE(base, nullptr);
  // This cache is given no folder of its own, so the base folder has to be set before the request.
  FoldersWin::Get().SetBaseFolder(base, AppMode::Development);
  ROMImage image;
  ASSERT_TRUE(ROMCache::Get().GetROM(ROMType::zx81, machineSettings, image));
  EXPECT_EQ(image.bytes.size(), 8192u);
  EXPECT_EQ(&ROMCache::Get(), &ROMCache::Get());
}

// The base folder changed (a test rig, or the program pointed at another):
// the images come from the new ROM folder, a free replacement kept from the
// old one included.
TEST_F(ROMCacheTest, ImagesFollowTheROMFolderInUse) {
  const fs::path first = velvtest::MakeTempDir("base1");
  const fs::path second = velvtest::MakeTempDir("base2");
  fs::create_directories(first / "Roms");
  fs::create_directories(second / "Roms");
  velvtest::WriteFileBytes(first / "Roms" / "opense.rom", Pattern(16384, 31));
  velvtest::WriteFileBytes(second / "Roms" / "48.rom", Pattern(16384, 32));
  RomLogCapture log;
  // Built without a folder, so it follows the base folder in use. There is no Invalidate between
  // the two requests: the change of folder alone must make the kept image stale.
  ROMCache cache;
  ROMImage image;
  FoldersWin::Get().SetBaseFolder(first, AppMode::Development);
  ASSERT_TRUE(cache.GetROM(ROMType::zx_48k, machineSettings, image));
  // The first folder holds only opense.rom, so the 48K request is met by the replacement. The
  // second has a real 48.rom, which must clear the mark again.
  EXPECT_TRUE(image.substitute);
  FoldersWin::Get().SetBaseFolder(second, AppMode::Development);
  ASSERT_TRUE(cache.GetROM(ROMType::zx_48k, machineSettings, image));
  EXPECT_EQ(image.bytes, AsBytes(Pattern(16384, 32)));
  EXPECT_FALSE(image.substitute);
  // The base folder is process-wide, so it is put back for the tests that run later in the same
  // process.
  if (const char* base = std::getenv("VELVANE_BASE")) {
    FoldersWin::Get().SetBaseFolder(base, AppMode::Development);
  }
}

TEST_F(ROMCacheTest, MissingShortAndPlaceholderROMsGiveFullSizeOfFF) {
  // One byte short of 16384, the closest a file can come and still be refused.
  velvtest::WriteFileBytes(dir / "48.rom", Pattern(16383, 1));
  velvtest::WriteFileBytes(dir / "zx80.rom", Pattern(100, 1));
  ROMCache cache(dir, CountingReader{});
  RomLogCapture log;
  struct Case {
    ROMType type;
    std::size_t size;
  };
  for (Case c : {Case{ROMType::zx_48k, 16384}, Case{ROMType::zx80, 4096},
                 Case{ROMType::zx81, 8192}, Case{ROMType::zx_if2, 16384}}) {
    SCOPED_TRACE(static_cast<int>(c.type));
    ROMImage image;
    // Old contents that a failed request must replace entirely: the caller gets a buffer of the
    // ROM's full size filled with 0xFF, not the three bytes left over.
    image.bytes = {1, 2, 3};
    EXPECT_FALSE(cache.GetROM(c.type, machineSettings, image));
    EXPECT_EQ(image.bytes, std::vector<uint8_t>(c.size, 0xFF));
    EXPECT_FALSE(image.loaded);
    EXPECT_FALSE(image.custom);
    EXPECT_EQ(image.type, ROMType::any);
  }
  // Each line says what was wrong with the file: too short for its kind,
  // or not there.
  std::vector<std::string> lines = log.Lines();
  // An assertion rather than an expectation, since the lines are indexed next and a shorter list
  // would be read past its end.
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0], "[ROMC] Unable to read ROM: \"" + (dir / "48.rom").string() +
                          "\" is 16383 bytes long, where a 48K ROM is 16384 bytes");
  EXPECT_EQ(lines[1], "[ROMC] Unable to read ROM: \"" + (dir / "zx80.rom").string() +
                          "\" is 100 bytes long, where a ZX80 ROM is 4096 bytes");
  EXPECT_EQ(lines[2], "[ROMC] Unable to read ROM: \"" + (dir / "zx81.rom").string() + "\" is missing");
  // The requester is told the same.
  ROMImage image;
  EXPECT_FALSE(cache.GetROM(ROMType::zx80, machineSettings, image));
  // The problem text is the end of the log line without the path, so the requester can put its own
  // words before it.
  EXPECT_EQ(image.problem, "is 100 bytes long, where a ZX80 ROM is 4096 bytes");
  EXPECT_FALSE(cache.GetROM(ROMType::zx81, machineSettings, image));
  EXPECT_EQ(image.problem, "is missing");
}

TEST_F(ROMCacheTest, WithoutARomFolderNothingIsReadFromTheCurrentDirectory) {
  velvtest::WriteFileBytes(dir / "48.rom", Pattern(16384, 1));
  const fs::path saved = fs::current_path();
  // An empty folder joined with "48.rom" is a relative path, which would resolve to the good file
  // just written here. The request must fail although that file is within reach.
  fs::current_path(dir);
  ROMCache cache(fs::path(), CountingReader{});
  ROMImage image;
  // The result is kept in a local so that the old current directory, which the whole process
  // shares, is back before anything is checked.
  const bool loaded = cache.GetROM(ROMType::zx_48k, machineSettings, image);
  fs::current_path(saved);
  EXPECT_FALSE(loaded);
  EXPECT_EQ(image.bytes, std::vector<uint8_t>(16384, 0xFF));
}

TEST_F(ROMCacheTest, ALongFileGivesItsFirstBytes) {
  std::vector<unsigned char> bytes = Pattern(16385, 3);
  velvtest::WriteFileBytes(dir / "48.rom", bytes);
  ROMCache cache(dir, CountingReader{});
  ROMImage image;
  ASSERT_TRUE(cache.GetROM(ROMType::zx_48k, machineSettings, image));
  // The file has 16385 bytes, and dropping the last leaves the 16384 that the image must hold.
  bytes.pop_back();
  EXPECT_EQ(image.bytes, AsBytes(bytes));
}

TEST_F(ROMCacheTest, AFailedLoadIsTriedAgainOnTheNextRequest) {
  CountingReader reader;
  ROMCache cache(dir, reader);
  ROMImage image;
  EXPECT_FALSE(cache.GetROM(ROMType::ace, machineSettings, image));
  velvtest::WriteFileBytes(dir / "ace.rom", Pattern(8192, 9));
  EXPECT_TRUE(cache.GetROM(ROMType::ace, machineSettings, image));
  EXPECT_EQ(image.bytes, AsBytes(Pattern(8192, 9)));
  // One read for the failure and one for the success. A failed load is not kept, so the new file
  // is found without a call to Invalidate.
  EXPECT_EQ(*reader.reads, 2);
}

TEST_F(ROMCacheTest, UserFileWinsAndFallsBackToTheBuiltInFile) {
  velvtest::WriteFileBytes(dir / "48.rom", Pattern(16384, 5));
  const fs::path custom = velvtest::MakeTempDir("custom") / "my48.rom";
  velvtest::WriteFileBytes(custom, Pattern(16384, 77));
  // Slot 0 chooses the file for the 48K ROM. This is a reference into the fixture's settings, so
  // the changes made further down reach the later requests.
  RomSlotSettings& settings = machineSettings.rom_slots[0];
  settings.use_custom_rom = true;
  settings.custom_rom_file = custom;

  ROMCache cache(dir, CountingReader{});
  ROMImage image;
  ASSERT_TRUE(cache.GetROM(ROMType::zx_48k, machineSettings, image));
  EXPECT_TRUE(image.custom);
  EXPECT_EQ(image.bytes, AsBytes(Pattern(16384, 77)));

  // An unreadable user file: the built-in file is used, and it is not custom.
  settings.custom_rom_file = dir / "missing.rom";
  cache.Invalidate();
  ASSERT_TRUE(cache.GetROM(ROMType::zx_48k, machineSettings, image));
  // The fallback is a success, so the custom flag is how a requester learns that its own file was
  // not used.
  EXPECT_FALSE(image.custom);
  EXPECT_EQ(image.type, ROMType::zx_48k);
  EXPECT_EQ(image.bytes, AsBytes(Pattern(16384, 5)));

  // The flag off: the user file is not even tried.
  settings.custom_rom_file = custom;
  settings.use_custom_rom = false;
  cache.Invalidate();
  ASSERT_TRUE(cache.GetROM(ROMType::zx_48k, machineSettings, image));
  EXPECT_FALSE(image.custom);
}

// Two requesters whose settings choose different files for the same type
// (two hosts side by side): each gets the image its own settings choose,
// the kept one is read again only when the choice changes, and an
// unreadable choice is not tried again on every request.
TEST_F(ROMCacheTest, EachRequesterGetsTheImageItsSettingsChoose) {
  velvtest::WriteFileBytes(dir / "48.rom", Pattern(16384, 5));
  const fs::path custom = velvtest::MakeTempDir("custom") / "my48.rom";
  velvtest::WriteFileBytes(custom, Pattern(16384, 77));
  MachineSettings own;
  own.rom_slots[0].use_custom_rom = true;
  own.rom_slots[0].custom_rom_file = custom;
  MachineSettings missing = own;
  // Shares the flag with the settings above but names a file that does not exist, so this
  // requester ends up with the built-in image.
  missing.rom_slots[0].custom_rom_file = dir / "missing.rom";
  RomLogCapture log;
  CountingReader reader;
  ROMCache cache(dir, reader);
  ROMImage image;
  ASSERT_TRUE(cache.GetROM(ROMType::zx_48k, own, image));
  EXPECT_EQ(image.bytes, AsBytes(Pattern(16384, 77)));
  ASSERT_TRUE(cache.GetROM(ROMType::zx_48k, machineSettings, image));
  EXPECT_EQ(image.bytes, AsBytes(Pattern(16384, 5)));
  EXPECT_FALSE(image.custom);
  ASSERT_TRUE(cache.GetROM(ROMType::zx_48k, own, image));
  EXPECT_TRUE(image.custom);
  // The user's file, the built-in file, then the user's file again: changing the choice replaces
  // the kept image, so going back to the first choice costs a third read.
  EXPECT_EQ(*reader.reads, 3);
  ASSERT_TRUE(cache.GetROM(ROMType::zx_48k, own, image));
  EXPECT_EQ(*reader.reads, 3);  // kept while the choice stays

  ASSERT_TRUE(cache.GetROM(ROMType::zx_48k, missing, image));
  EXPECT_FALSE(image.custom);
  EXPECT_EQ(image.bytes, AsBytes(Pattern(16384, 5)));
  // The count is taken after the first request because that one had to try the missing file. The
  // repeat must add nothing: the fallback is remembered together with the choice that led to it.
  const int afterMissing = *reader.reads;
  ASSERT_TRUE(cache.GetROM(ROMType::zx_48k, missing, image));
  EXPECT_EQ(*reader.reads, afterMissing);
}

TEST_F(ROMCacheTest, KeepsTheImageUntilInvalidated) {
  velvtest::WriteFileBytes(dir / "zx81.rom", Pattern(8192, 1));
  CountingReader reader;
  ROMCache cache(dir, reader);
  ROMImage first, second, third;
  ASSERT_TRUE(cache.GetROM(ROMType::zx81, machineSettings, first));
  // The same size but other bytes, so only the contents can show which version the cache hands
  // out.
  velvtest::WriteFileBytes(dir / "zx81.rom", Pattern(8192, 2));
  ASSERT_TRUE(cache.GetROM(ROMType::zx81, machineSettings, second));
  EXPECT_EQ(second.bytes, first.bytes);  // the change on disk is not noticed
  EXPECT_EQ(*reader.reads, 1);

  cache.Invalidate();
  ASSERT_TRUE(cache.GetROM(ROMType::zx81, machineSettings, third));
  EXPECT_EQ(third.bytes, AsBytes(Pattern(8192, 2)));
  EXPECT_EQ(*reader.reads, 2);
}

TEST_F(ROMCacheTest, AMissing48KROMFallsBackToItsFreeReplacement) {
  const fs::path system = velvtest::MakeTempDir("system");
  velvtest::WriteFileBytes(system / "opense.rom", Pattern(16384, 21));
  RomLogCapture log;
  // The last argument lists further folders to search for the replacement, after the ROM folder
  // itself.
  ROMCache cache(dir, CountingReader{}, {system});
  ROMImage image;
  // Found in the system's folder: loaded, and marked as the replacement.
  ASSERT_TRUE(cache.GetROM(ROMType::zx_48k, machineSettings, image));
  EXPECT_EQ(image.bytes, AsBytes(Pattern(16384, 21)));
  EXPECT_EQ(image.type, ROMType::zx_48k);
  EXPECT_TRUE(image.substitute);
  EXPECT_FALSE(image.custom);
  const std::vector<std::string> lines = log.Lines();
  // First the line for the file that failed, then the one naming the replacement, so the log
  // explains why another file is in use.
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], "[ROMC] Unable to read ROM: \"" + (dir / "48.rom").string() + "\" is missing");
  EXPECT_EQ(lines[1], "[ROMC] The ROM file \"48.rom\" is missing: using the free replacement \"" +
                          (system / "opense.rom").string() + "\" in its place");

  // One in the ROM folder comes first; the machine's own file before both.
  velvtest::WriteFileBytes(dir / "opense.rom", Pattern(16384, 22));
  // The replacement counts as a loaded image and is kept, so a better file is not looked for until
  // the cache is invalidated.
  cache.Invalidate();
  ASSERT_TRUE(cache.GetROM(ROMType::zx_48k, machineSettings, image));
  EXPECT_EQ(image.bytes, AsBytes(Pattern(16384, 22)));
  velvtest::WriteFileBytes(dir / "48.rom", Pattern(16384, 23));
  cache.Invalidate();
  ASSERT_TRUE(cache.GetROM(ROMType::zx_48k, machineSettings, image));
  EXPECT_EQ(image.bytes, AsBytes(Pattern(16384, 23)));
  EXPECT_FALSE(image.substitute);

  // A file of the wrong size is named for what it is, not as missing.
  velvtest::WriteFileBytes(dir / "48.rom", Pattern(8000, 23));
  cache.Invalidate();
  {
    // A second capture for this one request: the outer one still holds the lines of all the
    // requests before it.
    RomLogCapture shortLog;
    ASSERT_TRUE(cache.GetROM(ROMType::zx_48k, machineSettings, image));
    EXPECT_TRUE(image.substitute);
    const std::vector<std::string> said = shortLog.Lines();
    ASSERT_EQ(said.size(), 2u);
    EXPECT_EQ(said[1], "[ROMC] The ROM file \"48.rom\" is 8000 bytes long, where a 48K ROM is 16384 "
                       "bytes: using the free replacement \"" + (dir / "opense.rom").string() +
                           "\" in its place");
  }

  // A replacement of the wrong size is no replacement; no other machine has one.
  fs::remove(dir / "48.rom");
  // Both good files have to go, so that the replacement in the system folder, one byte short at
  // 16383, is the only candidate left.
  fs::remove(dir / "opense.rom");
  velvtest::WriteFileBytes(system / "opense.rom", Pattern(16383, 21));
  cache.Invalidate();
  EXPECT_FALSE(cache.GetROM(ROMType::zx_48k, machineSettings, image));
  EXPECT_FALSE(image.substitute);
  velvtest::WriteFileBytes(system / "zx81.rom", Pattern(8192, 1));
  velvtest::WriteFileBytes(dir / "opense.rom", Pattern(16384, 22));
  // The further folder is searched for the replacement alone, so a zx81.rom of the right size
  // there does not help. Nor does the opense.rom in the ROM folder stand in for the first 128K
  // ROM, although its 16384 bytes would fit.
  EXPECT_FALSE(cache.GetROM(ROMType::zx81, machineSettings, image));
  EXPECT_FALSE(cache.GetROM(ROMType::zx_128k_0, machineSettings, image));
}

TEST_F(ROMCacheTest, TwoThreadsAskingAtOnceReadTheFileOnce) {
  velvtest::WriteFileBytes(dir / "128-0.rom", Pattern(16384, 4));
  CountingReader reader;
  reader.delay = std::chrono::milliseconds(100);  // widen the window
  ROMCache cache(dir, reader);
  ROMImage a, b;
  // Each thread writes only its own flag and image, and both are joined before these are read, so
  // the test itself needs no lock.
  bool okA = false, okB = false;
  std::thread t1([&] { okA = cache.GetROM(ROMType::zx_128k_0, machineSettings, a); });
  std::thread t2([&] { okB = cache.GetROM(ROMType::zx_128k_0, machineSettings, b); });
  t1.join();
  t2.join();
  EXPECT_TRUE(okA);
  EXPECT_TRUE(okB);
  // The second request must wait for the load in progress and share its result. A cache that
  // looked, found nothing and read without holding off the other thread would count 2 here.
  EXPECT_EQ(*reader.reads, 1);
  EXPECT_EQ(a.bytes, AsBytes(Pattern(16384, 4)));
  EXPECT_EQ(b.bytes, a.bytes);
}

}  // namespace
