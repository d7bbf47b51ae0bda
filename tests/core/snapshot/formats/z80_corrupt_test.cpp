// Damaged .z80 files are refused rather than loaded as zeros: a version 1
// dump or a page that does not expand to 16 KB, a page stored twice, a
// missing RAM page, no RAM at all. libspectrum's snapdump refuses some of
// these too, and none that we accept. A .z80 we save never copies on the ROM
// blocks of a snapshot we loaded.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/snapshot/formats/snapshot_writer_z80.h"
#include "core/snapshot/formats/snapshot_z80.h"
#include "core/snapshot/formats/z80_codec.h"
#include "core/snapshot/formats/z80_format.h"
#include "test_support.h"
#include "z80_test_host.h"

namespace {

using Bytes = std::vector<uint8_t>;
using H = Z80SnapshotHeader;

// A version 3 header of a hardware type (0 the 48K, 4 the 128K) with the
// 16K model modifier when asked.
Bytes V3Header(uint8_t hardware, bool modifier = false) {
  Bytes b(H::kMinimumV2Length, 0);
  b[H::kExtraLength] = 54;
  b[H::kHardware] = hardware;
  b[H::kFlags3] = modifier ? 0x80 : 0;
  return b;
}

void Stored(Bytes& file, uint8_t page, uint8_t fill = 0) {
  file.insert(file.end(), {0xFF, 0xFF, page});
  file.insert(file.end(), z80format::kPageSize, fill);
}

void Coded(Bytes& file, uint8_t page, const Bytes& code) {
  file.insert(file.end(), {static_cast<uint8_t>(code.size()),
                           static_cast<uint8_t>(code.size() >> 8), page});
  file.insert(file.end(), code.begin(), code.end());
}

Bytes V1(const Bytes& code) {
  Bytes b(30, 0);
  b[H::kPC] = 0x34;
  b[H::kFlags] = 0x20;  // compressed
  b.insert(b.end(), code.begin(), code.end());
  return b;
}

// n runs of 255 copies of a byte, then one of `last` copies.
Bytes Runs(int n, uint8_t last) {
  Bytes code;
  for (int k = 0; k < n; ++k) code.insert(code.end(), {0xED, 0xED, 0xFF, 0x11});
  if (last > 0) code.insert(code.end(), {0xED, 0xED, last, 0x11});
  return code;
}

struct CorruptListener : SnapshotDecodeListener {
  void Report(std::string_view, int32_t severity, const std::string& text, bool) override {
    lines.push_back(std::to_string(severity) + " " + text);
  }
  std::vector<std::string> lines;
};

struct CorruptCase {
  const char* name;
  Bytes file;
  std::string line;  // the failure line; empty for a file that loads
};

std::vector<CorruptCase> Cases() {
  Bytes whole48 = V3Header(0);
  for (uint8_t page : {8, 4, 5}) Stored(whole48, page);
  Bytes shortPage = V3Header(0);
  Stored(shortPage, 8);
  Stored(shortPage, 4);
  Coded(shortPage, 5, Runs(3, 0));  // 765 of 16384 bytes
  Bytes overrun = V3Header(0);
  Stored(overrun, 8);
  Stored(overrun, 4);
  Coded(overrun, 5, Runs(65, 0));  // the 65th run passes the page's end
  Bytes twice = whole48;
  Stored(twice, 4, 0x99);
  Bytes missing48 = V3Header(0);
  Stored(missing48, 8);
  Stored(missing48, 5);
  Bytes missing128 = V3Header(4);
  for (uint8_t page = 3; page <= 10; ++page) {
    if (page != 7) Stored(missing128, page);
  }
  Bytes noRAM = V3Header(0);
  Bytes onlyROM = V3Header(0);
  Stored(onlyROM, 0, 0xF3);
  Bytes v1Whole = V1(Runs(192, 192));
  v1Whole.insert(v1Whole.end(), {0x00, 0xED, 0xED, 0x00});  // the end marker old files carry
  Bytes whole16 = V3Header(0, true);
  Stored(whole16, 8);
  return {
      {"a whole 48K", whole48, ""},
      {"a 16K holds one page", whole16, ""},
      {"a whole version 1 dump", v1Whole, ""},
      {"a version 1 dump short of 48 KB", V1(Runs(3, 0)),
       "2 There was a problem decompressing the V1 RAM"},
      {"a version 1 run past 48 KB", V1(Runs(193, 0)),
       "2 There was a problem decompressing the V1 RAM"},
      {"a page that expands short", shortPage,
       "2 There was a problem decompressing the RAM for page 5"},
      {"a page whose run passes its end", overrun,
       "2 There was a problem decompressing the RAM for page 5"},
      {"a page stored twice", twice, "2 Page #4 is stored more than once"},
      {"a 48K without page 4", missing48, "2 RAM page #4 is missing"},
      {"a 128K without page 7", missing128, "2 RAM page #7 is missing"},
      {"no blocks at all", noRAM, "2 The snapshot holds no RAM pages"},
      {"a ROM block and no RAM", onlyROM, "2 The snapshot holds no RAM pages"},
  };
}

TEST(Z80Corrupt, RefusedByTheDecoderWithALine) {
  for (const CorruptCase& c : Cases()) {
    SCOPED_TRACE(c.name);
    SnapshotImage image;
    CorruptListener listener;
    z80codec::DecodeResult result;
    const Status status =
        z80codec::Decode(c.file.data(), c.file.size(), image, listener, result);
    if (c.line.empty()) {
      EXPECT_EQ(status, Status::ok);
      continue;
    }
    EXPECT_EQ(status, Status::malformed);
    ASSERT_FALSE(listener.lines.empty());
    EXPECT_EQ(listener.lines.back(), c.line);
  }
}

// Every fixture snapdump refuses, we refuse too (it accepts some that we
// refuse: it fills missing pages and short pages with zeros).
TEST(Z80Corrupt, WhatSnapdumpRefusesWeRefuse) {
  VELV_REQUIRE_TOOL("snapdump");
  const auto dir = velvtest::MakeTempDir("z80corrupt");
  int refusedByBoth = 0;
  for (const CorruptCase& c : Cases()) {
    SCOPED_TRACE(c.name);
    const auto path = dir / "case.z80";
    velvtest::WriteFileBytes(path, c.file);
    std::string out;
    const bool snapdumpRefuses =
        velvtest::RunCommand("snapdump '" + path.string() + "' 2>&1", &out) != 0;
    if (snapdumpRefuses) {
      EXPECT_FALSE(c.line.empty()) << out;
      ++refusedByBoth;
    }
  }
  // The version 1 dumps and the page stored twice at least.
  EXPECT_GE(refusedByBoth, 3);
}

// A 48K file carrying a ROM block: the machine runs that ROM, but a .z80
// saved from it has no page 0 block; a ROM the user chose is still written.
TEST(Z80Corrupt, SavedFileCopiesNoROMBlockOn) {
  Bytes file = V3Header(0);
  for (uint8_t page : {8, 4, 5}) Stored(file, page, 0x22);
  Stored(file, 0, 0xF3);
  auto pageBlocks = [](const Bytes& saved) {
    std::vector<uint8_t> pages;
    std::size_t p = H::kMinimumV2Length;
    while (p + 3 <= saved.size()) {
      const std::size_t n = saved[p] | (saved[p + 1] << 8);
      pages.push_back(saved[p + 2]);
      p += 3 + (n == 0xFFFF ? z80format::kPageSize : n);
    }
    return pages;
  };

  z80test::TestHost host;
  SnapshotZ80 reader(host.Host(), z80test::MemorySource(file));
  ASSERT_EQ(reader.Load(), Status::ok);
  ASSERT_EQ(host.Spectrum()->ReadByte(0x0000), 0xF3);
  {
    SnapshotWriterZ80 writer(host.Host());
    ASSERT_EQ(writer.Write(), Status::ok);
    EXPECT_EQ(pageBlocks(writer.ConcatenateBlocks()), (std::vector<uint8_t>{4, 5, 8}));
  }
  // The user's own ROM replaces it: that one is saved.
  const Bytes rom(z80format::kPageSize, 0xAF);
  ASSERT_TRUE(host.Spectrum()->SetROMImages(memview(rom.data(), rom.size())));
  SnapshotWriterZ80 writer(host.Host());
  ASSERT_EQ(writer.Write(), Status::ok);
  EXPECT_EQ(pageBlocks(writer.ConcatenateBlocks()), (std::vector<uint8_t>{0, 4, 5, 8}));
}

}  // namespace
