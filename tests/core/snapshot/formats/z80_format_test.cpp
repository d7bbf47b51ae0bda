// The .z80 run-length code, the hardware and page tables and the T-state
// fields, without a machine.

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "core/snapshot/formats/z80_format.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Encode reports failure by returning 0, so an empty result here means the encoder gave up (or the
// input was empty). Callers that need a real encoding have to check the size themselves.
Bytes EncodePage(const Bytes& page) {
  Bytes scratch(z80format::kEncodeScratchSize);
  const std::size_t n = z80format::Encode(page.data(), page.size(), scratch.data(), scratch.size());
  scratch.resize(n);
  return scratch;
}

// One call of Decode. The output and the consumed count are given for the failing case too: a run
// that doesn't fit is neither written nor counted, so {2, ED ED 04 01} into four bytes leaves one
// byte produced and one consumed.
struct DecodeCase {
  const char* name;
  Bytes source;
  std::size_t destinationLength;
  Status status;
  Bytes output;  // the bytes produced
  std::size_t consumed;
};

TEST(Z80Format, DecodeCases) {
  const DecodeCase cases[] = {
      {"plain bytes", {1, 2, 3}, 8, Status::ok, {1, 2, 3}, 3},
      {"one run", {0xED, 0xED, 3, 7}, 8, Status::ok, {7, 7, 7}, 4},
      {"zero-length run consumes four bytes", {0xED, 0xED, 0, 9, 5}, 8, Status::ok, {5}, 5},
      {"ED ED with one byte left is plain", {1, 0xED, 0xED, 4}, 8, Status::ok, {1, 0xED, 0xED, 4}, 4},
      {"lone ED then plain", {0xED, 0, 0xED}, 8, Status::ok, {0xED, 0, 0xED}, 3},
      {"stops when the destination is full", {1, 2, 3, 4}, 2, Status::ok, {1, 2}, 2},
      {"run exactly filling the destination", {0xED, 0xED, 4, 1, 9}, 4, Status::ok, {1, 1, 1, 1}, 4},
      {"run past the destination", {2, 0xED, 0xED, 4, 1}, 4, Status::malformed, {2}, 1},
      {"empty source", {}, 4, Status::ok, {}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // 0xAA appears in none of the expected outputs, so a byte that Decode counts but never writes
    // shows up in the comparison.
    Bytes out(c.destinationLength, 0xAA);
    // No case expects 99, so both counts must be written by Decode on every path, the empty source
    // and the malformed run included.
    std::size_t consumed = 99, produced = 99;
    EXPECT_EQ(z80format::Decode(c.source.data(), c.source.size(), out.data(), out.size(), consumed,
                                produced),
              c.status);
    EXPECT_EQ(consumed, c.consumed);
    // This has to stop the test on a mismatch, because the next check builds a range of `produced`
    // bytes and a larger count would run past `out`.
    ASSERT_EQ(produced, c.output.size());
    EXPECT_EQ(Bytes(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(produced)), c.output);
  }
}

// The byte after a lone ED has to stay plain. Were all six zeros made a run, ED ED ED 06 00 would
// decode as 0x06 repeated 237 times, followed by a plain zero. Hence ED 00 and then a run of five.
// A pair of EDs is coded as a run although it is short, because left plain it would itself read as
// the start of one.
TEST(Z80Format, EncodeShortSequences) {
  struct Case {
    const char* name;
    Bytes input;
    Bytes encoded;
  } cases[] = {
      {"lone ED then six zeros", {0xED, 0, 0, 0, 0, 0, 0}, {0xED, 0, 0xED, 0xED, 5, 0}},
      {"two EDs", {0xED, 0xED}, {0xED, 0xED, 2, 0xED}},
      {"runs of two to four stay plain", {1, 1, 2, 2, 2, 3, 3, 3, 3}, {1, 1, 2, 2, 2, 3, 3, 3, 3}},
      {"run of five", {4, 4, 4, 4, 4}, {0xED, 0xED, 5, 4}},
      {"last byte never starts a run", {7, 7, 7, 7, 7, 0xED}, {0xED, 0xED, 5, 7, 0xED}},
      {"page ending in a lone ED", {1, 0xED}, {1, 0xED}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(EncodePage(c.input), c.encoded);
  }
}

TEST(Z80Format, EncodeWholePages) {
  for (uint8_t fill : {uint8_t{0}, uint8_t{0xED}, uint8_t{0x55}}) {
    SCOPED_TRACE(int{fill});
    const Bytes encoded = EncodePage(Bytes(z80format::kPageSize, fill));
    ASSERT_EQ(encoded.size(), 260u);  // 64 runs of 255 and one of 64
    for (std::size_t i = 0; i < 64; ++i) {
      EXPECT_EQ(Bytes(encoded.begin() + static_cast<std::ptrdiff_t>(i * 4),
                      encoded.begin() + static_cast<std::ptrdiff_t>(i * 4 + 4)),
                (Bytes{0xED, 0xED, 0xFF, fill}));
    }
    // The 64 full runs cover 64 * 255 = 16320 bytes, which leaves 64, or 0x40, for the last one.
    EXPECT_EQ(Bytes(encoded.end() - 4, encoded.end()), (Bytes{0xED, 0xED, 0x40, fill}));
  }
  // ED ED x repeated expands by two thirds: the encoder gives up.
  Bytes worst(z80format::kPageSize);
  // Each group ED ED 00 needs five bytes, ED ED 02 ED 00, so the page would take about 27,300
  // bytes. Encode answers 0 instead of handing back part of a page.
  for (std::size_t i = 0; i < worst.size(); ++i) worst[i] = (i % 3 == 2) ? 0 : 0xED;
  EXPECT_EQ(EncodePage(worst).size(), 0u);
}

// Pages that stress the code: random bytes, many EDs, runs across the
// 255 limit, a lone ED at the very end.
TEST(Z80Format, EncodeDecodeRoundTrip) {
  // The fixed seed repeats the same generator sequence on each run, so a failing round number can
  // be reproduced with the same standard library. The distributions may map that sequence
  // differently in another library.
  std::mt19937 rng(1234);
  for (int round = 0; round < 60; ++round) {
    SCOPED_TRACE(round);
    Bytes page(z80format::kPageSize);
    // Kind 0 gives a single ED, 1 and 2 a single random byte, and 3 a run of up to 600 equal
    // bytes. A run longer than 510 has to be split into at least three codes.
    std::uniform_int_distribution<int> kind(0, 3), byte(0, 255), len(1, 600);
    // The loop has no step of its own: the inner loop advances i. It always makes progress because
    // n is at least 1, and it cuts a run off at the end of the page.
    for (std::size_t i = 0; i < page.size();) {
      const int k = kind(rng);
      const uint8_t value = k == 0 ? 0xED : static_cast<uint8_t>(byte(rng));
      std::size_t n = k == 3 ? static_cast<std::size_t>(len(rng)) : 1;
      for (; n > 0 && i < page.size(); --n) page[i++] = value;
    }
    // Odd rounds end in ED, whatever came before it, so the encoder meets one with no byte after
    // it.
    if (round % 2) page.back() = 0xED;
    const Bytes encoded = EncodePage(page);
    ASSERT_GT(encoded.size(), 0u);
    Bytes out(z80format::kPageSize);
    std::size_t consumed = 0, produced = 0;
    ASSERT_EQ(z80format::Decode(encoded.data(), encoded.size(), out.data(), out.size(), consumed,
                                produced),
              Status::ok);
    // Decode stops when the destination is full, so a correct page alone would not show surplus
    // encoded bytes. Equal counts prove that the encoding ends exactly where the page does.
    EXPECT_EQ(consumed, encoded.size());
    EXPECT_EQ(produced, page.size());
    EXPECT_EQ(out, page);
  }
}

// The same hardware number can mean different machines in different header versions: 3 is a 128K
// before version 3 and a 48K from it on, and 4 loses its Interface 1. The modifier then turns a
// 48K into a 16K, a 128K into a +2 and a +3 into a +2A. Number 9 is accepted only with the
// Pentagon flag, and that flag does nothing for number 10.
TEST(Z80Format, HardwareTable) {
  struct Case {
    uint8_t hardware;
    bool v3;
    bool modifier;
    bool pentagon;
    Model model;
    bool if1;
  } cases[] = {
      {0, false, false, false, Model::spectrum_48k, false},
      {0, true, true, false, Model::spectrum_16k, false},
      {1, false, false, false, Model::spectrum_48k, true},
      {1, true, true, false, Model::spectrum_16k, true},
      {3, false, false, false, Model::spectrum_128k, false},
      {3, true, false, false, Model::spectrum_48k, false},
      {4, false, false, false, Model::spectrum_128k, true},
      {4, true, false, false, Model::spectrum_128k, false},
      {4, true, true, false, Model::spectrum_plus2, false},
      {5, false, false, false, Model::none, false},
      {5, true, false, false, Model::spectrum_128k, true},
      {6, false, false, false, Model::none, false},
      {6, true, false, false, Model::spectrum_128k, false},
      {7, false, false, false, Model::spectrum_plus3, false},
      {7, true, true, false, Model::spectrum_plus2A, false},
      {8, true, false, false, Model::spectrum_plus3, false},
      {9, true, false, false, Model::none, false},
      {9, false, false, true, Model::spectrum_128k, false},
      {9, true, true, true, Model::spectrum_plus2, false},
      {12, true, false, false, Model::spectrum_plus2, false},
      {12, true, true, false, Model::spectrum_plus2, false},
      {13, false, true, false, Model::spectrum_plus2A, false},
      {2, false, false, false, Model::none, false},
      {10, true, false, true, Model::none, false},
      {11, true, false, false, Model::none, false},
      {14, true, true, false, Model::none, false},
      {255, false, false, false, Model::none, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "hardware " << int{c.hardware} << " v3 " << c.v3
                                      << " modifier " << c.modifier);
    // The outputs start out wrong: if1 as the opposite of what is expected, and substituted as
    // true. DecideModel therefore has to write if1 in every case and clear substituted wherever no
    // substitution took place, even when it returns Model::none.
    bool if1 = !c.if1, substituted = true;
    EXPECT_EQ(z80format::DecideModel(c.hardware, c.v3, c.modifier, c.pentagon, if1, substituted),
              c.model);
    EXPECT_EQ(if1, c.if1);
    EXPECT_EQ(substituted, c.hardware == 9 && c.pentagon);
  }
}

TEST(Z80Format, PageTable) {
  // The counter is an int because a uint8_t would wrap from 255 to 0 and never end the loop.
  for (int page = 0; page < 256; ++page) {
    SCOPED_TRACE(page);
    const auto p = static_cast<uint8_t>(page);
    // On the small machines the three RAM pages are not in numeric order: 8, 4 and 5 are banks 0,
    // 1 and 2. 255 stands for "no bank". The 16K gets the same answers as the 48K, pages 4 and 5
    // included.
    const uint8_t small = page == 8 ? 0 : page == 4 ? 1 : page == 5 ? 2 : 255;
    EXPECT_EQ(z80format::NativeBank(Model::spectrum_48k, p), small);
    EXPECT_EQ(z80format::NativeBank(Model::spectrum_16k, p), small);
    // Here the bank is the page number less 3, so pages 3 to 10 give banks 0 to 7. Page 11 is left
    // out explicitly, or it would come out as bank 8. Higher numbers are still just reduced by 3,
    // so page 255 gives 252, not the "no bank" value.
    const uint8_t big = (page < 3 || page == 11) ? 255 : static_cast<uint8_t>(page - 3);
    EXPECT_EQ(z80format::NativeBank(Model::spectrum_128k, p), big);
    EXPECT_EQ(z80format::NativeBank(Model::spectrum_plus3, p), big);
    EXPECT_EQ(z80format::NativeBank(Model::zx81, p), 255);
  }
}

TEST(Z80Format, TStateFields) {
  // Both frame lengths divide by four without a remainder, giving quarters of 17472 and 17727
  // T-states, so the four quarters cover the whole frame.
  for (uint32_t frame : {69888u, 70908u}) {
    const uint32_t q = frame / 4;
    // The values sit on either side of the quarter boundaries, where the low counter jumps from 0
    // back to q - 1 and the high one changes.
    for (uint32_t t : {0u, 1u, q - 1, q, q + 1, 2 * q, 3 * q - 1, 3 * q, frame - 1}) {
      SCOPED_TRACE(::testing::Message() << frame << " " << t);
      uint16_t low = 0;
      uint8_t high = 0;
      // For t = 17572 in a frame of 69888, t is 100 into the second quarter, so low is 17472 - 1 -
      // 100 = 17371 and high is 0.
      z80format::EncodeTStates(t, frame, low, high);
      EXPECT_LE(high, 3);
      EXPECT_LT(low, q);
      EXPECT_EQ(z80format::DecodeTStates(low, high, frame), t);
    }
    // The low counter runs down from q - 1 to 0 in each quarter; the high
    // one is 3 from the interrupt to the end of the first quarter.
    const struct {
      uint16_t low;
      uint8_t high;
      uint32_t t;
    } fields[] = {
        {static_cast<uint16_t>(q - 1), 3, 0},
        {0, 3, q - 1},
        {static_cast<uint16_t>(q - 1), 0, q},
        {static_cast<uint16_t>(q - 101), 0, q + 100},
        {0, 2, frame - 1},
        {100, 7, q - 101},  // only the high counter's two low bits count
        // A low counter beyond its quarter, below the frame's start: 0.
        {static_cast<uint16_t>(q), 3, 0},
        {0xFFFF, 0, 0},
    };
    for (const auto& f : fields) {
      SCOPED_TRACE(::testing::Message() << frame << " low " << f.low << " high " << int{f.high});
      EXPECT_EQ(z80format::DecodeTStates(f.low, f.high, frame), f.t);
    }
  }
  // Nonsense fields never leave the frame.
  EXPECT_LT(z80format::DecodeTStates(0xFFFF, 0xFF, 69888), 69888u);
}

}  // namespace

namespace {

// A walk over a block list, with what the sink received and what was said.
struct Walk {
  Status status = Status::unexpected;
  // Offset at which the list ended: the first byte of the zero length word, or of the leftover
  // bytes too few for a block header. It is not moved past them.
  std::size_t end = 0;
  std::vector<std::pair<uint8_t, Bytes>> pages;
  std::vector<std::string> lines;  // severity digit, 'L' when listed, text
};

// Collects everything UnpackBlocks reports through its callbacks. The page callback always answers
// ok, so a failed status comes from the walk itself and not from the receiver.
Walk RunWalk(const Bytes& file, std::size_t first, Model model, bool verbose = true) {
  Walk w;
  w.status = z80format::UnpackBlocks(
      file.data(), file.size(), first, model, verbose,
      [&](int32_t severity, const std::string& text, bool listed) {
        w.lines.push_back(std::to_string(severity) + (listed ? "L " : "  ") + text);
      },
      [&](uint8_t page, const uint8_t* bytes) {
        // The callback gets a bare pointer to one full page, so the length has to be supplied
        // here. The bytes are copied, and the result doesn't depend on that buffer afterwards.
        w.pages.emplace_back(page, Bytes(bytes, bytes + z80format::kPageSize));
        return Status::ok;
      },
      w.end);
  return w;
}

// The length goes in low byte first and is not checked against the data, which lets tests write
// headers that lie. A length of 0xFFFF marks a page stored as 16384 plain bytes, and 0 ends the
// list.
void AddBlock(Bytes& file, uint16_t length, uint8_t page, const Bytes& data) {
  file.push_back(static_cast<uint8_t>(length));
  file.push_back(static_cast<uint8_t>(length >> 8));
  file.push_back(page);
  file.insert(file.end(), data.begin(), data.end());
}

// The contents must be something Encode can handle: if it gave up, the length would be 0 and the
// block would read as the end of the list.
void AddEncoded(Bytes& file, uint8_t page, const Bytes& contents) {
  const Bytes encoded = EncodePage(contents);
  AddBlock(file, static_cast<uint16_t>(encoded.size()), page, encoded);
}

}  // namespace

TEST(Z80Format, BlockWalkDeliversPagesAndStopsAtZeroLength) {
  Bytes file(10, 0x77);  // stands for a header
  const Bytes stored(z80format::kPageSize, 0x12);
  Bytes pattern(z80format::kPageSize);
  // Each value fills 300 bytes, more than one run can hold, so it is coded as 255 and then 45. The
  // last value is 54, so nothing wraps.
  for (std::size_t i = 0; i < pattern.size(); ++i) pattern[i] = static_cast<uint8_t>(i / 300);
  AddBlock(file, 0xFFFF, 8, stored);
  AddEncoded(file, 4, pattern);
  const std::size_t marker = file.size();
  AddBlock(file, 0, 5, {});
  file.insert(file.end(), {1, 2, 3, 4});  // left to the caller (SLT levels)

  const Walk w = RunWalk(file, 10, Model::spectrum_48k);
  ASSERT_EQ(w.status, Status::ok);
  EXPECT_EQ(w.end, marker);
  ASSERT_EQ(w.pages.size(), 2u);
  EXPECT_EQ(w.pages[0].first, 8);
  EXPECT_EQ(w.pages[0].second, stored);
  EXPECT_EQ(w.pages[1].first, 4);
  EXPECT_EQ(w.pages[1].second, pattern);
  ASSERT_EQ(w.lines.size(), 2u);
  EXPECT_EQ(w.lines[0], "0L Copying Z80 Bank #8 (native bank #0), 16384 bytes");
  // rfind with position 0 is a test for a prefix, which leaves the compressed length itself open.
  EXPECT_EQ(w.lines[1].rfind("0L Unpacking Z80 Bank #4 (native bank #1), compressed length ", 0), 0u);

  // Without the verbose level there are no per-block lines.
  EXPECT_TRUE(RunWalk(file, 10, Model::spectrum_48k, false).lines.empty());
  // Fewer than three bytes after the last block end the walk too.
  Bytes tail(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(marker));
  tail.push_back(0);
  const Walk t = RunWalk(tail, 10, Model::spectrum_48k);
  EXPECT_EQ(t.status, Status::ok);
  EXPECT_EQ(t.end, marker);
}

// A page that ends in a lone ED, followed by a block whose length word starts
// with ED: decoding past the block's own end would take ED ED 01 05 for a run.
TEST(Z80Format, BlockDecodesWithinItsOwnLength) {
  Bytes first(z80format::kPageSize, 0);
  // The zeros take 65 runs and the ED stays plain, so this block's data ends in ED. The next
  // block's length 0x01ED is written as ED 01, followed by its page number 04. Read on across the
  // boundary, ED ED 01 04 would be a run of one 04.
  first.back() = 0xED;
  Bytes second(z80format::kPageSize, 0x05);
  Bytes file;
  AddEncoded(file, 8, first);
  Bytes encodedSecond = EncodePage(second);
  encodedSecond.resize(0x01ED, 0);  // trailing bytes the decoder never needs
  AddBlock(file, 0x01ED, 4, encodedSecond);
  AddBlock(file, 0, 0, {});

  const Walk w = RunWalk(file, 0, Model::spectrum_48k);
  ASSERT_EQ(w.status, Status::ok);
  ASSERT_EQ(w.pages.size(), 2u);
  EXPECT_EQ(w.pages[0].second, first);
  EXPECT_EQ(w.pages[1].second, second);
  EXPECT_EQ(w.end, file.size() - 3);
  // Severity 0 throughout shows that the 233 padding bytes in the second block are not reported as
  // a decompression problem.
  for (const auto& line : w.lines) EXPECT_EQ(line[0], '0') << line;
}

TEST(Z80Format, BlockWalkFailures) {
  // Two kinds of trouble are told apart. An unknown page or a length beyond the file ends the walk
  // as malformed with a severity 2 line. Data that decodes badly inside a block only earns a
  // severity 1 line, and the page is still delivered.
  struct Case {
    const char* name;
    Bytes file;
    Model model;
    Status status;
    std::string lastLine;
    // Pages handed over before the walk ended. A page that precedes a bad block has already
    // reached the callback, so a malformed status does not mean that nothing was delivered.
    std::size_t pages;
  };
  Bytes okThenBad;
  AddBlock(okThenBad, 0xFFFF, 8, Bytes(z80format::kPageSize, 1));
  AddBlock(okThenBad, 0xFFFF, 3, Bytes(z80format::kPageSize, 2));
  Bytes shortStored;
  AddBlock(shortStored, 0xFFFF, 8, Bytes(100, 1));
  Bytes lyingLength;
  AddBlock(lyingLength, 500, 5, Bytes(20, 1));
  Bytes runPastPage;  // 255 + 255 ... then a run that passes 16384
  // These runs fill 16320 bytes, 64 short of a page, so the run of 255 added next would reach
  // 16575 and can't fit.
  for (int i = 0; i < 64; ++i) runPastPage.insert(runPastPage.end(), {0xED, 0xED, 0xFF, 3});
  runPastPage.insert(runPastPage.end(), {0xED, 0xED, 0xFF, 4});
  Bytes runPastFile;
  AddBlock(runPastFile, static_cast<uint16_t>(runPastPage.size()), 5, runPastPage);
  Bytes shortBlock;
  // The block's length is honest, but its four bytes decode to just ten nines.
  AddBlock(shortBlock, 4, 5, {0xED, 0xED, 10, 9});
  const Case cases[] = {
      {"page 3 on a 48K", okThenBad, Model::spectrum_48k, Status::malformed, "2L Unsupported RAM page #3", 1},
      {"page 3 on a 128K", okThenBad, Model::spectrum_128k, Status::ok, "0L Copying Z80 Bank #3 (native bank #0), 16384 bytes", 2},
      {"stored block cut short", shortStored, Model::spectrum_48k, Status::malformed,
       "2L The block size (16384) for page 8 is greater than the remaining bytes (100)", 0},
      {"length beyond the file", lyingLength, Model::spectrum_48k, Status::malformed,
       "2L The block size (500) for page 5 is greater than the remaining bytes (20)", 0},
      {"run past the page", runPastFile, Model::spectrum_48k, Status::ok,
       "1  There was a problem decompressing the RAM for page 5", 1},
      {"block decodes short", shortBlock, Model::spectrum_48k, Status::ok,
       "1  There was a problem decompressing the RAM for page 5", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Walk w = RunWalk(c.file, 0, c.model);
    EXPECT_EQ(w.status, c.status);
    ASSERT_FALSE(w.lines.empty());
    EXPECT_EQ(w.lines.back(), c.lastLine);
    EXPECT_EQ(w.pages.size(), c.pages);
  }
  // A short block is applied with zeros where its data ran out.
  const Walk w = RunWalk(shortBlock, 0, Model::spectrum_48k);
  ASSERT_EQ(w.pages.size(), 1u);
  Bytes expected(z80format::kPageSize, 0);
  std::fill_n(expected.begin(), 10, 9);
  EXPECT_EQ(w.pages[0].second, expected);
}

// Prefixes of a block list (every one near the block boundaries, a stride
// elsewhere) walk without reading past their end.
TEST(Z80Format, BlockWalkOverPrefixes) {
  Bytes file;
  Bytes page(z80format::kPageSize);
  for (std::size_t i = 0; i < page.size(); ++i) page[i] = (i % 7 == 0) ? 0xED : static_cast<uint8_t>(i >> 9);
  AddEncoded(file, 8, page);
  AddEncoded(file, 4, Bytes(z80format::kPageSize, 0xED));
  AddBlock(file, 0, 0, {});
  // Counts back from the end: 3 bytes of end marker, 260 for a page of one repeated value, and 3
  // of block header. This is where the second block's header starts.
  const std::size_t secondBlock = file.size() - 3 - 260 - 3;
  // The last long step starts at least 300 bytes before the second header and covers 97, so every
  // length from about 200 bytes before it to the end is tried. Adding 300 to n avoids a
  // subtraction that could wrap below zero.
  for (std::size_t n = 0; n <= file.size(); n += (n < 64 || n + 300 > secondBlock) ? 1 : 97) {
    Bytes prefix(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(n));
    // Asks for no spare capacity, so that a read past the prefix also leaves the allocation, where
    // a memory checker can notice it.
    prefix.shrink_to_fit();
    const Walk w = RunWalk(prefix, 0, Model::spectrum_48k, false);
    // Either answer can be right: a cut inside a block's data is malformed, while one that leaves
    // fewer than three bytes after a block is a normal end.
    EXPECT_TRUE(w.status == Status::ok || w.status == Status::malformed) << n;
  }
}
