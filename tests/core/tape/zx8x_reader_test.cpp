#include <gtest/gtest.h>

#include "core/basic/zx_machine_texts.h"
#include "core/foundations/file_utils.h"
#include "tape_test_support.h"
#include "test_support.h"

namespace {

using namespace tapetest;

// An image of `size` bytes whose E_LINE (at `eLineOffset`) holds `eLine`.
Bytes Image(std::size_t size, std::size_t eLineOffset, uint16_t eLine) {
  Bytes b(size, 0x76);
  if (size > eLineOffset + 1) {
    b[eLineOffset] = static_cast<uint8_t>(eLine);
    b[eLineOffset + 1] = static_cast<uint8_t>(eLine >> 8);
  }
  return b;
}

bool HasNote(const Parsed& p, const std::string& text) {
  for (const auto& n : p.notes.notes)
    if (n == text) return true;
  return false;
}

TEST(ZX8xReaderTest, ImageSizeLimits) {
  struct Case {
    FileType type;
    std::size_t size;
    Status status;
  };
  const Case cases[] = {
      {FileType::o, 10, Status::bad_size},     {FileType::o, 11, Status::ok},
      {FileType::e80, 32767, Status::ok},      {FileType::e80, 32768, Status::bad_size},
      {FileType::p, 10, Status::bad_size},     {FileType::p, 11, Status::ok},
      {FileType::e81, 32767, Status::ok},      {FileType::p, 32768, Status::bad_size},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(FileTypeToExtension(c.type) + " of " + std::to_string(c.size));
    const auto p = ParseWith(c.type, Image(c.size, 11, 0x4009 + 11));
    EXPECT_EQ(p->status, c.status);
    const bool zx80 = c.type == FileType::o || c.type == FileType::e80;
    EXPECT_EQ(p->model, zx80 ? Model::zx80 : Model::zx81);
    if (c.status != Status::ok) {
      EXPECT_EQ(p->size(), 0u);
      const std::string which = c.size < 100 ? "smaller" : "larger";
      EXPECT_TRUE(HasNote(*p, "The snapshot is " + which + " than expected at " +
                                  std::to_string(c.size) + " bytes in size."));
      continue;
    }
    ASSERT_EQ(p->size(), 1u);
    const CassetteBlock& block = (*p)[0];
    EXPECT_EQ(block.type, zx80 ? CassetteBlockType::zx80 : CassetteBlockType::zx81);
    EXPECT_EQ(block.imageOffset, 0u);
    EXPECT_EQ(block.imageLength, c.size);
  }
}

TEST(ZX8xReaderTest, ReportedProgramSizes) {
  struct Case {
    FileType type;
    uint16_t eLine;
    std::vector<std::string> notes;
  };
  const Case cases[] = {
      {FileType::o, 0x4000 + 40, {"Program size: 40 bytes"}},
      {FileType::o, 0x4000 + 30,
       {"Program size: 30 bytes", "Image size (40) is larger than reported program size"}},
      {FileType::o, 0x3FFF,
       {"Program size: 65535 bytes", "Image size (40) is smaller than reported program size"}},
      {FileType::p, 0x4000, {"Reported program size: -9 bytes"}},
      {FileType::p, 0x4009 + 40, {"Reported program size: 40 bytes"}},
  };
  for (const Case& c : cases) {
    const bool zx80 = c.type == FileType::o;
    const auto p = ParseWith(c.type, Image(40, zx80 ? 10 : 11, c.eLine));
    EXPECT_EQ(p->status, Status::ok);
    EXPECT_EQ(p->notes.notes, c.notes);
  }
}

TEST(ZX8xReaderTest, P81NamesComeBeforeTheImage) {
  Bytes file{0x35, 0x2A, 0xB1};  // "P", "E", "L" with bit 7 on the last
  const Bytes image = Image(100, 11, 0x4009 + 100);
  file.insert(file.end(), image.begin(), image.end());
  auto p = ParseWith(FileType::p81, file);
  ASSERT_EQ(p->status, Status::ok);
  ASSERT_EQ(p->size(), 1u);
  const auto& block = (*p)[0].Payload<CassetteBlock::ZX81Block>();
  EXPECT_EQ(block.name, "PEL");
  EXPECT_EQ(block.data, image);
  EXPECT_EQ((*p)[0].imageLength, 100u);

  // The same bytes as a .p are an image without a name.
  p = ParseWith(FileType::p, file);
  ASSERT_EQ(p->status, Status::ok);
  EXPECT_EQ((*p)[0].Payload<CassetteBlock::ZX81Block>().name, "");
  EXPECT_EQ((*p)[0].imageLength, file.size());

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
