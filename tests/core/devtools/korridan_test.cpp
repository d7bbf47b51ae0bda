// The Korridan disassembler: line layout, number styles, labels, headers,
// ranges, and every opcode of every prefix group against Debian's objdump
// (binutils-z80) and z80dasm, with a round trip through pasmo.

#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "core/devtools/korridan.h"
#include "test_support.h"

namespace fs = std::filesystem;

namespace {

// Exercises Korridan_Disassemble by two routes: DecodeAt decodes a single instruction from a 64K
// image and returns the text left in the context, while RunToFile disassembles a range into a file
// and splits it into lines. The first tests pin exact strings. The oracle tests take generated
// opcodes from Groups, compare the normalised text with two other disassemblers, and assemble a
// listing back into bytes. Fill zeroes the whole context, so memory, range, flags and file names
// have to be set after it.
void Fill(KorridanContext& c, const char* prefix = "$", uint8_t radix = KORRIDAN_HEX) {
  std::memset(&c, 0, sizeof c);
  c.cpuType = KORRIDAN_CPU_Z80;
  c.radix = radix;
  std::strcpy(c.commentPrefix, "; ");
  std::strcpy(c.numberPrefix, prefix);
  std::strcpy(c.dataDirective, "db");
}

// The line one instruction at `address` makes (single decode, line step
// applied), without the layout columns.
struct Decoded {
  std::string text;
  // Holds the comment prefix as well, as in "; Undocumented", and is empty for an instruction that
  // draws no remark. The oracle tests use that emptiness as a filter.
  std::string comment;
  std::string hex;
  // Bytes consumed, counting prefixes. The round trip copies this many bytes out of a slot.
  int length = 0;
};

// The range is one address and KORRIDAN_SINGLE is added to the caller's flags, so a single decode
// happens however long the instruction is. The context borrows the vector's data for the length of
// the call. Callers pass a full 64K, which keeps a read at any 16-bit address inside the vector. A
// failed result is reported but the fields are still returned, so the comparisons that follow show
// what was decoded.
Decoded DecodeAt(const std::vector<uint8_t>& memory, uint16_t address, uint32_t flags = 0,
                 const char* prefix = "$", uint8_t radix = KORRIDAN_HEX) {
  KorridanContext c;
  Fill(c, prefix, radix);
  c.memory = memory.data();
  c.start = c.end = address;
  c.flags = KORRIDAN_SINGLE | flags;
  EXPECT_EQ(Korridan_Disassemble(&c), KORRIDAN_OK);
  return {c.instructionText, c.commentText, c.hexText, c.bytesRead};
}

// Places the bytes in 64K of zeros, which decode as nop. Addresses wrap: three bytes placed at
// 0xFFFE would land at 0xFFFE, 0xFFFF and 0x0000.
std::vector<uint8_t> Image(uint16_t at, const std::vector<uint8_t>& bytes) {
  std::vector<uint8_t> memory(65536, 0);
  for (std::size_t i = 0; i < bytes.size(); ++i) memory[(at + i) & 0xFFFF] = bytes[i];
  return memory;
}

// The lines of a whole run written to a file (CR LF checked and removed).
std::vector<std::string> RunToFile(KorridanContext& c, const fs::path& file, int* result = nullptr) {
  std::snprintf(c.outputFileName, sizeof c.outputFileName, "%s", file.c_str());
  // This name is just for show in the header and the reference file; the bytes come from the
  // context's memory or its callback.
  std::snprintf(c.sourceFileName, sizeof c.sourceFileName, "%s", ":memory:");
  const int rc = Korridan_Disassemble(&c);
  if (result) *result = rc;
  const auto bytes = velvtest::ReadFileBytes(file);
  std::string text(bytes.begin(), bytes.end());
  std::vector<std::string> lines;
  std::size_t start = 0;
  // start marks the first character of the current line. At a line feed the text from start up to,
  // but not including, the CR is kept: for "nop" CR LF the feed is at index 4, so 4 - 1 - 0 = 3
  // characters are taken.
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\n') {
      EXPECT_TRUE(i > 0 && text[i - 1] == '\r') << "line " << lines.size() << " ends without CR";
      lines.push_back(text.substr(start, i - 1 - start));
      start = i + 1;
    }
  }
  // Text after the last line feed is not in the returned lines, so this check is what reveals an
  // unterminated last line. An empty file passes and gives no lines.
  EXPECT_EQ(start, text.size()) << "the file ends with a line end";
  return lines;
}

// Drops the eight header lines. A shorter list comes back whole, which keeps the iterator in range
// and lets the caller's comparison show what was written.
std::vector<std::string> BodyLines(const std::vector<std::string>& lines) {
  return std::vector<std::string>(lines.begin() + (lines.size() >= 8 ? 8 : 0), lines.end());
}

// The first half checks the instruction text by itself through DecodeAt; the second half needs a
// file, because the layout columns appear only in the written line.
TEST(KorridanTest, LineLayoutAndNumberStyles) {
  const auto memory = Image(0x8000, {0x3E, 0xFF});
  EXPECT_EQ(DecodeAt(memory, 0x8000).text, "ld      a,$ff");
  EXPECT_EQ(DecodeAt(memory, 0x8000, KORRIDAN_UPPERCASE).text, "LD      A,$FF");
  EXPECT_EQ(DecodeAt(memory, 0x8000, 0, "", KORRIDAN_DECIMAL).text, "ld      a,255");
  EXPECT_EQ(DecodeAt(memory, 0x8000, 0, "", KORRIDAN_OCTAL).text, "ld      a,377");
  // With the "{" prefix a hex number that starts with a letter gets a leading 0, so ff becomes
  // 0ff, while 12 in the next check stays as it is.
  EXPECT_EQ(DecodeAt(memory, 0x8000, 0, "{").text, "ld      a,0ff");
  EXPECT_EQ(DecodeAt(Image(0, {0x3E, 0x12}), 0, 0, "{").text, "ld      a,12");
  const Decoded d = DecodeAt(memory, 0x8000);
  EXPECT_EQ(d.hex, "3eff");
  EXPECT_EQ(d.length, 2);

  const auto dir = velvtest::MakeTempDir("korr");
  // Without addresses or opcodes, eight blanks stand before the mnemonic. The address column takes
  // five characters. The opcode column takes ten for these two bytes in either form: "3eff" and
  // six blanks, or "3e ff" and five.
  struct Case {
    uint32_t flags;
    const char* line;
  } cases[] = {
      {0, "        ld      a,$ff"},
      {KORRIDAN_UPPERCASE, "        LD      A,$FF"},
      {KORRIDAN_ADDRESSES, "8000 ld      a,$ff"},
      {KORRIDAN_ADDRESSES | KORRIDAN_OPCODES, "8000 3eff      ld      a,$ff"},
      {KORRIDAN_ADDRESSES | KORRIDAN_OPCODES | KORRIDAN_SPACED_OPCODES, "8000 3e ff     ld      a,$ff"},
      {KORRIDAN_OPCODES | KORRIDAN_UPPERCASE, "3EFF      LD      A,$FF"},
  };
  // Each case overwrites the same file. One instruction gives nine lines, eight of header and then
  // the line under test at index 8.
  for (const Case& c : cases) {
    KorridanContext k;
    Fill(k);
    k.memory = memory.data();
    k.start = k.end = 0x8000;
    k.flags = c.flags | KORRIDAN_QUIET;
    const auto lines = RunToFile(k, dir / "one.asm");
    ASSERT_EQ(lines.size(), 9u);
    EXPECT_EQ(lines[8], c.line) << std::hex << c.flags;
  }
}

// Fill leaves start and end at 0, so the run is the single nop after the header.
TEST(KorridanTest, HeaderIsEightLines) {
  const auto memory = Image(0, {0x00});
  KorridanContext c;
  Fill(c);
  c.memory = memory.data();
  c.flags = KORRIDAN_QUIET;
  const auto lines = RunToFile(c, velvtest::MakeTempDir("korr") / "h.asm");
  ASSERT_EQ(lines.size(), 9u);
  EXPECT_EQ(lines[0], "; Disassembly of the file \":memory:\"");
  EXPECT_EQ(lines[1], "; ");
  EXPECT_EQ(lines[2], "; CPU Type: Z80");
  EXPECT_EQ(lines[3], "; ");
  EXPECT_EQ(lines[4], "; Created with Korridan 2.01");
  EXPECT_EQ(lines[5], "; ");
  // The time of the run changes, so this line is matched by its shape: an English day name, a
  // two-digit day, month, year and a 12-hour clock.
  EXPECT_TRUE(std::regex_match(lines[6], std::regex("; on [A-Z][a-z]+day, \\d\\d of [A-Z][a-z]+ \\d{4} at \\d\\d:\\d\\d [AP]M")))
      << lines[6];
  EXPECT_EQ(lines[7], "; ");
  EXPECT_EQ(lines[8], "        nop");
}

TEST(KorridanTest, PrefixesMirrorsAndDataLines) {
  // bytes may run on past the instruction, and length says where decoding must stop: DD 00
  // consumes just the DD. In DD FD 21 34 12 the later prefix picks iy, yet the earlier one still
  // counts, giving 5. Displacements are signed, so FE prints as -$02 and 80 as -$80.
  struct Case {
    std::vector<uint8_t> bytes;
    const char* text;
    const char* comment;
    int length;
  } cases[] = {
      {{0xDD, 0xDD, 0xDD, 0x21}, "db      $dd, $dd, $dd", "; Unknown opcode", 3},
      {{0xDD, 0xFD, 0x21, 0x34, 0x12}, "ld      iy,$1234", "", 5},
      {{0xED, 0x4C}, "neg", "; Undocumented", 2},
      {{0xED, 0x00}, "db      $ed, $00", "; Undocumented 8 T-State NOP", 2},
      {{0xDD, 0xED, 0x00}, "db      $dd, $ed, $00", "; Undocumented 8 T-State NOP", 3},
      {{0xED, 0x55}, "retn", "; Undocumented", 2},
      {{0xED, 0x7D}, "retn", "; Undocumented", 2},
      {{0xED, 0x45}, "retn", "", 2},
      {{0xED, 0x4D}, "reti", "", 2},
      {{0xED, 0x4E}, "im      $00", "; Undocumented", 2},
      {{0xED, 0x76}, "im      $01", "; Undocumented", 2},
      {{0xED, 0x7E}, "im      $02", "; Undocumented", 2},
      {{0xED, 0x70}, "in      f,(c)", "", 2},
      {{0xED, 0x71}, "out     (c),0", "", 2},
      {{0xCB, 0x30}, "sll     b", "", 2},
      {{0xDD, 0xCB, 0x05, 0x06}, "rlc     (ix+$05)", "", 4},
      {{0xFD, 0xCB, 0xFE, 0x07}, "ld      a,rlc (iy-$02)", "", 4},
      {{0xDD, 0xCB, 0x05, 0x80}, "ld      b,res $00,(ix+$05)", "", 4},
      {{0xDD, 0xCB, 0x05, 0xFF}, "ld      a,set $07,(ix+$05)", "", 4},
      {{0xDD, 0xCB, 0x05, 0x47}, "bit     $00,(ix+$05)", "; Undocumented", 4},
      {{0xDD, 0x66, 0x80}, "ld      h,(ix-$80)", "", 3},
      {{0xDD, 0x36, 0x7F, 0x12}, "ld      (ix+$7f),$12", "", 4},
      {{0xDD, 0x65}, "ld      ixh,ixl", "", 2},
      {{0x90}, "sub     b", "", 1},
      {{0xDD, 0x8C}, "adc     a,ixh", "", 2},
      {{0xFE, 0x05}, "cp      $05", "", 2},
      {{0xDE, 0x05}, "sbc     a,$05", "", 2},
      {{0xDB, 0xFE}, "in      a,($fe)", "", 2},
      {{0xD3, 0xFE}, "out     ($fe),a", "", 2},
      // The form chosen for DD or FD before an instruction that does not use
      // HL: the prefix alone as data, the instruction on the next line.
      {{0xDD, 0x00}, "db      $dd", "; Undocumented prefix", 1},
      {{0xFD, 0x3E, 0x05}, "db      $fd", "; Undocumented prefix", 1},
      {{0xDD, 0xFD, 0xEB}, "db      $dd, $fd", "; Undocumented prefix", 2},
      {{0xDD, 0xE9}, "jp      (ix)", "", 2},
      {{0xFF}, "rst     $38", "", 1},
  };
  for (const Case& c : cases) {
    const Decoded d = DecodeAt(Image(0x8000, c.bytes), 0x8000);
    EXPECT_EQ(d.text, c.text);
    EXPECT_EQ(d.comment, c.comment) << c.text;
    EXPECT_EQ(d.length, c.length) << c.text;
  }
  // Comments start in column 41.
  KorridanContext k;
  Fill(k);
  const auto memory = Image(0x8000, {0xED, 0x4C});
  k.memory = memory.data();
  k.start = k.end = 0x8001;
  k.start = 0x8000;
  k.flags = KORRIDAN_QUIET;
  const auto lines = RunToFile(k, velvtest::MakeTempDir("korr") / "c.asm");
  ASSERT_EQ(lines.size(), 9u);
  // Eight blanks, three letters of "neg" and 29 blanks fill 40 columns, which puts the semicolon
  // in column 41.
  EXPECT_EQ(lines[8], "        neg" + std::string(29, ' ') + "; Undocumented");
}

// The jr at 8000 has displacement 3, counted from the next instruction: 8000 + 2 + 3 = 8005. Both
// jump targets lie inside the range and so both get a label.
TEST(KorridanTest, LabelsBlankLinesAndRelativeComments) {
  // 8000 jr 8005 / 8002 nop / 8003 nop / 8004 nop / 8005 call 8000 / 8008 ret
  const auto memory = Image(0x8000, {0x18, 0x03, 0x00, 0x00, 0x00, 0xCD, 0x00, 0x80, 0xC9});
  KorridanContext c;
  Fill(c);
  c.memory = memory.data();
  c.start = 0x8000;
  c.end = 0x8008;
  // Addresses and opcodes are asked for too, yet the expected lines show neither: with labels on,
  // the label field takes their place.
  c.flags = KORRIDAN_QUIET | KORRIDAN_LABELS | KORRIDAN_ADDRESSES | KORRIDAN_OPCODES |
            KORRIDAN_BLANK_AFTER_FLOW | KORRIDAN_COMMENT_RELATIVE;
  const auto lines = BodyLines(RunToFile(c, velvtest::MakeTempDir("korr") / "l.asm"));
  const std::vector<std::string> expected = {
      "l8000:  jr      $8005                   ; (+$03)",
      "",
      "        nop",
      "        nop",
      "        nop",
      "l8005:  call    $8000",
      "        ret",
      "",
  };
  // A blank line follows jr and ret but not call, from which execution normally comes back.
  EXPECT_EQ(lines, expected);
  // Six instructions, jr, three nops, call and ret, times two passes make 12; the blank lines are
  // not counted.
  EXPECT_EQ(c.instructionCount, 12u) << "two passes count their lines";

  // Filling again wipes the file names, flags and count of the first run before the context is
  // reused.
  Fill(c);
  c.memory = memory.data();
  c.start = 0x8000;
  c.end = 0x8008;
  // KORRIDAN_LABEL_OPERANDS turns the operand $8005 into l8005. Without the blank-line flag there
  // are six lines, so the call is at index 4.
  c.flags = KORRIDAN_QUIET | KORRIDAN_LABELS | KORRIDAN_LABEL_OPERANDS;
  const auto named = BodyLines(RunToFile(c, velvtest::MakeTempDir("korr") / "n.asm"));
  ASSERT_EQ(named.size(), 6u);
  EXPECT_EQ(named[0], "l8000:  jr      l8005");
  EXPECT_EQ(named[4], "l8005:  call    l8000");
}

TEST(KorridanTest, RangesAndStandardOutput) {
  // CD 00 at 0xFFFE: the call reads past 0xFFFF and ends the run.
  auto memory = Image(0xFFFE, {0xCD, 0x00});
  // The high byte of the call's operand wraps round to address 0, making the target $8000. The run
  // must then stop and not go on disassembling from address 0.
  memory[0] = 0x80;
  KorridanContext c;
  Fill(c);
  c.memory = memory.data();
  c.start = 0xFFFE;
  c.end = 0xFFFF;
  c.flags = KORRIDAN_QUIET;
  auto lines = BodyLines(RunToFile(c, velvtest::MakeTempDir("korr") / "w.asm"));
  EXPECT_EQ(lines, (std::vector<std::string>{"        call    $8000"}));

  // end below start: from end to start.
  memory = Image(0x8000, {0x00, 0x3C, 0x3D});
  Fill(c);
  c.memory = memory.data();
  c.start = 0x8002;
  c.end = 0x8000;
  c.flags = KORRIDAN_QUIET;
  lines = BodyLines(RunToFile(c, velvtest::MakeTempDir("korr") / "r.asm"));
  EXPECT_EQ(lines, (std::vector<std::string>{"        nop", "        inc     a", "        dec     a"}));

  // No output file: the lines go to standard output, without a header.
  Fill(c);
  c.memory = memory.data();
  c.start = 0x8000;
  c.end = 0x8001;
  c.flags = KORRIDAN_QUIET;
  // Capture has to start before the call and is read back right after it. Lines sent here end in a
  // plain LF, unlike the CR LF that RunToFile demands of a file.
  testing::internal::CaptureStdout();
  EXPECT_EQ(Korridan_Disassemble(&c), KORRIDAN_OK);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "        nop\n        inc     a\n");

  // Refusals.
  Fill(c);
  // Fill leaves both memory and the read callback null, so there is nothing to read from. A null
  // context gets the same result code.
  EXPECT_EQ(Korridan_Disassemble(&c), KORRIDAN_BAD_CONTEXT);
  EXPECT_EQ(Korridan_Disassemble(nullptr), KORRIDAN_BAD_CONTEXT);
  c.memory = memory.data();
  c.flags = KORRIDAN_QUIET;
  int rc = 0;
  // /dev/null is not a directory, so no file can be created beneath it.
  std::snprintf(c.outputFileName, sizeof c.outputFileName, "%s", "/dev/null/x.asm");
  EXPECT_EQ(Korridan_Disassemble(&c), KORRIDAN_CANNOT_CREATE);
  // On Linux /dev/full opens normally but refuses writes for lack of space, which separates a
  // write failure from a create failure. Raising end to 0xFFFF makes the run cover the full 64K
  // and gives it plenty to write.
  std::snprintf(c.outputFileName, sizeof c.outputFileName, "%s", "/dev/full");
  c.end = 0xFFFF;
  EXPECT_EQ(Korridan_Disassemble(&c), KORRIDAN_CANNOT_WRITE);
  (void)rc;
}

// The reader the reference file's second decodes use must be the run's.
struct ReaderImage {
  std::vector<uint8_t> bytes;
  int calls = 0;
};

// Gets its image through userData, which the caller must point at a ReaderImage that outlives the
// run. The image holds 64K, so a 16-bit address cannot index past it.
uint8_t ReadFromImage(KorridanContext* c, uint16_t address) {
  auto* image = static_cast<ReaderImage*>(c->userData);
  ++image->calls;
  return image->bytes[address];
}

// The image holds in at 8000, out at 8002, ld hl at 8004, ld a at 8007 and ld hl again at 800A,
// whose last byte is the end address 800C. The reference file repeats instruction text, so those
// lines too must be decoded through the callback.
TEST(KorridanTest, ReferenceFileThroughTheReadCallback) {
  ReaderImage image{Image(0x8000, {0xDB, 0xFE, 0xD3, 0x12, 0x21, 0x00, 0x40, 0x3A, 0x00, 0x50,
                                   0x21, 0x00, 0x40}),
                    0};
  const auto dir = velvtest::MakeTempDir("korr");
  KorridanContext c;
  Fill(c);
  c.readByte = ReadFromImage;  // no memory: every byte through the callback
  c.userData = &image;
  c.start = 0x8000;
  c.end = 0x800C;
  c.flags = KORRIDAN_QUIET | KORRIDAN_REF_INPUT | KORRIDAN_REF_OUTPUT | KORRIDAN_REF_DIRECT |
            KORRIDAN_REF_INDIRECT;
  std::snprintf(c.referenceFileName, sizeof c.referenceFileName, "%s", (dir / "refs.txt").c_str());
  // The listing's lines are not needed here; the run is made for the reference file it writes
  // alongside.
  RunToFile(c, dir / "x.asm");
  EXPECT_EQ(c.referenceFileWritten, 1);
  const auto bytes = velvtest::ReadFileBytes(dir / "refs.txt");
  std::string text(bytes.begin(), bytes.end());
  EXPECT_NE(text.find("Korridan 2.01 Reference file from the disassembly of \":memory:\".\r\n"),
            std::string::npos);
  EXPECT_NE(text.find("Input Port Reference (1 entries)\r\n"), std::string::npos);
  EXPECT_NE(text.find("Direct address Reference (2 entries)\r\n"), std::string::npos);
  // $4000 is loaded into hl at 8004 and again at 800A, hence two references grouped under one
  // address.
  EXPECT_NE(text.find("Direct address $4000. 2 references:\r\n"), std::string::npos);
  EXPECT_NE(text.find("   $8004: ld      hl,$4000\r\n"), std::string::npos) << text;
  EXPECT_NE(text.find("   $8007: ld      a,($5000)\r\n"), std::string::npos) << text;
  EXPECT_NE(text.find("   $8000: in      a,($fe)\r\n"), std::string::npos) << text;
  EXPECT_NE(text.find("End of reference file for \":memory:\"\r\n"), std::string::npos);
}

// ---- Oracles -------------------------------------------------------------------------

// Numbers in any of the three styles become decimal; spaces go.
std::string Normalise(std::string text, uint32_t address) {
  // z80dasm writes relative targets as $+n.
  static const std::regex dollarRelative(R"(\$([+-]\d+))");
  // A relative target is resolved from the instruction's own address and cut to 16 bits: "$+5" at
  // 16 becomes 21, and "$-126" at 0 becomes 65410.
  std::smatch m;
  if (std::regex_search(text, m, dollarRelative)) {
    const long target = static_cast<long>(address) + std::stol(m[1].str());
    text = m.prefix().str() + std::to_string(target & 0xFFFF) + m.suffix().str();
  }
  // One alternative for each spelling, so 0xff, $ff and 0ffh all come out as 255. The word
  // boundaries keep digits inside a name from being taken as a number.
  static const std::regex number(R"((0x[0-9a-fA-F]+)|(\$[0-9a-fA-F]+)|(\b[0-9][0-9a-fA-F]*h\b)|(\b\d+\b))");
  std::string out;
  auto begin = std::sregex_iterator(text.begin(), text.end(), number);
  std::size_t last = 0;
  for (auto it = begin; it != std::sregex_iterator(); ++it) {
    const std::smatch& n = *it;
    // Copies what lies between the previous number and this one unchanged; the rest after the last
    // number is added when the loop is done.
    out += text.substr(last, n.position() - last);
    std::string t = n.str();
    long value = 0;
    if (t.rfind("0x", 0) == 0) {
      value = std::stol(t.substr(2), nullptr, 16);
    } else if (t[0] == '$') {
      value = std::stol(t.substr(1), nullptr, 16);
    } else if (t.back() == 'h') {
      value = std::stol(t.substr(0, t.size() - 1), nullptr, 16);
    } else {
      value = std::stol(t);
    }
    out += std::to_string(value);
    last = n.position() + n.length();
  }
  out += text.substr(last);
  std::string compact;
  bool space = false;
  for (char ch : out) {
    if (ch == ' ' || ch == '\t') {
      space = true;
      continue;
    }
    // The first gap, between mnemonic and operands, is kept as one space and later gaps vanish, so
    // "ld      a, 255" becomes "ld a,255". A leading gap is dropped because compact is still
    // empty.
    if (space && !compact.empty() && compact.find(' ') == std::string::npos) compact += ' ';
    space = false;
    compact += static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  }
  // "(ix+0)" and "(ix-0)" and "(ix)" are one operand.
  return std::regex_replace(compact, std::regex(R"(\((i[xy])\+0\))"), "($1)");
}

// The oracles' spellings of the forms Korridan writes its own way.
std::string OracleToKorridan(std::string text) {
  // This comes before the register pattern, so "sli (ix+5),b" ends as "ld b,sll (ix+5)".
  text = std::regex_replace(text, std::regex(R"(^sli )"), "sll ");
  // "rlc (ix+5),a" and "res 0,(ix+5),a" are Korridan's "ld a,rlc (ix+5)".
  static const std::regex withRegister(R"(^(\w+) ((?:\d+,)?\((?:ix|iy)[+-]?\d*\)),([abcdehl])$)");
  std::smatch m;
  // The pattern expects decimal numbers and no blank after a comma, so the text must have been
  // through Normalise. A plain store such as "ld (ix+5),a" has the same shape and is left alone by
  // the test for "ld".
  if (std::regex_match(text, m, withRegister) && m[1].str() != "ld") {
    text = "ld " + m[3].str() + "," + m[1].str() + " " + m[2].str();
  }
  return text;
}

// group is used in failure messages. The longest byte list is a prefix, an opcode and three
// operand bytes, five in all, which leaves room for padding in a slot of eight.
struct Slot {
  std::string group;
  std::vector<uint8_t> bytes;
};

// Every opcode of every prefix group, each with a few operand values. Each
// case sits in a slot of 8 bytes; the bytes after the instruction are
// single-byte opcodes, so every slot starts an instruction for every
// disassembler.
std::vector<std::vector<Slot>> Groups() {
  // Read as little-endian words these are 0x0000, 0x1234, 0x7FFF and 0xFF80. As displacements
  // their first bytes are 0, 52, -1 and -128, so both signs and the lower limit are covered.
  const std::vector<std::vector<uint8_t>> operands = {
      {0x00, 0x00, 0x00}, {0x34, 0x12, 0x00}, {0xFF, 0x7F, 0x00}, {0x80, 0xFF, 0x00}};
  // Each group becomes an image of its own. The largest is the DD/FD one: 2 prefixes x 252 opcodes
  // x 4 operand sets = 2016 slots, or 16128 bytes, well within 64K.
  std::vector<std::vector<Slot>> groups(5);
  for (int op = 0; op < 256; ++op) {
    // Prefix bytes are left out here because they open the other groups.
    if (op == 0xCB || op == 0xDD || op == 0xED || op == 0xFD) continue;
    for (const auto& o : operands) {
      groups[0].push_back({"none", {static_cast<uint8_t>(op), o[0], o[1], o[2]}});
    }
  }
  for (int op = 0; op < 256; ++op) groups[1].push_back({"CB", {0xCB, static_cast<uint8_t>(op)}});
  for (int op = 0; op < 256; ++op) {
    for (const auto& o : operands) {
      groups[2].push_back({"ED", {0xED, static_cast<uint8_t>(op), o[0], o[1], o[2]}});
    }
  }
  for (uint8_t prefix : {0xDD, 0xFD}) {
    for (int op = 0; op < 256; ++op) {
      if (op == 0xCB || op == 0xDD || op == 0xFD || op == 0xED) continue;
      for (const auto& o : operands) {
        groups[3].push_back({"DD/FD", {prefix, static_cast<uint8_t>(op), o[0], o[1], o[2]}});
      }
    }
    for (int op = 0; op < 256; ++op) {
      // After DD CB or FD CB the displacement comes before the opcode. The two values are +5 and
      // -2.
      for (uint8_t d : {0x05, 0xFE}) {
        groups[4].push_back({"DD/FD CB", {prefix, 0xCB, d, static_cast<uint8_t>(op)}});
      }
    }
  }
  return groups;
}

// Slot i starts at i * 8, and the tests use the same sum to get from a listing address back to its
// slot.
std::vector<uint8_t> SlotImage(const std::vector<Slot>& slots) {
  std::vector<uint8_t> image(slots.size() * 8, 0x00);
  for (std::size_t i = 0; i < slots.size(); ++i) {
    std::copy(slots[i].bytes.begin(), slots[i].bytes.end(), image.begin() + i * 8);
  }
  return image;
}

// address -> instruction text of an oracle's listing, slot starts only.
using Listing = std::map<uint32_t, std::string>;

Listing ObjdumpListing(const fs::path& file) {
  std::string out;
  // -D disassembles the raw data, and -z keeps objdump from collapsing runs of zero bytes, which
  // would lose slots made of nops.
  EXPECT_EQ(velvtest::RunCommand("z80-unknown-coff-objdump -D -z -b binary -m z80-full " + file.string(), &out), 0);
  Listing listing;
  static const std::regex line(R"(^\s*([0-9a-f]+):\t[0-9a-f ]+\t(.*)$)");
  std::istringstream in(out);
  std::string text;
  std::smatch m;
  while (std::getline(in, text)) {
    if (std::regex_match(text, m, line)) {
      const uint32_t address = static_cast<uint32_t>(std::stoul(m[1].str(), nullptr, 16));
      // Keeps slot starts alone; the padding nops and any later lines of a slot fall on other
      // addresses.
      if (address % 8 == 0) listing[address] = m[2].str();
    }
  }
  return listing;
}

Listing Z80dasmListing(const fs::path& file) {
  std::string out;
  // -a puts the address in a trailing comment, where the pattern below finds it, and -g 0 sets the
  // origin to 0 so that addresses equal file offsets.
  EXPECT_EQ(velvtest::RunCommand("z80dasm -a -g 0 " + file.string() + " 2>/dev/null", &out), 0);
  Listing listing;
  static const std::regex line(R"(^\t([^;]*?)\s*;([0-9a-f]{4})\b.*$)");
  std::istringstream in(out);
  std::string text;
  std::smatch m;
  while (std::getline(in, text)) {
    if (std::regex_match(text, m, line)) {
      const uint32_t address = static_cast<uint32_t>(std::stoul(m[2].str(), nullptr, 16));
      if (address % 8 == 0) listing[address] = m[1].str();
    }
  }
  return listing;
}

bool HaveOracles() {
  return velvtest::HaveTool("z80-unknown-coff-objdump") && velvtest::HaveTool("z80dasm");
}

TEST(KorridanOracleTest, EveryOpcodeAgreesWithObjdumpAndZ80dasm) {
  if (!HaveOracles()) {
    // A missing tool is a failure under CI and a skip elsewhere, so the comparison cannot drop out
    // of CI unnoticed.
    if (velvtest::UnderCI()) FAIL() << "binutils-z80 or z80dasm is missing";
    GTEST_SKIP() << "binutils-z80 or z80dasm is not installed";
  }
  const auto dir = velvtest::MakeTempDir("korroracle");
  int compared = 0;
  int comparedDasm = 0;
  for (const auto& slots : Groups()) {
    const auto image = SlotImage(slots);
    ASSERT_LE(image.size(), 65536u);
    const fs::path file = dir / (std::to_string(compared) + ".bin");
    std::vector<unsigned char> bytes(image.begin(), image.end());
    velvtest::WriteFileBytes(file, bytes);
    const Listing objdump = ObjdumpListing(file);
    const Listing dasm = Z80dasmListing(file);
    auto memory = image;
    // The oracles read a file with just the slots, while DecodeAt is given the full 64K.
    memory.resize(65536, 0);
    for (std::size_t i = 0; i < slots.size(); ++i) {
      const uint16_t at = static_cast<uint16_t>(i * 8);
      const Decoded d = DecodeAt(memory, at);
      if (d.text.rfind("db ", 0) == 0) continue;  // Korridan's data lines: pinned above
      const std::string ours = Normalise(d.text, at);
      std::string hex;
      // For failure messages, in decimal: the bytes CB 30 appear as " 203 48".
      for (uint8_t b : slots[i].bytes) hex += " " + std::to_string(b);
      auto o = objdump.find(at);
      // objdump must have a line at this slot's start, otherwise its listing was misread or out of
      // step, and the test stops.
      ASSERT_NE(o, objdump.end()) << slots[i].group << hex;
      if (o->second.rfind("defb", 0) != 0) {
        // The inner Normalise brings the oracle's text into the form OracleToKorridan's patterns
        // expect. The outer one removes the extra space that step can add, as in "ld a,rlc
        // (ix+5)".
        EXPECT_EQ(ours, Normalise(OracleToKorridan(Normalise(o->second, at)), at))
            << slots[i].group << " bytes" << hex << " objdump: " << o->second;
        ++compared;
      }
      auto z = dasm.find(at);
      // z80dasm is held to less than objdump: a slot absent from its listing, one it shows as
      // defb, or one that Korridan remarks on is passed over.
      if (z != dasm.end() && z->second.rfind("defb", 0) != 0 && d.comment.empty()) {
        EXPECT_EQ(ours, Normalise(OracleToKorridan(Normalise(z->second, at)), at))
            << slots[i].group << " bytes" << hex << " z80dasm: " << z->second;
        ++comparedDasm;
      }
    }
  }
  // The lower bounds catch a run in which the filters or the listing patterns discard most of the
  // 5328 slots and the test would otherwise pass with little compared.
  EXPECT_GT(compared, 3000);
  EXPECT_GT(comparedDasm, 1800);
}

TEST(KorridanOracleTest, DocumentedSetRoundTripsThroughPasmo) {
  if (!velvtest::HaveTool("pasmo")) {
    if (velvtest::UnderCI()) FAIL() << "pasmo is missing";
    GTEST_SKIP() << "pasmo is not installed";
  }
  // The documented instructions: every slot whose line carries no comment
  // (undocumented forms and data lines do) and uses no index half.
  std::vector<uint8_t> program;
  for (const auto& slots : Groups()) {
    auto memory = SlotImage(slots);
    memory.resize(65536, 0);
    for (std::size_t i = 0; i < slots.size(); ++i) {
      const uint16_t at = static_cast<uint16_t>(i * 8);
      const Decoded d = DecodeAt(memory, at);
      // The leading comma and trailing space in patterns like ",rlc " pick out "ld a,rlc (ix+$05)"
      // and leave the plain "rlc b" in.
      if (!d.comment.empty() || d.text.rfind("db ", 0) == 0 || d.text.find("ixh") != std::string::npos ||
          d.text.find("ixl") != std::string::npos || d.text.find("iyh") != std::string::npos ||
          d.text.find("iyl") != std::string::npos || d.text.rfind("sll", 0) == 0 ||
          d.text.find("f,(c)") != std::string::npos || d.text.find("(c),0") != std::string::npos ||
          d.text.find(",rlc ") != std::string::npos || d.text.find(",rrc ") != std::string::npos ||
          d.text.find(",rl ") != std::string::npos || d.text.find(",rr ") != std::string::npos ||
          d.text.find(",sla ") != std::string::npos || d.text.find(",sra ") != std::string::npos ||
          d.text.find(",sll ") != std::string::npos || d.text.find(",srl ") != std::string::npos ||
          d.text.find(",res ") != std::string::npos || d.text.find(",set ") != std::string::npos) {
        continue;
      }
      // ED 63 and ED 6B are the long forms of ld (nn),hl and ld hl,(nn),
      // which an assembler writes as 22 and 2A.
      if (memory[at] == 0xED && (memory[at + 1] == 0x63 || memory[at + 1] == 0x6B)) continue;
      // A relative jump whose target would wrap below 0 cannot be written
      // back as an address.
      const uint8_t first = memory[at];
      // 10 is djnz and 18 is jr. The mask E7 clears bits 3 and 4, so 20, 28, 30 and 38, the
      // conditional jr forms, match together.
      if (first == 0x10 || first == 0x18 || (first & 0xE7) == 0x20) {
        // The target depends on where the instruction lands in the packed program, not on its
        // slot. With 100 bytes so far and a displacement of -128 it is 100 + 2 - 128 = -26, and
        // the jump is left out.
        const long target = static_cast<long>(program.size()) + 2 + static_cast<int8_t>(memory[at + 1]);
        if (target < 0) continue;
      }
      // Copies the instruction without its padding, so each one starts right where the last ended
      // and a straight run meets the same boundaries.
      program.insert(program.end(), memory.begin() + at, memory.begin() + at + d.length);
    }
  }
  // Keeps program.size() - 1 within the 16-bit end address set below.
  ASSERT_LT(program.size(), 65536u);
  const auto dir = velvtest::MakeTempDir("korrpasmo");
  // The padded copy is for the disassembler; program keeps its true size for the comparison.
  auto memory = program;
  memory.resize(65536, 0);
  KorridanContext c;
  Fill(c);
  c.memory = memory.data();
  // The listing has no org line and pasmo then assembles from 0, so starting here keeps the jump
  // targets right.
  c.start = 0;
  c.end = static_cast<uint16_t>(program.size() - 1);
  c.flags = KORRIDAN_QUIET;
  RunToFile(c, dir / "all.asm");
  std::string out;
  ASSERT_EQ(velvtest::RunCommand("cd " + dir.string() + " && pasmo all.asm all.bin 2>&1", &out), 0) << out;
  const auto assembled = velvtest::ReadFileBytes(dir / "all.bin");
  // Stops at the shorter of the two so that the first differing byte is reported with its
  // instruction; a difference in length is left to the check after the loop.
  for (std::size_t i = 0; i < program.size() && i < assembled.size(); ++i) {
    ASSERT_EQ(assembled[i], program[i]) << "at " << i << ": " << DecodeAt(memory, static_cast<uint16_t>(i)).text;
  }
  ASSERT_EQ(assembled.size(), program.size());
}

}  // namespace
