#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <utility>

#include "core/basic/zx8x_program_image.h"
#include "core/basic/zx_machine_texts.h"
#include "core/foundations/file_utils.h"
#include "tape_test_support.h"
#include "test_support.h"

namespace {

using namespace tapetest;

void PutWord(Bytes& image, std::size_t offset, uint16_t value) {
  image[offset] = static_cast<uint8_t>(value);
  image[offset + 1] = static_cast<uint8_t>(value >> 8);
}

bool HasNote(const Parsed& p, const std::string& text) {
  for (const auto& n : p.notes.notes)
    if (n == text) return true;
  return false;
}

TEST(ZX8xReaderTest, ImageSizeLimits) {
  struct Case {
    FileType type;
    Bytes image;
    Status status;
  };
  const Case cases[] = {
      {FileType::o, Bytes(10, 0), Status::bad_size},
      {FileType::o, ZX80Image(0), Status::ok},
      {FileType::e80, ZX80Image(32767 - 41), Status::ok},
      {FileType::e80, ZX80Image(32768 - 41), Status::bad_size},
      {FileType::p, Bytes(10, 0), Status::bad_size},
      {FileType::p, ZX81Image(0), Status::ok},
      {FileType::e81, ZX81Image(32767 - 910), Status::ok},
      {FileType::p, ZX81Image(32768 - 910), Status::bad_size},
  };
  for (const Case& c : cases) {
    const std::size_t size = c.image.size();
    SCOPED_TRACE(FileTypeToExtension(c.type) + " of " + std::to_string(size));
    const auto p = ParseWith(c.type, c.image);
    EXPECT_EQ(p->status, c.status);
    const bool zx80 = c.type == FileType::o || c.type == FileType::e80;
    EXPECT_EQ(p->model, zx80 ? Model::zx80 : Model::zx81);
    if (c.status != Status::ok) {
      EXPECT_EQ(p->size(), 0u);
      const std::string which = size < 100 ? "smaller" : "larger";
      EXPECT_TRUE(HasNote(*p, "The snapshot is " + which + " than expected at " +
                                  std::to_string(size) + " bytes in size."));
      continue;
    }
    ASSERT_EQ(p->size(), 1u);
    const CassetteBlock& block = (*p)[0];
    EXPECT_EQ(block.type, zx80 ? CassetteBlockType::zx80 : CassetteBlockType::zx81);
    EXPECT_EQ(block.imageOffset, 0u);
    EXPECT_EQ(block.imageLength, size);
  }
}

TEST(ZX8xReaderTest, ReportedProgramSizes) {
  Bytes longer80 = ZX80Image(10);
  longer80.push_back(0);
  Bytes longer81 = ZX81Image(10);
  longer81.push_back(0);  // as some files hold one byte past E_LINE
  struct Case {
    FileType type;
    Bytes image;
    std::vector<std::string> notes;
  };
  const Case cases[] = {
      {FileType::o, ZX80Image(10), {"Program size: 51 bytes"}},
      {FileType::o, longer80,
       {"Program size: 51 bytes", "Image size (52) is larger than reported program size"}},
      {FileType::p, ZX81Image(10), {"Reported program size: 920 bytes"}},
      {FileType::p, longer81, {"Reported program size: 920 bytes"}},
  };
  for (const Case& c : cases) {
    const auto p = ParseWith(c.type, c.image);
    EXPECT_EQ(p->status, Status::ok);
    EXPECT_EQ(p->notes.notes, c.notes);
  }
}

// A file is judged as the ROM's LOAD takes it: E_LINE, which comes in with
// the system variables, and the bytes up to it. A file made by
// another tool and damaged (cut short, renamed) is refused with the reason;
// what the ROM would load is taken whatever its other pointers say, as 1K
// programs keep code and data in them (VARS $0000, D_FILE above the saved
// bytes with DF_CC in the ROM, a display file without its NEWLINE).
TEST(ZX8xReaderTest, ProgramsAreJudgedAsTheROMLoadsThem) {
  const Bytes good81 = ZX81Image(20);  // D_FILE 0x4091, VARS 0x43AA, E_LINE 0x43AB
  const Bytes good80 = ZX80Image(20);  // VARS 0x403C, E_LINE 0x403D, D_FILE 0x403F
  Bytes zip{'P', 'K', 3, 4, 20, 0, 0, 0, 8, 0};
  zip.resize(400, 0x5A);
  const auto with = [](Bytes image, std::initializer_list<std::pair<std::size_t, uint16_t>> words) {
    for (const auto& [offset, value] : words) PutWord(image, offset, value);
    return image;
  };
  const auto byteAt = [](Bytes image, std::size_t offset, uint8_t value) {
    image[offset] = value;
    return image;
  };
  Bytes cut81(good81.begin(), good81.end() - 100);
  Bytes named{0x35, 0xAA};  // "PE"
  named.insert(named.end(), cut81.begin(), cut81.end());
  // Only the system variables, E_LINE at the program: nothing more to load.
  Bytes bare81 = with(Bytes(good81.begin(), good81.begin() + 116), {{11, 0x407D}});
  Bytes bare80 = with(Bytes(good80.begin(), good80.begin() + 40), {{10, 0x4028}});
  struct Case {
    const char* what;
    FileType type;
    Bytes file;
    std::string reason;  // empty: loaded
  };
  const Case cases[] = {
      {"a ZIP renamed .p", FileType::p, zip,
       "E_LINE ($5A5A) claims 6737 bytes, more than the 400 the file holds"},
      {"a ZX81 program cut short", FileType::p, cut81,
       "E_LINE ($43AB) claims 930 bytes, more than the 830 the file holds"},
      {"the same with a name", FileType::p81, named,
       "E_LINE ($43AB) claims 930 bytes, more than the 830 the file holds"},
      {"only the start of the system variables", FileType::e81, Bytes(good81.begin(), good81.begin() + 60),
       "E_LINE ($43AB) claims 930 bytes, more than the 60 the file holds"},
      {"too short to hold E_LINE", FileType::p, Bytes(good81.begin(), good81.begin() + 12),
       "The file is too short to hold the ZX81's E_LINE (12 bytes; it ends at byte 13)"},
      {"E_LINE before its own end", FileType::p, with(good81, {{11, 0x4015}}),
       "E_LINE ($4015) ends the load before E_LINE itself: not a ZX81 program"},
      {"a ZX80 program cut short", FileType::o, Bytes(good80.begin(), good80.end() - 1),
       "E_LINE ($403D) claims 61 bytes, more than the 60 the file holds"},
      {"short of the ZX80's system variables", FileType::o, Bytes(good80.begin(), good80.begin() + 39),
       "E_LINE ($403D) claims 61 bytes, more than the 39 the file holds"},
      {"E_LINE before its own end on the ZX80", FileType::e80, with(good80, {{10, 0x400B}}),
       "E_LINE ($400B) ends the load before E_LINE itself: not a ZX80 program"},
      {"a ZIP renamed .o", FileType::o, zip,
       "E_LINE ($5A5A) claims 6746 bytes, more than the 400 the file holds"},
      // Loaded.
      {"as the ZX81 saves it", FileType::p, good81, ""},
      {"VARS $0000", FileType::p, with(good81, {{7, 0x0000}}), ""},
      {"D_FILE above the saved bytes, DF_CC in the ROM", FileType::p,
       with(good81, {{3, 0x7000}, {5, 0x0000}}), ""},
      {"D_FILE in the upper copy", FileType::p, with(good81, {{3, 0xEC14}}), ""},
      {"D_FILE past VARS", FileType::p, with(good81, {{3, 0x43B0}}), ""},
      {"no NEWLINE at D_FILE", FileType::p, byteAt(good81, 0x4091 - 0x4009, 0x00), ""},
      {"no end byte before E_LINE", FileType::p, byteAt(good81, good81.size() - 1, 0x76), ""},
      {"only the ZX81's system variables", FileType::e81, bare81, ""},
      // A 1K loader: 105 bytes of system variables ending at E_LINE $4072,
      // and a longer file whose E_LINE lies among them (the ROM stops there).
      {"a loader that ends at its E_LINE among the system variables", FileType::p,
       with(Bytes(good81.begin(), good81.begin() + 105), {{11, 0x4072}}), ""},
      {"E_LINE among the system variables", FileType::p, with(good81, {{11, 0x4070}}), ""},
      {"as the ZX80 saves it", FileType::o, good80, ""},
      {"VARS among the ZX80's system variables", FileType::e80, with(good80, {{8, 0x4020}}), ""},
      {"D_FILE before E_LINE", FileType::o, with(good80, {{12, 0x4030}}), ""},
      {"VARS and D_FILE $0000 on the ZX80", FileType::o, with(good80, {{8, 0}, {12, 0}}), ""},
      {"no end byte on the ZX80", FileType::o, byteAt(good80, good80.size() - 1, 0x00), ""},
      {"only the ZX80's system variables", FileType::o, bare80, ""},
      {"E_LINE before the ZX80's program", FileType::e80, with(good80, {{10, 0x4027}}), ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto p = ParseWith(c.type, c.file);
    if (c.reason.empty()) {
      EXPECT_EQ(p->status, Status::ok);
      ASSERT_EQ(p->size(), 1u);
      EXPECT_EQ((*p)[0].imageLength, c.file.size());
      EXPECT_EQ(*(*p)[0].GetDataBytes(), c.file);
      continue;
    }
    EXPECT_EQ(p->status, Status::malformed);
    EXPECT_EQ(p->size(), 0u);
    ASSERT_FALSE(p->notes.notes.empty());
    EXPECT_EQ(p->notes.notes.back(), c.reason);
  }
  // The loader is taken with a warning that says what looks odd.
  const auto loader = ParseWith(FileType::p, with(Bytes(good81.begin(), good81.begin() + 105), {{11, 0x4072}}));
  EXPECT_TRUE(HasNote(*loader, "E_LINE ($4072) lies among the system variables, before the program at $407D: "
                               "the ROM loads the 105 bytes up to it and leaves the rest of the system "
                               "variables as they are"));
}

TEST(ZX8xReaderTest, P81NamesComeBeforeTheImage) {
  Bytes file{0x35, 0x2A, 0xB1};  // "P", "E", "L" with bit 7 on the last
  const Bytes image = ZX81Image(100);
  file.insert(file.end(), image.begin(), image.end());
  auto p = ParseWith(FileType::p81, file);
  ASSERT_EQ(p->status, Status::ok);
  ASSERT_EQ(p->size(), 1u);
  const auto& block = (*p)[0].Payload<CassetteBlock::ZX81Block>();
  EXPECT_EQ(block.name, "PEL");
  EXPECT_EQ(block.data, image);
  EXPECT_EQ((*p)[0].imageLength, image.size());

  // The same bytes as a .p are an image without a name, whose system
  // variables the name has moved: no program.
  p = ParseWith(FileType::p, file);
  EXPECT_EQ(p->status, Status::malformed);
  EXPECT_EQ(p->size(), 0u);

  // A name of 128 codes is the longest; 129 codes are refused, as is a name
  // that never ends.
  for (std::size_t codes : {128u, 129u}) {
    Bytes named(codes - 1, 0x26);
    named.push_back(0xA6);
    named.insert(named.end(), image.begin(), image.end());
    p = ParseWith(FileType::p81, named);
    SCOPED_TRACE(codes);
    if (codes == 128) {
      EXPECT_EQ(p->status, Status::ok);
      EXPECT_EQ((*p)[0].Payload<CassetteBlock::ZX81Block>().name, std::string(128, 'A'));
    } else {
      EXPECT_EQ(p->status, Status::malformed);
      EXPECT_EQ(p->size(), 0u);
      EXPECT_TRUE(HasNote(*p, "The filename prefix is longer than 128 characters (129)"));
    }
  }
  p = ParseWith(FileType::p81, Bytes(60, 0x26));
  EXPECT_EQ(p->status, Status::malformed);
  // A name followed by too small an image.
  p = ParseWith(FileType::p81, {0xA6, 1, 2, 3});
  EXPECT_EQ(p->status, Status::bad_size);
}

TEST(ZX8xReaderTest, NameCodesAreTheReverseOfReading) {
  struct Case {
    std::string text;
    std::vector<uint8_t> codes;
  };
  const Case cases[] = {
      {"TO", {0x39, 0xB4}},            // letters, not the keyword
      {"a b", {0x26, 0x00, 0xA7}},     // capitals; the blank is code 0
      {"X\\006Y", {0x3D, 0x06, 0xBE}}, // a code the table cannot show
      {"1!", {0x1D, 0x8F}},            // a character the set lacks: "?"
      {"", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(ZX81TapeNameCodes(c.text), c.codes) << c.text;
  EXPECT_EQ(ZX81TapeNameCodes(std::string(200, 'A')).size(), 128u);
}

TEST(ZX8xReaderTest, SharedProgramFileParses) {
  std::vector<uint8_t> bytes;
  ASSERT_EQ(utils::ReadFileBytes(velvtest::SharedPath("testdata/zx81/printtrap_test.p"), bytes, 0,
                                 false),
            Status::ok);
  const auto p = ParseWith(FileType::p, bytes);
  ASSERT_EQ(p->status, Status::ok);
  ASSERT_EQ(p->size(), 1u);
  EXPECT_EQ((*p)[0].Payload<CassetteBlock::ZX81Block>().data, bytes);
}

}  // namespace
