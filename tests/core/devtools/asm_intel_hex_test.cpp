// Intel HEX: records written and read back, the format's edge cases, files
// made by binutils' objcopy, and refused records that would misplace bytes.

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/devtools/asm_intel_hex.h"
#include "test_support.h"

namespace {

using Bytes = std::vector<uint8_t>;

Bytes Text(const std::string& s) { return Bytes(s.begin(), s.end()); }

std::string ReadText(const std::filesystem::path& p) {
  const auto b = velvtest::ReadFileBytes(p);
  return std::string(b.begin(), b.end());
}

TEST(AsmIntelHex, EncodingCutsRecordsAndWrapsAddresses) {
  const auto dir = velvtest::MakeTempDir("ihex");
  Bytes b33(33);
  for (size_t i = 0; i < b33.size(); ++i) b33[i] = static_cast<uint8_t>(i);
  ASSERT_EQ(intel_hex::EncodeIntelHex(dir / "a.hex", b33, 0x8000), Status::ok);
  const std::string a = ReadText(dir / "a.hex");
  EXPECT_EQ(a.substr(0, 9), ":20800000");
  EXPECT_NE(a.find("\n:01802000203F\n:00000001FF\n"), std::string::npos) << a;
  EXPECT_EQ(a.find('\r'), std::string::npos);

  ASSERT_EQ(intel_hex::EncodeIntelHex(dir / "b.hex", Bytes(16, 0), 0xFFF8), Status::ok);
  EXPECT_EQ(ReadText(dir / "b.hex").substr(0, 9), ":10FFF800");

  ASSERT_EQ(intel_hex::EncodeIntelHex(dir / "c.hex", Bytes{}, 0), Status::ok);
  EXPECT_EQ(ReadText(dir / "c.hex"), ":00000001FF\n");
  ASSERT_EQ(intel_hex::EncodeIntelHex(dir / "c.hex", Bytes{0}, 0), Status::ok);
  EXPECT_EQ(ReadText(dir / "c.hex"), ":0100000000FF\n:00000001FF\n");

  // A file that cannot be opened, and one whose writes fail.
  EXPECT_EQ(intel_hex::EncodeIntelHex(dir / "c.hex" / "x.hex", b33, 0), Status::error_saving_file);
  EXPECT_EQ(intel_hex::EncodeIntelHex("/dev/full", Bytes(4000, 1), 0), Status::error_saving_file);
}

TEST(AsmIntelHex, DecodingEdgeCases) {
  Bytes out;
  std::optional<uint16_t> start;
  EXPECT_EQ(intel_hex::DecodeIntelHex(Text(":0100000000FF\n:00000001FF\n"), out, start), Status::ok);
  EXPECT_EQ(out, Bytes{0});
  EXPECT_EQ(start, 0);

  // Line ends of every kind, lower-case digits, no end record.
  for (const char* text : {":0280000001027B\r\n:02800200030475\r\n", ":0280000001027B\r:02800200030475\r",
                           ":0280000001027b\n:02800200030475"}) {
    start.reset();
    EXPECT_EQ(intel_hex::DecodeIntelHex(Text(text), out, start), Status::ok) << text;
    EXPECT_EQ(out, (Bytes{1, 2, 3, 4})) << text;
    EXPECT_EQ(start, 0x8000);
  }
  // A bad checksum keeps the earlier records' bytes.
  start.reset();
  EXPECT_EQ(intel_hex::DecodeIntelHex(Text(":0280000001027B\n:02800200030476\n"), out, start), Status::bad_param);
  EXPECT_EQ(out, (Bytes{1, 2}));
  EXPECT_EQ(intel_hex::DecodeIntelHex(Text(":020000040000FA\n"), out, start), Status::unsupported);
  EXPECT_EQ(intel_hex::DecodeIntelHex(Text(":0280000001027B\n\n:02800200030475\n"), out, start), Status::malformed);
  for (const char* bad : {"0280000001027B", ":0280000001027", ":02800000010", ":0G80000001027B", ":0280000001Z27B"})
    EXPECT_EQ(intel_hex::DecodeIntelHex(Text(bad), out, start), Status::malformed) << bad;
  // Lines after the end record are not read.
  EXPECT_EQ(intel_hex::DecodeIntelHex(Text(":00000001FF\ngarbage\n"), out, start), Status::ok);
  EXPECT_TRUE(out.empty());
}

TEST(AsmIntelHex, RecordsThatDoNotContinueTheBlockAreRefused) {
  Bytes out;
  std::optional<uint16_t> start;
  // A gap (0x8000 then 0x9000) would put the second record's bytes at 0x8002.
  EXPECT_EQ(intel_hex::DecodeIntelHex(Text(":0280000001027B\n:02900000030467\n"), out, start), Status::malformed);
  EXPECT_EQ(out, (Bytes{1, 2}));
  // An overlap as well.
  start.reset();
  EXPECT_EQ(intel_hex::DecodeIntelHex(Text(":0280000001027B\n:02800100030476\n"), out, start), Status::malformed);
  // Records continuing across 0xFFFF are one block.
  start.reset();
  EXPECT_EQ(intel_hex::DecodeIntelHex(Text(":02FFFE000102FE\n:020000000304F7\n"), out, start), Status::ok);
  EXPECT_EQ(out, (Bytes{1, 2, 3, 4}));
  EXPECT_EQ(start, 0xFFFE);
}

TEST(AsmIntelHex, ALimitCutsTheDataAndStopsReading) {
  // 128 KB from address 0: the addresses wrap past 0xFFFF once and the
  // records stay one block; the limit then cuts at its byte count and never
  // reaches a broken line after it.
  Bytes data(0x20000);
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i * 7 + i / 251);
  const std::string text = intel_hex::EncodeIntelHexText(data, 0);
  Bytes out;
  std::optional<uint16_t> start;
  ASSERT_EQ(intel_hex::DecodeIntelHex(Text(text), out, start, 0x20000), Status::ok);
  EXPECT_EQ(out, data);
  EXPECT_EQ(start, 0);

  // Without its end record the text read twice is 256 KB of one block.
  const std::string records = text.substr(0, text.size() - 12);
  start.reset();
  ASSERT_EQ(intel_hex::DecodeIntelHex(Text(records + records), out, start, 0x20000), Status::ok);
  EXPECT_EQ(out, data);
  start.reset();
  ASSERT_EQ(intel_hex::DecodeIntelHex(Text(text.substr(0, text.size() - 20) + "broken"), out, start, 100),
            Status::ok);
  EXPECT_EQ(out, Bytes(data.begin(), data.begin() + 100));
}

TEST(AsmIntelHex, ReadsObjcopyOutputAndRoundTrips) {
  const char* objcopy = "z80-unknown-coff-objcopy";
  VELV_REQUIRE_TOOL(objcopy);
  const auto dir = velvtest::MakeTempDir("ihexobj");
  Bytes data(1000);
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i * 37 + 11);
  velvtest::WriteFileBytes(dir / "d.bin", std::vector<unsigned char>(data.begin(), data.end()));
  ASSERT_EQ(velvtest::RunCommand(std::string(objcopy) + " -I binary -O ihex --change-addresses 0x6000 " +
                                 (dir / "d.bin").string() + " " + (dir / "d.hex").string()),
            0);
  Bytes out;
  std::optional<uint16_t> start;
  // objcopy ends with a start-address record (type 03), which the 16-bit
  // subset does not take; every data record before it is read.
  const auto hex = velvtest::ReadFileBytes(dir / "d.hex");
  ASSERT_EQ(intel_hex::DecodeIntelHex(Bytes(hex.begin(), hex.end()), out, start), Status::unsupported);
  EXPECT_EQ(out, data);
  EXPECT_EQ(start, 0x6000);

  // Our own file read back by objcopy gives the bytes again.
  ASSERT_EQ(intel_hex::EncodeIntelHex(dir / "o.hex", data, 0x6000), Status::ok);
  ASSERT_EQ(velvtest::RunCommand(std::string(objcopy) + " -I ihex -O binary " + (dir / "o.hex").string() + " " +
                                 (dir / "o.bin").string()),
            0);
  const auto back = velvtest::ReadFileBytes(dir / "o.bin");
  EXPECT_EQ(Bytes(back.begin(), back.end()), data);
  out.clear();
  start.reset();
  const auto ours = velvtest::ReadFileBytes(dir / "o.hex");
  ASSERT_EQ(intel_hex::DecodeIntelHex(Bytes(ours.begin(), ours.end()), out, start), Status::ok);
  EXPECT_EQ(out, data);
}

}  // namespace
