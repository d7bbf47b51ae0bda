// Writes the seed corpus of every fuzz driver, one folder per driver under
// the folder given: small images and texts made here, byte by byte, each
// showing a few of the structures its reader knows, so that the fuzzers
// start from inputs that get past the first checks.

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include <zlib.h>

#include "core/storage/mdr_sector.h"
#include "dsk_builder.h"
#include "snapshot_fuzz.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

// Little-endian byte builder.
struct Builder {
  Bytes b;
  // Keeps the low eight bits and returns the builder, so that fields chain in file order; the
  // wider writers all end up here.
  Builder& u8(unsigned v) {
    b.push_back(static_cast<uint8_t>(v));
    return *this;
  }
  // The low byte goes first: 0x1234 is stored as 34 12. Bits above the sixteenth are dropped.
  Builder& u16(unsigned v) { return u8(v & 0xFF).u8((v >> 8) & 0xFF); }
  Builder& u24(uint32_t v) { return u16(v & 0xFFFF).u8((v >> 16) & 0xFF); }
  Builder& u32(uint32_t v) { return u16(v & 0xFFFF).u16(v >> 16); }
  // Writes the characters alone, with no length and no closing zero; a format that needs either
  // has it written by the caller.
  Builder& str(const std::string& s) {
    b.insert(b.end(), s.begin(), s.end());
    return *this;
  }
  Builder& raw(const Bytes& bytes) {
    b.insert(b.end(), bytes.begin(), bytes.end());
    return *this;
  }
};

// A zlib stream, even where it is longer than the bytes it holds.
Bytes Deflate(const Bytes& plain) {
  uLongf length = compressBound(static_cast<uLong>(plain.size()));
  Bytes out(length);
  // The length goes in as the room available and comes back as the bytes used, hence the resize
  // below. A failure gives an empty result.
  if (compress2(out.data(), &length, plain.data(), static_cast<uLong>(plain.size()), 9) != Z_OK) return {};
  out.resize(length);
  return out;
}

Bytes Text(const std::string& s) { return Bytes(s.begin(), s.end()); }

// A Spectrum tape block: flag, bytes, XOR checksum.
Bytes TapeBlock(uint8_t flag, const Bytes& body) {
  Bytes b{flag};
  b.insert(b.end(), body.begin(), body.end());
  // The sum takes in the flag as well as the body, so a whole block XORs to 0. With flag 0xFF and
  // no body the block is FF FF.
  uint8_t sum = 0;
  for (uint8_t v : b) sum ^= v;
  b.push_back(sum);
  return b;
}

// A 17-byte header: type, ten-character name, length and two parameters.
Bytes Header(uint8_t type, const std::string& name, uint16_t length, uint16_t p1, uint16_t p2) {
  Builder h;
  h.u8(type);
  // A longer name is cut and a shorter one filled with spaces, which keeps the header at 1 + 10 +
  // 2 + 2 + 2 = 17 bytes whatever the name.
  for (std::size_t k = 0; k < 10; ++k) h.u8(k < name.size() ? static_cast<uint8_t>(name[k]) : ' ');
  h.u16(length).u16(p1).u16(p2);
  return h.b;
}

// 10 PRINT "HI": line number (big-endian), length, tokens, ENTER.
Bytes BasicProgram() {
  const Bytes line{0xF5, '"', 'H', 'I', '"', 0x0D};
  Builder p;
  // The line number is written as two single bytes because u16 would put its low byte first; the
  // length after it is little-endian and counts the ENTER, here 6. The program comes to 10 bytes.
  p.u8(0).u8(10).u16(static_cast<unsigned>(line.size())).raw(line);
  return p.b;
}

// Blocks as a .tap file holds them: a length before each.
Bytes Tap(const std::vector<Bytes>& blocks) {
  Builder t;
  for (const Bytes& block : blocks) t.u16(static_cast<unsigned>(block.size())).raw(block);
  return t.b;
}

std::vector<std::pair<std::string, Bytes>> TapSeeds() {
  const Bytes program = BasicProgram();
  // ld a,2; call 1601h; ret.
  const Bytes code{0x3E, 0x02, 0xCD, 0x01, 0x16, 0xC9};
  const auto size = [](const Bytes& b) { return static_cast<uint16_t>(b.size()); };
  // code.tap ends with two edge cases: a block of only flag and checksum, and one of length 0, of
  // which the file holds just the two length bytes.
  return {
      {"program.tap", Tap({TapeBlock(0, Header(0, "seed", size(program), 10, size(program))),
                           TapeBlock(0xFF, program)})},
      {"code.tap", Tap({TapeBlock(0, Header(3, "code", size(code), 0x8000, 0x8000)), TapeBlock(0xFF, code),
                        TapeBlock(0xFF, {}), {}})},
      {"arrays.tap", Tap({TapeBlock(0, Header(1, "nums", 6, 0x8100, 0)), TapeBlock(0xFF, {1, 2, 0, 0, 0, 0}),
                          TapeBlock(0, Header(2, "text", 4, 0xC200, 0)), TapeBlock(0xFF, {1, 1, 0, 'A'})})},
  };
}

Builder Tzx() {
  Builder t;
  t.str("ZXTape!").u8(0x1A).u8(1).u8(20);
  return t;
}

std::vector<std::pair<std::string, Bytes>> TzxSeeds() {
  const Bytes program = BasicProgram();
  const Bytes header = TapeBlock(0, Header(0, "seed", static_cast<uint16_t>(program.size()), 10, 0));
  const Bytes data = TapeBlock(0xFF, program);
  Builder standard = Tzx();
  // After the id come the pause in milliseconds and the block's length, flag and checksum
  // included: 17 + 2 = 19 for the header, 10 + 2 = 12 for the program below.
  standard.u8(0x10).u16(1000).u16(static_cast<unsigned>(header.size())).raw(header);
  standard.u8(0x10).u16(0).u16(static_cast<unsigned>(data.size())).raw(data);

  // The pulse and data kinds.
  Builder signals = Tzx();
  // A turbo block spells out its own timings: pilot, two syncs, zero bit, one bit, pilot pulse
  // count, bits used in the last byte, pause, then a 24-bit length.
  signals.u8(0x11).u16(2168).u16(667).u16(735).u16(855).u16(1710).u16(3223).u8(8).u16(100).u24(3)
      .u8(0xFF).u8(0xA5).u8(0x5A);
  signals.u8(0x12).u16(2168).u16(40);
  signals.u8(0x13).u8(3).u16(667).u16(735).u16(1000);
  // Only 6 bits of the last byte count, so the two bytes play 14 bits; the direct recording below
  // uses 4 bits of its third byte, 20 samples in all.
  signals.u8(0x14).u16(855).u16(1710).u8(6).u16(50).u24(2).u8(0xC3).u8(0x3C);
  signals.u8(0x15).u16(79).u16(20).u8(4).u24(3).u8(0xF0).u8(0x0F).u8(0xAA);
  const Bytes samples = Deflate(Bytes(48, 7));
  // The block length counts what follows it: 2 for the pause, 3 for the rate, 1 for the
  // compression and 4 for the pulse count make the 10, then the deflated samples. The 48 bytes
  // deflated above are one pulse each, which is the count stored.
  signals.u8(0x18).u32(static_cast<uint32_t>(10 + samples.size())).u16(10).u24(44100).u8(2).u32(48)
      .raw(samples);
  // Generalized data: one pilot symbol repeated, two data symbols, one byte.
  Builder gen;
  // Built apart because the block's length stands before its body. The fields are the pause, then
  // for the pilot and for the data the symbol total, the most pulses in a symbol and the alphabet
  // size.
  gen.u16(0).u32(1).u8(2).u8(1).u32(8).u8(2).u8(2);
  gen.u8(0).u16(2168).u16(2168);  // the pilot symbol
  gen.u8(0).u16(100);              // played 100 times
  gen.u8(0).u16(855).u16(855).u8(0).u16(1710).u16(1710);
  // With two data symbols one bit picks a symbol, so the 8 symbols announced above take exactly
  // this byte.
  gen.u8(0xA5);
  signals.u8(0x19).u32(static_cast<uint32_t>(gen.b.size())).raw(gen.b);

  // The control and information kinds.
  Builder control = Tzx();
  control.u8(0x20).u16(100);
  control.u8(0x21).u8(5).str("group").u8(0x22);
  // The loop start and its count of 2 need the loop end (0x25) after the tone; the tone is the
  // body that is repeated.
  control.u8(0x24).u16(2).u8(0x12).u16(1000).u16(4).u8(0x25);
  control.u8(0x23).u16(1).u8(0x2A).u32(0).u8(0x2B).u32(1).u8(1);
  // The length 8 covers the count (1), the offset (2), the text length (1) and "next" (4). It must
  // change with the text.
  control.u8(0x28).u16(8).u8(1).u16(1).u8(4).str("next");
  control.u8(0x26).u16(1).u16(1).u8(0x27);
  control.u8(0x30).u8(4).str("text");
  control.u8(0x31).u8(2).u8(4).str("note");
  // Two entries of id, length and text: 1 + (2 + 2) + (2 + 1) = 8 bytes, the length given first.
  control.u8(0x32).u16(8).u8(2).u8(0).u8(2).str("Ti").u8(1).u8(1).str("X");
  control.u8(0x33).u8(1).u8(0).u8(1).u8(0);
  control.u8(0x35).str("CUSTOM INFO     ").u32(2).u8('h').u8('i');
  // A glue block is a second file header inside the tape: its id 0x5A is the letter Z of
  // "ZXTape!", so the rest of the signature follows. The tone after it gives the reader something
  // to find beyond the join.
  control.u8(0x5A).str("XTape!").u8(0x1A).u8(1).u8(20);
  control.u8(0x12).u16(600).u16(2);
  return {{"standard.tzx", standard.b}, {"signals.tzx", signals.b}, {"control.tzx", control.b}};
}

std::vector<std::pair<std::string, Bytes>> PzxSeeds() {
  // A PZX block is a four-letter tag, a 32-bit body length and the body. Taking the body whole
  // keeps the length right when a seed is changed.
  const auto block = [](Builder& b, const char* tag, const Bytes& body) {
    b.str(tag).u32(static_cast<uint32_t>(body.size())).raw(body);
  };
  Builder pzx;
  // Version 1.0, then strings each closed by a zero: the title, followed by a pair of field name
  // and value.
  block(pzx, "PZXT", {1, 0, 'S', 'e', 'e', 'd', 0, 'A', 'u', 't', 'h', 'o', 'r', 0, 'm', 'e', 0});
  // A word above 0x8000 is a repeat count, so the first two mean 20 pulses of 2168. After the
  // count 3, the duration itself has its top bit set and takes a second word: (1 << 16) + 1000 =
  // 66536 T-states, three times.
  block(pzx, "PULS", Builder().u16(0x8000 + 20).u16(2168).u16(667).u16(735).u16(0x8003).u16(0x8001).u16(1000).b);
  // Bit 31 is the starting level and the rest the number of bits, 24 for the three bytes at the
  // end. Then come the tail pulse, the pulses per zero and one bit, and their lengths.
  block(pzx, "DATA", Builder().u32(0x80000000u | 24).u16(945).u8(2).u8(2).u16(855).u16(855).u16(1710).u16(1710)
                         .u8(0xFF).u8(0x5A).u8(0xF0).b);
  block(pzx, "PAUS", Builder().u32(0x80000000u | 3500).b);
  block(pzx, "BRWS", Text("index"));
  block(pzx, "STOP", {1, 0});
  block(pzx, "PAUS", Builder().u32(7000).b);
  return {{"all-kinds.pzx", pzx.b}};
}

std::vector<std::pair<std::string, Bytes>> CswSeeds() {
  Builder v1;
  v1.str("Compressed Square Wave").u8(0x1A).u8(1).u8(1).u16(44100).u8(1).u8(0).u8(0).u8(0).u8(0);
  // A zero byte says that a 32-bit length follows, so these are the pulses 5, 9, 300, 7, 9 and 2.
  v1.u8(5).u8(9).u8(0).u32(300).u8(7).u8(9).u8(2);
  // Version 2: run-length coded, then the same pulses deflated (Z-RLE).
  const Bytes pulses{3, 4, 5, 0, 0x10, 0x27, 0, 0, 6, 6, 6};
  Builder v2;
  // The header's pulse count must agree with the bytes: 3, 4, 5, then a zero and 0x2710 = 10000,
  // then 6, 6, 6 make 7 pulses, not 11.
  v2.str("Compressed Square Wave").u8(0x1A).u8(2).u8(0).u32(22050).u32(7).u8(1).u8(1).u8(0);
  v2.str("seed-maker      ").raw(pulses);
  Builder v2z;
  // The last byte here announces two extension bytes, the "hi" after the 16-character maker's
  // name, which a reader has to skip to reach the stream.
  v2z.str("Compressed Square Wave").u8(0x1A).u8(2).u8(0).u32(44100).u32(7).u8(2).u8(0).u8(2);
  v2z.str("seed-maker      ").u8('h').u8('i').raw(Deflate(pulses));
  return {{"v1.csw", v1.b}, {"v2.csw", v2.b}, {"v2-zrle.csw", v2z.b}};
}

Bytes Wav(unsigned channels, unsigned bits, unsigned rate, const Bytes& samples, const Bytes& info = {}) {
  Builder w;
  // The size is a placeholder until the whole file is built. Chunks get no pad byte, so samples
  // and info need even lengths, as those passed below have.
  w.str("RIFF").u32(0).str("WAVE");
  if (!info.empty()) w.str("LIST").u32(static_cast<uint32_t>(info.size())).raw(info);
  const unsigned align = channels * bits / 8;
  w.str("fmt ").u32(16).u16(1).u16(channels).u32(rate).u32(rate * align).u16(align).u16(bits);
  w.str("data").u32(static_cast<uint32_t>(samples.size())).raw(samples);
  // The RIFF size leaves out its own eight bytes, the tag and the size field; it is patched in at
  // offsets 4 to 7, low byte first.
  const uint32_t riff = static_cast<uint32_t>(w.b.size() - 8);
  for (int k = 0; k < 4; ++k) w.b[4 + k] = static_cast<uint8_t>(riff >> (8 * k));
  return w.b;
}

std::vector<std::pair<std::string, Bytes>> WavSeeds() {
  // A square wave of a few cycles of each length, 8-bit mono.
  Bytes mono;
  for (int cycle = 0; cycle < 12; ++cycle) {
    // Half-waves of 2, 3, 4 and 5 samples in turn, repeated three times: 84 samples in all.
    const int half = 2 + cycle % 4;
    mono.insert(mono.end(), half, 0xE0);
    mono.insert(mono.end(), half, 0x20);
  }
  Bytes stereo;
  for (int k = 0; k < 32; ++k) {
    // The level changes every third sample. Made unsigned, -20000 keeps its two's complement bits,
    // so the low 16 are 0xB1E0, stored as E0 B1.
    const unsigned v = static_cast<unsigned>((k / 3) % 2 ? 20000 : -20000);
    for (int c = 0; c < 2; ++c) {
      stereo.push_back(static_cast<uint8_t>(v));
      stereo.push_back(static_cast<uint8_t>(v >> 8));
    }
  }
  Builder info;
  info.str("INFO").str("ISFT").u32(4).str("seed").str("ICMT").u32(2).str("hi");
  return {{"mono8.wav", Wav(1, 8, 22050, mono)}, {"stereo16.wav", Wav(2, 16, 44100, stereo, info.b)}};
}

// ZX81 system variables from VERSN (0x4009), the display file and a line.
Bytes Zx81Image() {
  Builder p;
  // The addresses depend on each other: the display file takes 25 bytes, so VARS is 0x4096 and
  // E_LINE 0x4097. The finished image is 0x4097 - 0x4009 = 142 bytes long, ending where E_LINE
  // says.
  const uint16_t dfile = 0x407D, vars = dfile + 25, eline = vars + 1;
  p.u8(0).u16(2).u16(dfile).u16(dfile + 1).u16(vars).u16(0).u16(eline).u16(eline + 2).u16(eline + 2)
      .u16(eline + 2).u16(0);
  while (p.b.size() < dfile - 0x4009) p.u8(0);
  p.u8(0x76);
  // With the one before, 25 newlines: a collapsed display of 24 empty rows. Another count would
  // put the end marker off the address in VARS.
  for (int k = 0; k < 24; ++k) p.u8(0x76);
  p.u8(0x80);  // the end of the variables
  return p.b;
}

std::vector<std::pair<std::string, Bytes>> P81Seeds() {
  Builder named;
  // The name is in ZX81 character codes, not ASCII, and bit 7 on its last letter marks where it
  // ends and the image begins.
  named.u8(0x38).u8(0x2A).u8(0x2A).u8(0x29 | 0x80).raw(Zx81Image());  // "SEED"
  return {{"seed.p81", named.b}};
}

std::vector<std::pair<std::string, Bytes>> OSeeds() {
  // ZX80 system variables from 0x4000, E_LINE at offset 10, a short program.
  Builder o;
  o.u8(0).u8(0).u16(0).u16(0).u16(0x4028).u16(0x4029).u16(0x402E).u16(0x4030).u16(0x4030);
  while (o.b.size() < 0x28) o.u8(0);
  // These six bytes follow 0x28 bytes of system variables, so the file is 0x2E long, in step with
  // the E_LINE of 0x402E above.
  o.u8(0x80).u8(0).u8(10).u8(0xF5).u8(0x76).u8(0x80);
  return {{"seed.o", o.b}};
}

std::vector<std::pair<std::string, Bytes>> DskSeeds() {
  using namespace dsktest;
  TrackSpec t0 = PlainTrack(0, 0, 3, 1);
  t0.sectors[1].data = Fill(768, 5);  // three stored copies of 256
  t0.sectors[2].data = Fill(40, 9);   // short
  TrackSpec t1 = PlainTrack(0, 1, 2, 0);
  t1.sectors[0].stored = 200;
  t1.sectors[0].data = Fill(200, 1);
  TrackSpec unformatted;
  unformatted.formatted = false;
  TrackSpec t3 = PlainTrack(1, 1, 1, 2);
  TrackSpec s0 = PlainTrack(0, 0, 2, 1);
  // Size code 0 stands for 128 << 0 = 128 bytes, so the data is brought to that length too.
  s0.sectors[1].N = 0;
  s0.sectors[1].data.resize(128);
  return {{"extended.dsk", BuildExtended(2, 2, {t0, t1, unformatted, t3})},
          {"standard.dsk", BuildStandard(2, 1, {s0, PlainTrack(1, 0, 2, 1)})}};
}

// One sector of an .mdr image holding record `record` of a file, with its
// checksums made good.
MDRSector Sector(uint8_t number, const std::string& file, uint8_t record, bool last, const Bytes& bytes) {
  MDRSector s;
  // Zeroes first, so that bytes not set below, such as the name of a sector without a file, are
  // the same on every run and the checksums with them.
  s.bytes.fill(0);
  const auto name = [&](uint32_t at, const std::string& text) {
    for (uint32_t k = 0; k < mdr::kNameBytes; ++k) s.bytes[at + k] = k < text.size() ? text[k] : ' ';
  };
  s.bytes[mdr::kHdFlag] = 1;
  s.bytes[mdr::kHdNum] = number;
  name(mdr::kHdName, "seedcart");
  // An empty file name makes a free sector with flag 0; otherwise 0x02 is added to 0x04 on a
  // file's last record.
  s.bytes[mdr::kRecFlag] = static_cast<uint8_t>(file.empty() ? 0 : (last ? 0x06 : 0x04));
  s.bytes[mdr::kRecNum] = record;
  s.bytes[mdr::kRecLen] = static_cast<uint8_t>(bytes.size());
  s.bytes[mdr::kRecLen + 1] = static_cast<uint8_t>(bytes.size() >> 8);
  if (!file.empty()) name(mdr::kRecName, file);
  // The copy does not check the length, so the caller keeps bytes within the sector's 512 data
  // bytes.
  std::copy(bytes.begin(), bytes.end(), s.bytes.begin() + mdr::kData);
  // The checksums come last, since they are worked out from the bytes stored above; a field set
  // after them would spoil them.
  s.bytes[mdr::kHdChk] = s.HeaderChecksum();
  s.bytes[mdr::kDesChk] = s.RecordHeaderChecksum();
  s.bytes[mdr::kDChk] = s.DataChecksum();
  return s;
}

std::vector<std::pair<std::string, Bytes>> MdrSeeds() {
  const Bytes program = BasicProgram();
  Builder run;  // the 9-byte file header, then the program
  run.u8(0).u16(static_cast<unsigned>(program.size())).u16(0x5CCB).u16(static_cast<unsigned>(program.size()))
      .u16(10).raw(program);
  Builder code;
  code.u8(3).u16(600).u16(0x8000).u16(0xFFFF).u16(0xFFFF);
  // The first record is filled to 512 bytes, 9 of them the file header, so it holds 503 of the 600
  // code bytes; the tail below has the other 97.
  code.raw(Bytes(512 - code.b.size(), 0xC9));
  const Bytes tail(600 - (512 - mdr::kFileHeaderBytes), 0x3E);
  // Sector numbers run downwards in the image. "data" spans two records, numbered 0 and 1, with
  // only the second marked last, and sector 1 is left free.
  std::vector<MDRSector> sectors = {Sector(4, "run", 0, true, run.b), Sector(3, "data", 0, false, code.b),
                                    Sector(2, "data", 1, true, tail), Sector(1, "", 0, false, {})};
  Bytes image;
  for (const MDRSector& s : sectors) image.insert(image.end(), s.bytes.begin(), s.bytes.end());
  Bytes protectedImage = image;
  // One byte after the sectors is the write-protect flag.
  protectedImage.push_back(1);
  return {{"cart.mdr", image}, {"protected.mdr", protectedImage}};
}

// The first byte chooses the form (see symbols_fuzz_driver.cpp).
Bytes SymbolSeed(uint8_t mode, const std::string& text) {
  Bytes b{mode};
  b.insert(b.end(), text.begin(), text.end());
  return b;
}

std::vector<std::pair<std::string, Bytes>> SymbolSeeds() {
  Bytes cached{0x10, 0x43, 0x01, 2, 0, 0, 0};
  for (const char* name : {"start", "loop"}) {
    const std::string n = name;
    // The name's length stands before its characters and a zero after them: "loop" gives 4, 0, the
    // four letters and 0.
    cached.insert(cached.end(), {0x00, 0x80, 2, 255, static_cast<uint8_t>(n.size()), 0});
    cached.insert(cached.end(), n.begin(), n.end());
    cached.push_back(0);
  }
  // The mode does not tell the layouts apart by itself: two different symbol files share mode 0
  // and two listings share mode 8. cached.bin is added as it is, with no mode byte put before it.
  return {
      {"sjasm-equ.sym", SymbolSeed(0, "start: EQU 0x00008000\nloop: equ 0x0000C010\n")},
      {"sjasm-pages.sym", SymbolSeed(1, ":8000 top\n05:0000 main\n00:1234 low\n02:0010 mid\n")},
      {"pasmo.sym", SymbolSeed(2, "1loop EQU 08000H\nab\t\tEQU 04003H\nverylongname\tEQU 0C000H\n")},
      {"tasm.sym", SymbolSeed(0, "; comment line of thirty chars\n  START           0038 \nMAIN_LOOP         12AB\n")},
      {"tasm-listing.sym", SymbolSeed(4, ";; MASK-INT ; maskable\nL0038:  PUSH AF\n;; LOST\n\nL0040:  NOP\n")},
      {"tasm.lst", SymbolSeed(8, "0001   0000             ; header\n0012   8003 3E 01             ld a,1\n"
                                 "0014   8005 C9          LOOP: ret\t; back\n")},
      {"sjasm.lst", SymbolSeed(8, "# file opened: t.asm\n1     0000              org $8000\n"
                                  "2      8000 3E 01         ld a,1\n3      8002 18 FE       > jr\t$\n"
                                  "4      8004 C9        label: ret\n")},
      {"cached.bin", cached},
  };
}

std::vector<std::pair<std::string, Bytes>> AsmSeeds() {
  // banks.asm asks for a snapshot and a tape to be saved, and edge.asm includes a file that is not
  // supplied; the assembler's driver runs read-only with an empty base folder, so these exercise
  // the requests without leaving files.
  return {
      {"program.asm", Text("\tORG 8000h\n\tMACRO addv, val\n\tadd a,val\n\tENDM\ncount\tDEFL 3\n"
                           "start:\tld a,1\n\taddv 5\n\tjp later\n\tREPT count\n.l\tdjnz .l\n\tENDR\n"
                           "\tIF count - 3\n\tdb 1\n\tELSE\n\tdb 2, 'x', \"yz\"\n\tENDIF\nx\tEQU 5\n"
                           "later:\tld hl,start+x\n\tld (ix+x),later & 255\n\tdw later, $\n\tds 4, 0AAh\n"
                           "\tEND start\n")},
      {"struct.asm", Text(" ORG 9000h\n STRUCT S\na db 1\nb dw 2\n ENDS\n STRUCT T, S\nc db 3\n ENDS\n"
                          "inst T\n ld a,T.c\n ALIGN 16\n DEFINE NAME \"hi\"\n IFDEF NAME\n db NAME\n ENDIF\n"
                          " ASSERT $ > 9000h\n DISPLAY \"at \", $\n")},
      {"banks.asm", Text(" TARGET 128k\n BANK 3\n ORG 0C000h\ncode: ld bc,7FFDh\n out (c),a\n BANK 1\n"
                         " db high code, low code\n SAVESNAP \"x.z80\"\n SAVETAP \"x.tap\"\n TAPEPROGNAME x\n"
                         " SETREGISTER PC, code\n POKTRAINER Lives\n ld a,5\n ENDPOKTRAINER\n END code\n")},
      {"edge.asm", Text("a: nop\n.loc ld a,(iy-128)\n jr .loc\n im 2\n ex af,af'\n set 7,(ix+3)\n"
                        " out (0FEh),a\n rst 38h\n sll b\n ld ixh,5\n DEFNM \"name\"\n INCHEX none.hex\n")},
  };
}

void WriteSeeds(const fs::path& root, const std::string& driver,
                const std::vector<std::pair<std::string, Bytes>>& seeds) {
  const fs::path folder = root / driver;
  // Makes the root as well when it is missing, and accepts a folder that is already there.
  fs::create_directories(folder);
  for (const auto& [name, bytes] : seeds) {
    // Binary mode keeps bytes such as 0x0A unchanged, and truncating replaces a seed of the same
    // name; other files in the folder stay.
    std::ofstream out(folder / name, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
}

std::vector<std::pair<std::string, Bytes>> SnapshotSeeds(snapfuzz::Codec codec) {
  std::vector<std::pair<std::string, Bytes>> named;
  int k = 0;
  // Numbers follow the order in which the seeds are returned, from 0 for each codec, so a seed
  // inserted in the middle renames those after it.
  for (Bytes& seed : snapfuzz::Seeds(codec))
    named.emplace_back(std::string("seed") + std::to_string(k++) + "." + snapfuzz::CodecName(codec),
                       std::move(seed));
  return named;
}

}  // namespace

int main(int argc, char** argv) {
  // Exactly one argument is accepted; otherwise nothing is written and the status is 2.
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <folder>\n", argv[0]);
    return 2;
  }
  const fs::path root = argv[1];
  WriteSeeds(root, "tape_tap", TapSeeds());
  WriteSeeds(root, "tape_tzx", TzxSeeds());
  WriteSeeds(root, "tape_pzx", PzxSeeds());
  WriteSeeds(root, "tape_csw", CswSeeds());
  WriteSeeds(root, "tape_wav", WavSeeds());
  WriteSeeds(root, "tape_p81", P81Seeds());
  WriteSeeds(root, "tape_o", OSeeds());
  WriteSeeds(root, "disk_dsk", DskSeeds());
  WriteSeeds(root, "disk_mdr", MdrSeeds());
  WriteSeeds(root, "symbols", SymbolSeeds());
  WriteSeeds(root, "asm", AsmSeeds());
  WriteSeeds(root, "snapshot_sna", SnapshotSeeds(snapfuzz::Codec::sna));
  WriteSeeds(root, "snapshot_z80", SnapshotSeeds(snapfuzz::Codec::z80));
  WriteSeeds(root, "snapshot_szx", SnapshotSeeds(snapfuzz::Codec::szx));
  return 0;
}
