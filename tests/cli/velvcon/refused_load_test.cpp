// A file that is refused changes nothing of the running machine: hand-made
// damaged snapshots of every format that names a model, and damaged disks,
// cartridges and tapes, loaded by a script with velv.load, leave the model,
// the memory and the media as they were.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "run_velvcon.h"

namespace fs = std::filesystem;
using velvcontest::Contains;
using velvcontest::RunVelvcon;

namespace {

using Bytes = std::vector<unsigned char>;

void PutLe16(Bytes& b, uint16_t v) {
  b.push_back(static_cast<unsigned char>(v));
  b.push_back(static_cast<unsigned char>(v >> 8));
}
void PutLe32(Bytes& b, uint32_t v) {
  for (int k = 0; k < 4; ++k) b.push_back(static_cast<unsigned char>(v >> (8 * k)));
}

// A .z80 version 3 header (54 extra bytes) for the hardware type.
Bytes Z80Version3(uint8_t hardware) {
  Bytes b(30, 0);
  PutLe16(b, 54);
  b.resize(86, 0);
  b[34] = hardware;
  return b;
}

Bytes BytesOf(const std::string& text) { return Bytes(text.begin(), text.end()); }

struct Refused {
  const char* name;
  const char* machine;  // the one running before the load, not the file's
  Bytes file;
};

std::vector<Refused> RefusedFiles() {
  std::vector<Refused> cases;
  // An SZX of a +3 that holds no RAM pages.
  cases.push_back({"noram.szx", "48k", BytesOf(std::string("ZXST\x01\x04\x05\x00", 8))});
  // A +3 .z80 with no pages, and a 128K one whose page is cut short.
  cases.push_back({"noram.z80", "48k", Z80Version3(7)});
  Bytes cut = Z80Version3(4);
  cut.insert(cut.end(), {0xFF, 0xFF, 3, 1, 2, 3});
  cases.push_back({"cut.z80", "48k", cut});
  // A ZXS naming a +3, then a chunk longer than the file.
  Bytes zxs = BytesOf("RIFF");
  PutLe32(zxs, 30);
  for (char c : std::string("SNAPfmtz")) zxs.push_back(static_cast<unsigned char>(c));
  PutLe32(zxs, 8);
  zxs.insert(zxs.end(), {5, 1, 0x60, 0, 0, 0, 0, 0});
  for (char c : std::string("rZ80")) zxs.push_back(static_cast<unsigned char>(c));
  PutLe32(zxs, 1000);
  zxs.insert(zxs.end(), {0, 0});
  cases.push_back({"long.zxs", "48k", zxs});
  // A 48K SNX whose memory runs past the file (on a 128K).
  Bytes snx = BytesOf("XSNA");
  snx.insert(snx.end(), {0, 37});
  snx.resize(43, 0);
  snx.insert(snx.end(), {0x00, 0x10, 0x00, 0x55});
  cases.push_back({"short.snx", "128k", snx});
  // A 48K SLT (an uncompressed version 1 .z80) without its level table.
  Bytes slt(30, 0);
  slt[6] = 0x00;
  slt[7] = 0x80;  // PC, not 0 in version 1
  slt.resize(30 + 49152, 0xAA);
  cases.push_back({"nolevels.slt", "128k", slt});
  // A Jupiter Ace snapshot too short to hold its system area.
  cases.push_back({"short.ace", "48k", Bytes(128, 1)});
  // A ZX81 snapshot whose memory has no range.
  cases.push_back({"norange.z81", "48k", BytesOf("[MEMORY]\n00 01 02\n[EOF]\n")});
  // A disk image that is no disk (on a 48K), a cartridge that is too short
  // (on a +3, which takes no Interface 1).
  cases.push_back({"broken.dsk", "48k", BytesOf("not a disk image")});
  cases.push_back({"broken.mdr", "plus3", BytesOf("short")});
  return cases;
}

TEST(VelvconRefusedLoads, ARefusedFileLeavesModelAndMemoryAsTheyWere) {
  for (const Refused& c : RefusedFiles()) {
    SCOPED_TRACE(c.name);
    const fs::path dir = velvtest::MakeTempDir("refused");
    velvtest::WriteFileBytes(dir / c.name, c.file);
    velvtest::WriteFileText(dir / "try.lua",
                            "velv.poke(0x8000, 0x5A)\n"
                            "local before = velv.get_machine_model()\n"
                            "local status = velv.load('" + (dir / c.name).string() + "')\n"
                            "print('refused ' .. tostring(status ~= 0) .. ' model ' .. before .. ' ' ..\n"
                            "      velv.get_machine_model() .. ' marker ' .. velv.peek(0x8000))\n");
    auto run = RunVelvcon({"--machine", c.machine, "try.lua"}, dir);
    const std::size_t at = run.output.find("[LUA ] refused true model ");
    ASSERT_NE(at, std::string::npos) << run.output;
    const std::string line = run.output.substr(at, run.output.find('\n', at) - at);
    int before = -1;
    int after = -2;
    int marker = -1;
    ASSERT_EQ(std::sscanf(line.c_str(), "[LUA ] refused true model %d %d marker %d", &before, &after, &marker),
              3)
        << line;
    EXPECT_EQ(after, before) << run.output;
    EXPECT_EQ(marker, 0x5A) << run.output;
    EXPECT_FALSE(Contains(run.output, "Creating machine")) << run.output;
  }
}

// A damaged tape leaves the tape in the deck there.
TEST(VelvconRefusedLoads, ARefusedTapeLeavesTheTapeInTheDeck) {
  const fs::path dir = velvtest::MakeTempDir("refusedtape");
  velvtest::WriteFileText(dir / "broken.tzx", "not a tape image at all");
  const std::string tape = velvcontest::Tape("sierpinsky.tap").string();
  velvtest::WriteFileText(dir / "try.lua",
                          "velv.load('" + tape + "')\n"
                          "local blocks = velv.get_num_tape_blocks()\n"
                          "local status = velv.load('" + (dir / "broken.tzx").string() + "')\n"
                          "print('refused ' .. tostring(status ~= 0) .. ' present ' ..\n"
                          "      tostring(velv.is_tape_present()) .. ' blocks ' .. blocks .. ' ' ..\n"
                          "      velv.get_num_tape_blocks())\n");
  auto run = RunVelvcon({"--machine", "48k", "try.lua"}, dir);
  const std::size_t at = run.output.find("[LUA ] refused true present true blocks ");
  ASSERT_NE(at, std::string::npos) << run.output;
  int before = -1;
  int after = -2;
  ASSERT_EQ(std::sscanf(run.output.c_str() + at, "[LUA ] refused true present true blocks %d %d", &before, &after),
            2);
  EXPECT_GT(before, 0);
  EXPECT_EQ(after, before);
}

}  // namespace
