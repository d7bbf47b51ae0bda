// ACE files of the Jupiter Ace: the run-length code, the system area, the
// files the reader refuses and round trips of the 3 K and 51 K machines.

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "core/snapshot/formats/snapshot_ace.h"
#include "core/z80/z80.h"
#include "extra_formats_host.h"

namespace {

using extratest::Bytes;
using extratest::Host;

// An image of addresses 0 to `length` - 1 with RAMTOP and a few registers
// set in its system area.
Bytes Image(std::size_t length, uint16_t ramTop) {
  Bytes image(length, 0);
  // Bytes the code cannot shorten below the system area, so that every such
  // file passes the size test.
  for (std::size_t a = 0x2000; a < std::min<std::size_t>(length, 0x2080); ++a) {
    image[a] = static_cast<uint8_t>(a);
  }
  if (length > 0x2081) {
    image[0x2080] = static_cast<uint8_t>(ramTop);
    image[0x2081] = static_cast<uint8_t>(ramTop >> 8);
  }
  if (length > 0x2140) {
    image[0x210C] = 0x34;  // HL
    image[0x210D] = 0x12;
    image[0x211C] = 0x78;  // PC
    image[0x211D] = 0x56;
    image[0x2130] = 1;
    image[0x2140] = 0x85;  // R
  }
  return image;
}

Bytes Encode(const Bytes& image) {
  return ace::Compress(image.data() + 0x2000, image.size() - 0x2000);
}

void RandomRegisters(velvz80::Z80& z, std::mt19937& rng) {
  for (velvz80::RegPair* pair : {&z.AF, &z.BC, &z.DE, &z.HL, &z.IX, &z.IY, &z.AF_, &z.BC_,
                                 &z.DE_, &z.HL_}) {
    pair->W = static_cast<uint16_t>(rng());
  }
  z.SP = static_cast<uint16_t>(rng());
  z.PC = static_cast<uint16_t>(rng());
  z.I = static_cast<uint8_t>(rng());
  z.SetR(static_cast<uint8_t>(rng()));
  z.IFF1 = rng() & 1;
  z.IFF2 = rng() & 1;
  z.InterruptMode = static_cast<uint8_t>(rng() % 3);
}

void ExpectSameRegisters(const velvz80::Z80& a, const velvz80::Z80& b) {
  EXPECT_EQ(a.AF.W, b.AF.W);
  EXPECT_EQ(a.BC.W, b.BC.W);
  EXPECT_EQ(a.DE.W, b.DE.W);
  EXPECT_EQ(a.HL.W, b.HL.W);
  EXPECT_EQ(a.IX.W, b.IX.W);
  EXPECT_EQ(a.IY.W, b.IY.W);
  EXPECT_EQ(a.AF_.W, b.AF_.W);
  EXPECT_EQ(a.BC_.W, b.BC_.W);
  EXPECT_EQ(a.DE_.W, b.DE_.W);
  EXPECT_EQ(a.HL_.W, b.HL_.W);
  EXPECT_EQ(a.SP, b.SP);
  EXPECT_EQ(a.PC, b.PC);
  EXPECT_EQ(a.I, b.I);
  EXPECT_EQ(a.GetR(), b.GetR());
  EXPECT_EQ(a.IFF1, b.IFF1);
  EXPECT_EQ(a.IFF2, b.IFF2);
  EXPECT_EQ(a.InterruptMode, b.InterruptMode);
}

TEST(ACE, WriterTokens) {
  const auto encode = [](const Bytes& memory) { return ace::Compress(memory.data(), memory.size()); };
  EXPECT_EQ(encode({0xED}), (Bytes{0xED, 0x01, 0xED, 0xED, 0x00}));
  EXPECT_EQ(encode({0xED, 0xED}), (Bytes{0xED, 0x02, 0xED, 0xED, 0x00}));
  EXPECT_EQ(encode({7, 7}), (Bytes{7, 7, 0xED, 0x00}));
  EXPECT_EQ(encode({7, 7, 7, 1}), (Bytes{0xED, 0x03, 7, 1, 0xED, 0x00}));
  EXPECT_EQ(encode(Bytes(240, 9)), (Bytes{0xED, 0xF0, 9, 0xED, 0x00}));
  EXPECT_EQ(encode(Bytes(241, 9)), (Bytes{0xED, 0xF0, 9, 9, 0xED, 0x00}));
  EXPECT_EQ(encode({}), (Bytes{0xED, 0x00}));
}

TEST(ACE, DecodingProblemsAreWarningsAndKeepWhatWasDecoded) {
  struct Case {
    const char* name;
    Bytes file;
    std::size_t length;     // of the image
    const char* problem;  // empty: none before the missing end pair
    bool ended;
  };
  Bytes full(0x10000 - 0x2000, 1);
  Bytes overSingle = full;
  overSingle.push_back(2);
  Bytes overRun = Bytes(0xDFFF, 1);
  overRun.insert(overRun.end(), {0xED, 2, 3});
  const std::vector<Case> cases = {
      {"end pair", {1, 2, 0xED, 0, 5}, 0x2002, "", true},
      {"no end pair", {1, 2, 0xED, 3, 4}, 0x2005, "", false},
      {"final marker", {1, 0xED}, 0x2001,
       "Bad image: The final byte is an ED marker (expected a byte to follow)", false},
      {"repeat byte missing", {1, 0xED, 4}, 0x2001,
       "Bad image: out of input for the ED repeat byte", false},
      {"single past the end", overSingle, 0x10000,
       "Bad image: the single byte would exceed output buffer", false},
      {"run past the end", overRun, 0xFFFF,
       "Bad image: repeated byte would exceed output buffer", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::pair<int32_t, std::string>> messages;
    Bytes image;
    ace::Decompress(c.file.data(), c.file.size(), image,
                    [&](int32_t s, const std::string& t) { messages.emplace_back(s, t); });
    EXPECT_EQ(image.size(), c.length);
    std::vector<std::pair<int32_t, std::string>> expected;
    if (*c.problem) expected.emplace_back(1, c.problem);
    if (!c.ended) expected.emplace_back(1, "EOF marker (ED,00) not found");
    expected.emplace_back(0, "Uncompressed image size: " + std::to_string(c.length) + " bytes");
    EXPECT_EQ(messages, expected);
  }
}

TEST(ACE, RefusedAndAcceptedFiles) {
  struct Case {
    const char* name;
    Bytes file;
    Status status;
    std::string line;  // the last [ACER] line
  };
  Bytes shortImage = Image(0x2140, 0x4000);
  Bytes reachesR = Image(0x2141, 0x4000);
  Bytes ramTopLow = Image(0x4000, 0x3FFF);
  Bytes tooLong3K = Image(0x4100, 0x4000);
  Bytes odd = Image(0x4000, 0x5000);
  Bytes top51 = Image(0x10000, 0x0000);
  Bytes cut19 = Image(0x6000, 0x8000);  // a 19K machine's file that ends early
  Bytes exact128(128, 1);
  // exact128: 128 literal bytes and no end pair.
  const std::size_t tooBig = ace::kMaximumFileSize + 1;
  const std::vector<Case> cases = {
      {"127 bytes", Bytes(127, 1), Status::bad_size,
       "[ACER] Invalid file size for an ACE snapshot: 127 bytes"},
      {"beyond any writer's file", Bytes(tooBig, 1), Status::bad_size,
       "[ACER] Invalid file size for an ACE snapshot: " + std::to_string(tooBig) + " bytes"},
      {"128 bytes pass the size test", exact128, Status::malformed,
       "[ACER] Invalid decompressed memory size of 8320 bytes"},
      {"image ends at R", Encode(shortImage), Status::malformed,
       "[ACER] Invalid decompressed memory size of 8512 bytes"},
      {"image past R, short of 0x4000", Encode(reachesR), Status::malformed,
       "[ACER] The memory in the file ends at 0x2141, short of the top of RAM at 0x4000"},
      {"RAMTOP 0x3FFF", Encode(ramTopLow), Status::malformed,
       "[ACER] Invalid RAMTOP value of 0x3fff"},
      {"3K data past 0x4000", Encode(tooLong3K), Status::malformed,
       "[ACER] The memory in the file runs on to 0x4100, past the top of RAM at 0x4000"},
      {"19K file cut short", Encode(cut19), Status::malformed,
       "[ACER] The memory in the file ends at 0x6000, short of the top of RAM at 0x8000"},
      {"51K file cut short", Encode(Image(0xF000, 0x0000)), Status::malformed,
       "[ACER] The memory in the file ends at 0xf000, short of the top of RAM at 0x10000"},
      {"RAMTOP 0x5000", Encode(odd), Status::ok, "[ACER] Memory size 3K"},
      {"RAMTOP 0x0000", Encode(top51), Status::ok, "[ACER] Memory size 51K"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Host host;
    host.log.Clear();
    EXPECT_EQ(host.Load(FileType::ace, c.file, "t.ace"), c.status);
    const auto lines = host.log.Tagged("[ACER] ");
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), c.line);
  }
  {
    // The two warnings of an odd RAMTOP, and a 3K machine.
    Host host;
    ASSERT_EQ(host.Load(FileType::ace, Encode(odd)), Status::ok);
    EXPECT_TRUE(host.log.Contains("[ACER] Unexpected ramTop size of 0x5000"));
    EXPECT_TRUE(host.log.Contains("[ACER] Unexpected RAMTOP value of 0x5000"));
    EXPECT_EQ(host.machine->GetRAM().size(), 3072u);
  }
  // Refused files are refused whole, before any machine is built: short of
  // 0x4000, or a 3 K file running past 0x4000.
  for (const Bytes* refused : {&reachesR, &tooLong3K}) {
    Host host;
    ASSERT_EQ(host.Load(FileType::ace, Encode(*refused)), Status::malformed);
    EXPECT_EQ(host.machine, nullptr);
    EXPECT_EQ(host.instantiations, 0);
  }
}

TEST(ACE, ReaderIgnoresTheMirrors) {
  Bytes image = Image(0x4000, 0x4000);
  for (std::size_t a = 0x2400; a < 0x2800; ++a) image[a] = 0x11;
  for (std::size_t a = 0x2800; a < 0x2C00; ++a) image[a] = 0x99;
  for (std::size_t a = 0x2C00; a < 0x3000; ++a) image[a] = 0x22;
  for (std::size_t a = 0x3000; a < 0x3C00; ++a) image[a] = 0x99;
  for (std::size_t a = 0x3C00; a < 0x4000; ++a) image[a] = 0x33;
  Host host;
  ASSERT_EQ(host.Load(FileType::ace, Encode(image)), Status::ok);
  const Bytes& ram = host.machine->GetRAM();
  ASSERT_EQ(ram.size(), 3072u);
  EXPECT_EQ(ram, [] {
    Bytes r(1024, 0x11);
    r.insert(r.end(), 1024, 0x22);
    r.insert(r.end(), 1024, 0x33);
    return r;
  }());
  EXPECT_EQ(host.machine->GetZ80().PC, 0x5678);
  EXPECT_EQ(host.machine->GetZ80().InterruptMode, 1);
}

TEST(ACE, EveryPrefixOfASmallFileIsSafe) {
  Bytes image = Image(0x4000, 0x4000);
  for (std::size_t a = 0x2400; a < 0x4000; a += 97) image[a] = 0xED;
  for (std::size_t a = 0x3C00; a < 0x3C40; ++a) image[a] = static_cast<uint8_t>(a * 7);
  const Bytes file = Encode(image);
  Host host;
  for (std::size_t n = 0; n <= file.size(); ++n) {
    const Status s = host.Load(FileType::ace, Bytes(file.begin(), file.begin() + n));
    if (n < 128) {
      ASSERT_EQ(s, Status::bad_size) << n;
    } else {
      ASSERT_TRUE(s == Status::ok || s == Status::malformed) << n;
    }
  }
}

TEST(ACE, RoundTrips) {
  std::mt19937 rng(2026);
  struct Case {
    const char* name;
    uint32_t ramSize;
    int fill;  // 0 random, 1 lone 0xED bytes between others, 2 all 0xED
  };
  for (const Case& c : {Case{"3K", 3072, 0}, Case{"19K", 19456, 0}, Case{"51K", 52224, 0},
                        Case{"51K lone ED", 52224, 1}, Case{"51K all ED", 52224, 2},
                        Case{"3K lone ED", 3072, 1}}) {
    SCOPED_TRACE(c.name);
    Host host;
    ASSERT_NE(host.InstantiateMachine(Model::ace), nullptr);
    Machine& m = *host.machine;
    m.SetRAMSize(c.ramSize);
    Bytes& ram = m.GetRAM();
    ASSERT_EQ(ram.size(), c.ramSize);
    for (std::size_t k = 0; k < ram.size(); ++k) {
      ram[k] = c.fill == 0   ? static_cast<uint8_t>(rng() % 4 == 0 ? 0xED : rng())
               : c.fill == 1 ? static_cast<uint8_t>(k % 2 == 0 ? 0xED : 0x20 + k % 3)
                             : 0xED;
    }
    RandomRegisters(m.GetZ80(), rng);
    Status status = Status::unexpected;
    const Bytes file = host.Save(FileType::ace, &status);
    ASSERT_EQ(status, Status::ok);
    ASSERT_GE(file.size(), 2u);
    EXPECT_EQ(file[file.size() - 2], 0xED);
    EXPECT_EQ(file.back(), 0x00);
    // RAMTOP: the address after the last RAM byte, 0 for the 51 K.
    Bytes image;
    ace::Decompress(file.data(), file.size(), image, [](int32_t, const std::string&) {});
    ASSERT_EQ(image.size(), c.ramSize + 0x3400u);
    EXPECT_EQ(ace::ReadImageWord(image, 0x2080), static_cast<uint16_t>(c.ramSize + 0x3400));
    if (c.fill == 1) {
      EXPECT_GT(file.size(), image.size() - 0x2000 + 2);
    }

    Host other;
    host.log.Clear();
    ASSERT_EQ(other.Load(FileType::ace, file, "t.ace"), Status::ok);
    ASSERT_NE(other.machine, nullptr);
    EXPECT_EQ(other.machine->GetModel(), static_cast<int32_t>(Model::ace));
    EXPECT_EQ(other.machine->GetRAM(), ram);
    ExpectSameRegisters(other.machine->GetZ80(), m.GetZ80());
  }
}

TEST(ACE, WriterRefusesOtherMachines) {
  Host host;
  Status status = Status::ok;
  EXPECT_TRUE(host.Save(FileType::ace, &status).empty());
  EXPECT_EQ(status, Status::cancelled);
  ASSERT_NE(host.InstantiateMachine(Model::spectrum_48k), nullptr);
  EXPECT_TRUE(host.Save(FileType::ace, &status).empty());
  EXPECT_EQ(status, Status::cancelled);
}

}  // namespace

namespace {

// Mutated files through the decoders alone: the image stays within the
// address space and never shrinks below 0x2000.
TEST(ACE, MutatedFilesDecodeWithinBounds) {
  std::mt19937 rng(64);
  Bytes seed = Image(0x4000, 0x4000);
  for (std::size_t a = 0x2400; a < 0x4000; a += 37) seed[a] = 0xED;
  seed = Encode(seed);
  for (int round = 0; round < 3000; ++round) {
    Bytes file = seed;
    const int edits = 1 + static_cast<int>(rng() % 8);
    for (int e = 0; e < edits; ++e) {
      const std::size_t at = rng() % file.size();
      switch (rng() % 4) {
        case 0: file[at] = static_cast<uint8_t>(rng()); break;
        case 1: file[at] = 0xED; break;
        case 2: file.resize(at + 1); break;
        default: file.insert(file.begin() + static_cast<std::ptrdiff_t>(at), {0xED, 0xFF, 0x01}); break;
      }
    }
    Bytes image;
    ace::Decompress(file.data(), file.size(), image, [](int32_t, const std::string&) {});
    ASSERT_GE(image.size(), 0x2000u);
    ASSERT_LE(image.size(), 0x10000u);
  }
}

}  // namespace
