/*
 * Checks how a data source turns a name into bytes: from a plain file, from a member inside a ZIP
 * archive spelled "archive.zip:member", or from bytes held in memory. The helpers build archives
 * with minizip's writer and fill them with predictable bytes, so that a load can be compared with
 * exactly what went in. One helper then edits the finished archive by hand, because the writer
 * records true sizes. The ZipSources fixture builds a fresh archive for each of its tests, so one
 * of them can change permissions without disturbing the others.
 */
#include "core/foundations/data_source.h"

#include <gtest/gtest.h>
#include <zip.h>  // minizip's writer, to make the archives the tests read

#include <cstring>
#include <filesystem>
#include <fstream>

#include "core/foundations/zip.h"
#include "test_support.h"

namespace fs = std::filesystem;

namespace {

struct Member {
  std::string name;
  std::vector<uint8_t> data;
};

// Stops adding at the first failure, since ok guards each later call, yet still reaches zipClose.
// That call stands first in the return expression so that the handle is closed even when ok is
// already false.
bool MakeZip(const fs::path& path, const std::vector<Member>& members) {
  zipFile zf = zipOpen64(path.c_str(), APPEND_STATUS_CREATE);
  if (zf == nullptr) return false;
  bool ok = true;
  for (const Member& m : members) {
    zip_fileinfo info{};
    // Deflate at level 9 packs a long run of zeros to very little. The last argument leaves zip64
    // off, so the sizes sit in the 32-bit fields that SetRecordedSize patches.
    ok = ok && zipOpenNewFileInZip64(zf, m.name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr,
                                     Z_DEFLATED, 9, 0) == ZIP_OK;
    ok = ok && zipWriteInFileInZip(zf, m.data.data(), static_cast<unsigned>(m.data.size())) == ZIP_OK;
    ok = ok && zipCloseFileInZip(zf) == ZIP_OK;
  }
  return zipClose(zf, nullptr) == ZIP_OK && ok;
}

// Reads four bytes, lowest first: 50 4b 05 06 gives 0x06054b50. The top byte is widened to
// unsigned before the shift, as shifting a promoted int by 24 could reach its sign bit. The caller
// keeps at + 3 inside the vector.
uint32_t Get32(const std::vector<unsigned char>& b, size_t at) {
  return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (uint32_t{b[at + 3]} << 24);
}
uint16_t Get16(const std::vector<unsigned char>& b, size_t at) {
  return static_cast<uint16_t>(b[at] | (b[at + 1] << 8));
}
void Put32(std::vector<unsigned char>& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<unsigned char>(v >> (8 * i));
}

// Rewrites the uncompressed size an archive records for one member (in the
// central directory and in the member's local header), making a member that
// inflates to more than it claims.
bool SetRecordedSize(const fs::path& path, const std::string& name, uint32_t size) {
  std::vector<unsigned char> b = velvtest::ReadFileBytes(path);
  if (b.size() < 22) return false;
  // The search starts where the end record lies when no archive comment follows it, and steps back
  // until the signature matches. The size check above keeps this subtraction from wrapping.
  size_t end_record = b.size() - 22;
  while (end_record > 0 && Get32(b, end_record) != 0x06054b50) --end_record;
  size_t at = Get32(b, end_record + 16);
  for (unsigned i = 0, n = Get16(b, end_record + 10); i < n; ++i) {
    if (Get32(b, at) != 0x02014b50) return false;
    size_t name_length = Get16(b, at + 28);
    // An entry is 46 fixed bytes, then name, extra field and comment: 46 + 8 = 54 for liar.bin,
    // which MakeZip gives neither of the last two.
    size_t entry_length = 46 + name_length + Get16(b, at + 30) + Get16(b, at + 32);
    if (std::string(reinterpret_cast<const char*>(&b[at + 46]), name_length) == name) {
      Put32(b, at + 24, size);
      // Offset 42 of the entry leads to the local header, whose own size field is at 22. The CRC
      // and the compressed size keep their true values, so only the claimed size is false.
      Put32(b, Get32(b, at + 42) + 22, size);
      velvtest::WriteFileBytes(path, b);
      return true;
    }
    at += entry_length;
  }
  return false;
}

// Byte i is seed + 13 * i modulo 256, so Pattern(3, 4) is 4, 17, 30. Different seeds differ from
// the first byte on, which shows up a load that returned the wrong member.
std::vector<uint8_t> Pattern(size_t size, uint8_t seed) {
  std::vector<uint8_t> v(size);
  for (size_t i = 0; i < size; ++i) v[i] = static_cast<uint8_t>(seed + i * 13);
  return v;
}

std::vector<uint8_t> FileBytes(const fs::path& p) {
  auto b = velvtest::ReadFileBytes(p);
  return std::vector<uint8_t>(b.begin(), b.end());
}

TEST(ArchivePath, SplitsAtTheLastZipColonWithTextOnBothSides) {
  struct Case {
    std::string input;
    // Index of the member's first character, one past the colon: 6 for "a.Zip:m". It is -1 when
    // nothing is split off.
    std::ptrdiff_t split;
    std::string path, member;
  };
  const Case cases[] = {
      {"/games/pack.zip:dir/game.tap", 16, "/games/pack.zip", "dir/game.tap"},
      {"C:\\games\\pack.zip:dir/game.tap", 18, "C:\\games\\pack.zip", "dir/game.tap"},
      {"/games/PACK.ZIP:dir/game.tap", 16, "/games/PACK.ZIP", "dir/game.tap"},
      {"a.Zip:m", 6, "a.Zip", "m"},
      {"a.zip:b.zip:c", 12, "a.zip:b.zip", "c"},
      {"a.zip:b.zip:", 6, "a.zip", "b.zip:"},
      {"pack.zip:", -1, "pack.zip:", ""},
      {".zip:game.tap", -1, ".zip:game.tap", ""},
      {"x.zip:.zip:y", 11, "x.zip:.zip", "y"},
      {"pack.zipx:game.tap", -1, "pack.zipx:game.tap", ""},
      {"/games/game.tap", -1, "/games/game.tap", ""},
      {"", -1, "", ""},
  };
  // "a.zip:b.zip:" has no text after its last colon, so the split falls back to the colon before
  // it and gives 6. An empty string still makes a source of kind File, whereas the
  // default-constructed source in the next test is None.
  for (const Case& c : cases) {
    EXPECT_EQ(ArchiveMemberSplit(c.input), c.split) << c.input;
    DataSource source(c.input);
    EXPECT_EQ(source.GetPath().native(), c.path) << c.input;
    EXPECT_EQ(source.GetMember(), c.member) << c.input;
    EXPECT_EQ(source.GetDisplayPath(), c.input);
    EXPECT_EQ(source.GetKind(), c.split >= 0 ? DataSourceKind::ArchiveMember : DataSourceKind::File)
        << c.input;
  }
}

TEST(DataSource, NamingKeepsDataAndMakesMemorySources) {
  DataSource source;
  EXPECT_EQ(source.GetKind(), DataSourceKind::None);
  EXPECT_EQ(source.GetFileType(), FileType::none);
  EXPECT_EQ(source.Load(100), Status::error_opening_file);

  const std::vector<uint8_t> bytes = Pattern(10, 1);
  source.SetNameAndData("script data", bytes);
  EXPECT_EQ(source.GetKind(), DataSourceKind::Memory);
  EXPECT_EQ(source.GetDisplayPath(), "script data");
  EXPECT_EQ(source.GetData(), bytes);

  // Renaming touches only the name: the ten bytes set above survive all three calls, and the kind
  // follows the new name. An empty member turns the name back into the plain archive path.
  source.SetPath("/games/pack.zip:a.tap");
  source.SetMember("b.tap");
  EXPECT_EQ(source.GetKind(), DataSourceKind::ArchiveMember);
  EXPECT_EQ(source.GetDisplayPath(), "/games/pack.zip:b.tap");
  source.SetMember("");
  EXPECT_EQ(source.GetDisplayPath(), "/games/pack.zip");
  EXPECT_EQ(source.GetData(), bytes);

  DataSource dummy;
  dummy.MakeDummy(FileType::szx);
  EXPECT_EQ(dummy.GetKind(), DataSourceKind::Memory);
  EXPECT_EQ(dummy.GetDisplayPath(), "dummy.szx");
  EXPECT_EQ(dummy.GetFileType(), FileType::szx);
}

TEST(DataSource, SizeLimitsOfFilesAndMemory) {
  fs::path dir = velvtest::MakeTempDir("limits");
  const std::vector<uint8_t> content = Pattern(100, 5);
  velvtest::WriteFileBytes(dir / "m.bin", std::vector<unsigned char>(content.begin(), content.end()));

  DataSource file((dir / "m.bin").string());
  // The limit is inclusive, and 0 means no limit: 100 bytes load under 100 and under 0 but not
  // under 99.
  EXPECT_EQ(file.Load(100), Status::ok);
  EXPECT_EQ(file.GetData(), content);
  file.SetModified(true);
  EXPECT_EQ(file.Load(99), Status::too_big);
  EXPECT_TRUE(file.GetData().empty());  // never half a file
  EXPECT_FALSE(file.IsModified());
  EXPECT_EQ(file.Load(0), Status::ok);
  EXPECT_EQ(file.GetData(), content);

  DataSource missing((dir / "none.bin").string());
  EXPECT_EQ(missing.Load(100), Status::not_found);

  DataSource memory;
  memory.SetName("empty");
  EXPECT_EQ(memory.Load(kDataSourceDefaultLimit), Status::too_big);
  memory.SetNameAndData("ten", Pattern(10, 0));
  // Unlike a file's, these bytes could not be read again from anywhere, so a refused load must not
  // drop them.
  EXPECT_EQ(memory.Load(9), Status::too_big);
  EXPECT_EQ(memory.GetData().size(), 10u);  // a memory source keeps its bytes
  EXPECT_EQ(memory.Load(10), Status::ok);

  // A loader reading into a buffer of its own gets a memory source's bytes.
  std::vector<uint8_t> own;
  EXPECT_EQ(memory.LoadInto(own, 10), Status::ok);
  EXPECT_EQ(own, Pattern(10, 0));
}

TEST(DataSource, DigestIsCachedUntilTheNextLoad) {
  VELV_REQUIRE_TOOL("sha1sum");
  fs::path dir = velvtest::MakeTempDir("digest");
  fs::path file = dir / "d.bin";
  velvtest::WriteFileText(file, "The quick brown fox");
  // sha1sum prints 40 hex digits before the file name. Each call hashes the file as it is then, so
  // the first digest has to be taken before the file is rewritten.
  auto sha1sum = [&]() {
    std::string out;
    EXPECT_EQ(velvtest::RunCommand("sha1sum '" + file.string() + "'", &out), 0);
    return out.substr(0, 40);
  };

  DataSource source(file.string());
  ASSERT_EQ(source.Load(kDataSourceDefaultLimit), Status::ok);
  const std::string first = sha1sum();
  EXPECT_EQ(source.GetSHA1(), first);
  // Editing the bytes through the reference does not reset the cached digest; code that changes
  // them in place gets the old digest until it loads again.
  source.GetData().push_back('!');  // kept digest until the next load
  EXPECT_EQ(source.GetSHA1(), first);

  velvtest::WriteFileText(file, "jumps over the lazy dog");
  ASSERT_EQ(source.Load(kDataSourceDefaultLimit), Status::ok);
  EXPECT_EQ(source.GetSHA1(), sha1sum());
  EXPECT_NE(source.GetSHA1(), first);

  // A failed load leaves neither data nor digest.
  EXPECT_EQ(source.Load(4), Status::too_big);
  // The SHA-1 of zero bytes, which the never-loaded source below gives too.
  EXPECT_EQ(source.GetSHA1(), "da39a3ee5e6b4b0d3255bfef95601890afd80709");
  DataSource empty;
  EXPECT_EQ(empty.GetSHA1(), "da39a3ee5e6b4b0d3255bfef95601890afd80709");
}

class ZipSources : public ::testing::Test {
 protected:
  // exact.bin has exactly this size and over.dsk one byte more, so the two sit on either side of
  // the limit.
  static constexpr uint64_t kLimit = 200000;

  void SetUp() override {
    dir_ = velvtest::MakeTempDir("zip");
    archive_ = dir_ / "pack.zip";
    // The order counts: over.dsk stands before disk.DSK, so a search for .dsk members meets the
    // oversized one first.
    ASSERT_TRUE(MakeZip(archive_, {
                                      {"Readme.TXT", Pattern(50, 1)},
                                      {"dir/game.tap", Pattern(1000, 2)},
                                      {"exact.bin", Pattern(kLimit, 3)},
                                      // Tiny when packed, one byte past the limit inflated.
                                      {"over.dsk", std::vector<uint8_t>(kLimit + 1, 0)},
                                      {"disk.DSK", Pattern(3000, 4)},
                                      {"liar.bin", std::vector<uint8_t>(1 << 20, 0)},
                                  }));
    ASSERT_TRUE(SetRecordedSize(archive_, "liar.bin", 16));
  }

  std::string Member(const std::string& name) const { return archive_.string() + ":" + name; }

  fs::path dir_;
  fs::path archive_;
};

TEST_F(ZipSources, MembersLoadWithinTheirLimits) {
  struct Case {
    std::string name;
    Status status;
    std::vector<uint8_t> data;
  };
  const std::vector<Case> cases = {
      {"dir/game.tap", Status::ok, Pattern(1000, 2)},
      {"dir\\game.tap", Status::ok, Pattern(1000, 2)},  // either slash separates
      {"dir//game.tap", Status::ok, Pattern(1000, 2)},
      // A member that is not there is not found; letter case counts.
      {"DIR/game.tap", Status::not_found, {}},
      {"readme.txt", Status::not_found, {}},
      {"missing.tap", Status::not_found, {}},
      {"exact.bin", Status::ok, Pattern(kLimit, 3)},
      {"over.dsk", Status::too_big, {}},
      // Claims 16 bytes but inflates to 1 MiB: never more than the claim is
      // read, and those 16 bytes fail the CRC recorded for the whole.
      {"liar.bin", Status::malformed, {}},
  };
  for (const Case& c : cases) {
    DataSource source(Member(c.name));
    ASSERT_EQ(source.GetKind(), DataSourceKind::ArchiveMember);
    EXPECT_EQ(source.Load(kLimit), c.status) << c.name;
    EXPECT_EQ(source.GetData(), c.data) << c.name;
  }

  DataSource no_archive((dir_ / "absent.zip:game.tap").string());
  EXPECT_EQ(no_archive.Load(kLimit), Status::not_found);
  velvtest::WriteFileText(dir_ / "text.zip", "not an archive");
  DataSource not_zip((dir_ / "text.zip:game.tap").string());
  EXPECT_EQ(not_zip.Load(kLimit), Status::error_opening_file);
}

TEST_F(ZipSources, PlainArchiveResolvesToTheFirstWantedMember) {
  DataSource source(archive_.string());
  source.SetWantedExtensions({".tap", ".dsk"});
  std::vector<uint8_t> buffer;
  // over.dsk is too big for the limit; disk.DSK is the first that fits.
  ASSERT_EQ(source.LoadInto(buffer, kLimit), Status::ok);
  EXPECT_EQ(source.GetKind(), DataSourceKind::ArchiveMember);
  EXPECT_EQ(source.GetMember(), "dir/game.tap");

  DataSource disk(archive_.string());
  // Extensions match in any letter case here, though a member named outright must match exactly.
  // over.dsk matches first but is one byte over kLimit, so the search goes on to disk.DSK.
  disk.SetWantedExtensions({".dsk"});
  ASSERT_EQ(disk.LoadInto(buffer, kLimit), Status::ok);
  EXPECT_EQ(disk.GetKind(), DataSourceKind::ArchiveMember);
  EXPECT_EQ(disk.GetDisplayPath(), Member("disk.DSK"));
  EXPECT_EQ(buffer, Pattern(3000, 4));

  // No member qualifies: the archive file itself is read.
  DataSource none(archive_.string());
  none.SetWantedExtensions({".mdr"});
  ASSERT_EQ(none.LoadInto(buffer, 0), Status::ok);
  EXPECT_EQ(none.GetKind(), DataSourceKind::File);
  EXPECT_EQ(buffer, FileBytes(archive_));

  // Load forgets the wanted extensions.
  DataSource plain(archive_.string());
  plain.SetWantedExtensions({".dsk"});
  ASSERT_EQ(plain.Load(0), Status::ok);
  EXPECT_EQ(plain.GetKind(), DataSourceKind::File);
  EXPECT_EQ(plain.GetData(), FileBytes(archive_));
}

TEST_F(ZipSources, WalksMembersWithFullNames) {
  // 304 characters, too long for a 256-byte name buffer, so a truncated name would show in the
  // comparison below.
  const std::string long_name = std::string(300, 'n') + ".tap";
  fs::path archive = dir_ / "long.zip";
  ASSERT_TRUE(MakeZip(archive, {{"a.bin", Pattern(3, 0)}, {long_name, Pattern(7, 1)}}));
  DataSource named(archive.string());
  CZip zip(named);
  ASSERT_TRUE(zip.IsOpen());
  std::vector<std::string> names;
  // The info is fetched after each move and before Name() is read. The loop ends when GoToNextFile
  // returns something other than UNZ_OK, as it does past the last member.
  for (int rc = zip.GoToFirstFile(); rc == UNZ_OK; rc = zip.GoToNextFile()) {
    ASSERT_EQ(zip.GetCurrentFileInfo(), UNZ_OK);
    names.push_back(zip.Name());
  }
  EXPECT_EQ(names, (std::vector<std::string>{"a.bin", long_name}));
  DataSource member(archive.string() + ":" + long_name);
  EXPECT_EQ(member.Load(100), Status::ok);
  EXPECT_EQ(member.GetData(), Pattern(7, 1));

  zip.Close();
  EXPECT_FALSE(zip.IsOpen());
  EXPECT_EQ(zip.GetCurrentFileInfo(), UNZ_INTERNALERROR);
  EXPECT_EQ(zip.Name(), "");
  CZip absent(dir_ / "absent.zip");
  EXPECT_FALSE(absent.IsOpen());
  EXPECT_EQ(absent.GoToFirstFile(), UNZ_INTERNALERROR);
}

TEST_F(ZipSources, ReadOnlyFilesAndArchives) {
  fs::path file = dir_ / "disk.dsk";
  velvtest::WriteFileText(file, "x");
  DataSource plain(file.string());
  EXPECT_FALSE(plain.IsReadOnly());
  DataSource member(Member("disk.DSK"));
  EXPECT_FALSE(member.IsReadOnly());

  // Nobody keeps write permission. The sources made and asked before the change must report it, so
  // the answer cannot be remembered from the first call. A member takes its answer from the
  // archive file.
  const auto read_only = fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read;
  fs::permissions(file, read_only);
  fs::permissions(archive_, read_only);
  EXPECT_TRUE(plain.IsReadOnly());
  EXPECT_TRUE(member.IsReadOnly());

  DataSource memory;
  memory.SetNameAndData("m", Pattern(4, 0));
  EXPECT_FALSE(memory.IsReadOnly());
  DataSource missing((dir_ / "gone.dsk").string());
  EXPECT_FALSE(missing.IsReadOnly());
}

}  // namespace
