/*
 * Checks the one-line text given for many kinds of tape block, along with the file name and the
 * further lines kept with the block. Blocks are built by hand from a kind and a payload,
 * described, and then asked for name and lines, so the describing call comes first. Later tests
 * compare the same texts with what the external tools tzxlist and zmakebas produce, and follow one
 * into the log when the deck starts playing a block.
 */
#include "core/tape/block_description.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "core/database/config.h"
#include "core/machine/basic_program_listing.h"
#include "core/tape/tzx_info_texts.h"
#include "deck_test_support.h"
#include "tape_test_support.h"
#include "test_support.h"

namespace {

using B = CassetteBlock;
using T = CassetteBlockType;
using tapetest::Bytes;

// The kind and the std::any payload are passed separately and nothing here ties them together, so
// a caller must pair them rightly; a mismatch surfaces when the block is described. The index
// matters for jumps, whose target is counted from the block's own place.
CassetteBlock MakeBlock(T type, std::any payload, uint32_t index = 0, uint64_t imageLength = 0) {
  return CassetteBlock(type, index, 0, imageLength, std::move(payload));
}

// A 19-byte Spectrum header (flag 0) with its checksum.
Bytes Header(uint8_t type, const std::string& name, uint16_t length, uint16_t param1) {
  // Layout: flag at 0, type at 1, ten name bytes from 2, three words from 12 and the checksum at
  // 18. Longer names are cut at ten characters, shorter ones padded with blanks.
  Bytes out(19, 0);
  out[1] = type;
  for (std::size_t i = 0; i < 10; ++i) out[2 + i] = i < name.size() ? static_cast<uint8_t>(name[i]) : ' ';
  const uint16_t words[] = {length, param1, 0x8000};
  for (std::size_t i = 0; i < 3; ++i) {
    // Words go low byte first: a length of 300 (0x012C) becomes 0x2C, 0x01.
    out[12 + 2 * i] = static_cast<uint8_t>(words[i]);
    out[13 + 2 * i] = static_cast<uint8_t>(words[i] >> 8);
  }
  // Works because out[18] starts as 0 and the loop stops before it, so it gathers the XOR of bytes
  // 0 to 17.
  for (std::size_t i = 0; i < 18; ++i) out[18] ^= out[i];
  return out;
}

// A program's start line of 32768 means none and drops the line part, while for code the same word
// is the address. Names lose trailing blanks and the tab but keep leading blanks. The header text
// ends in a blank so that a bracketed part can follow it.
TEST(BlockDescription, SpectrumHeaders) {
  struct Case {
    Bytes data;
    std::string description, fileName;
  } cases[] = {
      {Header(0, "HELLO", 300, 10), "Program \"HELLO\" (line 10) (size 300) ", "HELLO"},
      {Header(0, "AUTO", 300, 32768), "Program \"AUTO\" (size 300) ", "AUTO"},
      {Header(3, "SCR", 6912, 32768), "Code \"SCR\" (addr 32768) (size 6912) ", "SCR"},
      {Header(1, "  AB", 5, 0x41), "Number array \"  AB\" (size 5) ", "  AB"},
      {Header(2, "C\t", 5, 0x41), "Character array \"C\" (size 5) ", "C"},
  };
  for (const Case& c : cases) {
    CassetteBlock block = MakeBlock(T::zx_spectrum, B::TAPBlock{c.data}, 0, 19);
    EXPECT_EQ(TapeBlockDescription(block), c.description);
    EXPECT_EQ(block.GetFileName(), c.fileName);
    SpectrumTapeHeader h;
    ASSERT_TRUE(block.GetSpectrumHeader(h));
    EXPECT_EQ(h.arrayName.has_value(), c.data[1] == 1 || c.data[1] == 2);
  }

  // Not a header: 18 bytes, or a flag byte other than 0.
  Bytes shortHeader = Header(0, "X", 1, 1);
  shortHeader.pop_back();
  Bytes dataFlag = Header(0, "X", 1, 1);
  dataFlag[0] = 0xFF;
  for (const Bytes& data : {shortHeader, dataFlag}) {
    CassetteBlock block = MakeBlock(T::zx_spectrum, B::TAPBlock{data}, 0, data.size());
    SpectrumTapeHeader h;
    // Set beforehand to show that a failed call resets the result: the line is gone and the name
    // becomes a placeholder padded to ten characters.
    h.autostartLine = 5;
    EXPECT_FALSE(block.GetSpectrumHeader(h));
    EXPECT_EQ(std::string(h.name.begin(), h.name.end()), "<data>    ");
    EXPECT_FALSE(h.autostartLine);
    EXPECT_EQ(TapeBlockDescription(block), "[" + std::to_string(data.size()) + " bytes of data]");
    EXPECT_FALSE(block.GetFileName());
  }

  // The header part comes first whatever the kind carries the bytes.
  B::TZXTurboSpeedDataBlock turbo;
  turbo.data = Header(3, "T", 2, 16384);
  // A pause of 0 leaves the pause part out of the turbo text; the 250 in the next test shows it.
  turbo.pauseMs = 0;
  CassetteBlock t = MakeBlock(T::tzx_turbo_speed_data, turbo);
  EXPECT_EQ(TapeBlockDescription(t),
            "Code \"T\" (addr 16384) (size 2) [Turbo Speed Data Block. Length = 19]");
  CassetteBlock s = MakeBlock(T::tzx_standard_speed_data, B::TZXStandardSpeedDataBlock{1000, Header(0, "HELLO", 300, 10)});
  EXPECT_EQ(TapeBlockDescription(s),
            "Program \"HELLO\" (line 10) (size 300) [Standard Speed Data Block. Delay =  1000ms]");
}

TEST(BlockDescription, EveryKindOfBlock) {
  B::TZXPureDataBlock pure{0, 0, 8, 0, Bytes(100)};
  // Three bits used in the last byte and a pause of 500 ms add a part each; the block above, with
  // 8 bits and no pause, shows neither.
  B::TZXPureDataBlock pureBits{0, 0, 3, 500, Bytes(7)};
  B::TZXGeneralisedDataBlock gen;
  gen.dataSymbolCount = 1234;
  B::TZXGlueBlock glue;
  glue.majorVersion = 1;
  glue.minorVersion = 20;
  B::PZXDATABlock pzxData;
  // 21 bits are shown as 2 bytes + 5 bits; the 16 bits of pzxTail come out as 2 bytes with no
  // rest.
  pzxData.bitCount = 21;
  pzxData.initialLevel = 1;
  B::PZXDATABlock pzxTail;
  pzxTail.bitCount = 16;
  pzxTail.tailPulse = 945;
  B::WAVBlock wav;
  wav.formatText = "8-bit mono";
  wav.samples = Bytes(10);
  wav.sampleRate = 44100;
  B::CSWBlock csw;
  csw.pulses = {1, 2, 3};
  B::TZXDirectRecordingBlock direct;
  direct.samples = Bytes(9);

  // The jump text counts blocks from 1: the block sits at index 4, so -2 leads to index 2, shown
  // as #3. The call sequence prints its offsets as they are stored, whatever its index. An unknown
  // kind is shown in hex with eight digits, 200 as $000000C8, instead of failing.
  struct Case {
    CassetteBlock block;
    std::string description;
  } cases[] = {
      {MakeBlock(T::tzx_turbo_speed_data, B::TZXTurboSpeedDataBlock{0, 0, 0, 0, 0, 0, 8, 250, Bytes(3)}),
       "[Turbo Speed Data Block. Length = 3. Pause 250ms]"},
      {MakeBlock(T::tzx_pure_tone, B::TZXPureToneBlock{2168, 3223}), "[Pure Tone 3223 @ 2168ts]"},
      {MakeBlock(T::tzx_pulse_sequence, B::TZXPulseSequenceBlock{{667, 735}}), "[Pulse Sequence x 2]"},
      {MakeBlock(T::tzx_pure_data, pure), "[Pure Data Block x 100 bytes]"},
      {MakeBlock(T::tzx_pure_data, pureBits), "[Pure Data Block x 7 bytes. 3 bits in final. Pause 500ms]"},
      {MakeBlock(T::tzx_direct_recording, direct), "[Direct Recording: 9 sample bytes]"},
      {MakeBlock(T::csw_recording, csw), "[CSW 3 pulses]"},
      {MakeBlock(T::tzx_generalised_data, gen), "[Gen. Data Block,  1234 symbols]"},
      {MakeBlock(T::tzx_pause_command, B::TZXPauseCommandBlock{0}), "[Pause for 0ms]"},
      {MakeBlock(T::tzx_group_start, B::TZXGroupStartBlock{"Side A"}), "[Group Start: Side A]"},
      {MakeBlock(T::tzx_group_end, B::TZXGroupStartBlock{"Side A"}), "[Group End: Side A]"},
      {MakeBlock(T::tzx_jump_to_block, B::TZXJumpToBlock{-2}, 4), "[Jump To Block #3]"},
      {MakeBlock(T::tzx_loop_start, B::TZXLoopStartBlock{5}), "[Loop Start x 5]"},
      {MakeBlock(T::tzx_loop_end, B::DummyBlockData{}), "[Loop End]"},
      {MakeBlock(T::tzx_call_sequence, B::TZXCallSequence{{2, -1}}, 7), "[Call Sequence: 2,-1]"},
      {MakeBlock(T::tzx_return_from_sequence, B::TZXReturnFromSequence{}), "[Return From Sequence]"},
      {MakeBlock(T::tzx_stop_tape_if_48k, B::DummyBlockData{}), "[Stop Tape If 48K]"},
      {MakeBlock(T::tzx_set_signal_level, B::DummyBlockData{}), "[Set Signal Level]"},
      {MakeBlock(T::tzx_text_description, B::TZXDescriptionBlock{"Hello"}), "[Description: Hello]"},
      {MakeBlock(T::tzx_custom_info, B::TZXCustomInfoBlock{"POKEs", {}}), "[Custom Info Block: POKEs]"},
      {MakeBlock(T::tzx_glue, glue), "[GlueBlock version 1.20]"},
      {MakeBlock(T::pzx_brws, B::PZXBRWSBlock{"Level 2"}), "[BRWS Level 2]"},
      {MakeBlock(T::pzx_puls, B::PZXPULSBlock{{{1, 2}, {3, 4}}}), "[PULS 2 entries]"},
      {MakeBlock(T::pzx_data, pzxData), "[DATA 2 bytes + 5 bits. First pulse: high]"},
      {MakeBlock(T::pzx_data, pzxTail), "[DATA 2 bytes. Tail: 945ts. First pulse: low]"},
      {MakeBlock(T::pzx_paus, B::PZXPAUSBlock{3500, true}), "[PAUS 3500ts. First pulse: high]"},
      {MakeBlock(T::pzx_stop, B::PZXSTOPBlock{0}), "[STOP]"},
      {MakeBlock(T::pzx_stop, B::PZXSTOPBlock{1}), "[STOP only if 48K]"},
      {MakeBlock(T::wav, wav), "[WAV 8-bit mono 10 samples @ 44100 Hz]"},
      {MakeBlock(T::zx80, B::ZX80Block{Bytes(40)}), "[ZX80 Tape]"},
      {MakeBlock(T::zx81, B::ZX81Block{Bytes(40), ""}), "[ZX81 Tape]"},
      {MakeBlock(T::zx81, B::ZX81Block{Bytes(40), "GAME"}), "[ZX81 Tape Filename: GAME]"},
      {MakeBlock(static_cast<T>(0x2A + 2), B::DummyBlockData{}), "[Unknown block type $0000002C]"},
      {MakeBlock(static_cast<T>(200), B::DummyBlockData{}), "[Unknown block type $000000C8]"},
  };
  for (Case& c : cases) {
    EXPECT_EQ(TapeBlockDescription(c.block), c.description);
    EXPECT_TRUE(c.block.GetDescriptionLines().empty()) << c.description;
  }
  CassetteBlock zx81 = MakeBlock(T::zx81, B::ZX81Block{Bytes(40), "GAME"});
  TapeBlockDescription(zx81);
  EXPECT_EQ(zx81.GetFileName(), "GAME");

  // A payload of another structure than the kind names is refused.
  CassetteBlock wrong = MakeBlock(T::tzx_pure_tone, B::TZXPauseCommandBlock{});
  // The kind decides which structure is taken from the std::any, so the mismatch throws instead of
  // giving a wrong text.
  EXPECT_THROW(TapeBlockDescription(wrong), std::bad_any_cast);
}

TEST(BlockDescription, FurtherLinesAreBuiltOnce) {
  B::TZXSelectBlock select;
  select.entries = {{3, "Part 1"}, {9, "Part 2"}};
  B::TZXMessageBlock message;
  message.lines = {"Stop the tape", "now"};
  message.displaySeconds = 5;
  B::TZXArchiveInfoBlock archive;
  archive.entries = {{0x00, "Game"}, {0x02, "Me"}};
  B::PZXPZXTBlock pzxt;
  pzxt.title = "Game";
  pzxt.info = {{"Author", "Me"}};
  struct Case {
    CassetteBlock block;
    std::string description;
    std::vector<std::string> lines;
  } cases[] = {
      {MakeBlock(T::tzx_select_block, select), "[Select Block 2 choices]",
       {"Part 1 -> block #4", "Part 2 -> block #10"}},
      {MakeBlock(T::tzx_message, message), "[Message Block 5 Seconds]", {"Stop the tape", "now"}},
      {MakeBlock(T::tzx_archive_info, archive), "[Archive Info 2 entries]",
       {TZXArchiveInfoTypeName(0) + ": Game", TZXArchiveInfoTypeName(2) + ": Me"}},
      {MakeBlock(T::pzx_pzxt, pzxt), "[PZXT Game]", {"Author: Me"}},
  };
  for (Case& c : cases) {
    EXPECT_EQ(TapeBlockDescription(c.block), c.description);
    // The second call must give the same text and must not add the lines again; the comparison
    // below would then find them doubled.
    EXPECT_EQ(TapeBlockDescription(c.block), c.description);
    EXPECT_EQ(c.block.GetDescriptionLines(), c.lines);
  }
}

TEST(BlockDescription, JupiterAceBlocks) {
  // Type 0x20 (bytes), name GAME, length 768, start 16384.
  Bytes header{0x20, 'G', 'A', 'M', 'E', ' ', ' ', ' ', ' ', ' ', ' ', 0x00, 0x03, 0x00, 0x40};
  // Bytes 11 and 12 hold the length, 0x0300 = 768, and 13 and 14 the start, 0x4000 = 16384, both
  // low byte first; the rest is filled with blanks up to 26 bytes.
  header.resize(26, 0x20);
  Bytes dict = header;
  dict[0] = 0;
  dict[2] = 0x01;  // below 0x20: shown as "?"
  dict[3] = 0x90;
  // Twenty bytes still contain the start address, yet the text shows 0: a header cut short keeps
  // its name but its address is not used.
  Bytes shortHeader(header.begin(), header.begin() + 20);
  // The second member of the Ace block tells a header (0) from data (1): the same bytes marked 1
  // give no name, and a header without bytes is described as empty instead of being read.
  struct Case {
    B::JupiterTAPBlock ace;
    std::string description, fileName;
  } cases[] = {
      {{header, 0}, "[Jupiter ACE Tape Header. Bytes @ addr 16384: GAME]", "GAME"},
      {{dict, 0}, "[Jupiter ACE Tape Header. Dict: G??E]", "G??E"},
      {{shortHeader, 0}, "[Jupiter ACE Tape Header. Bytes @ addr 0: GAME]", "GAME"},
      {{{}, 0}, "[Jupiter ACE Tape Header. <empty>]", ""},
      {{header, 1}, "[Jupiter ACE Tape Data]", ""},
  };
  for (const Case& c : cases) {
    CassetteBlock block = MakeBlock(T::jupiter_ace, c.ace);
    EXPECT_EQ(TapeBlockDescription(block), c.description);
    EXPECT_EQ(block.GetFileName().value_or(""), c.fileName);
  }
  // Asked directly, the block gives the name with its padding; the name kept by the description is
  // trimmed.
  EXPECT_EQ((B::JupiterTAPBlock{header, 0}.GetHeaderFileName()), "GAME      ");
  EXPECT_EQ((B::JupiterTAPBlock{header, 1}.GetHeaderFileName()), "");
  EXPECT_EQ((B::JupiterTAPBlock{header, 0}.GetHeaderWord()), 16384);
}

// A header as the Ace saves it (flag 0, 25 bytes, checksum) in TZX data
// blocks and a TAP of flagged blocks is named; blocks of that length that
// are no Ace header are not.
TEST(BlockDescription, JupiterAceHeadersBehindAFlagByte) {
  // Type, name, length 768, start 16384, then the ROM's other fields.
  Bytes ace{0x20, 'G', 'A', 'M', 'E', ' ', ' ', ' ', ' ', ' ', ' ', 0x00, 0x03, 0x00, 0x40};
  ace.resize(25, 0);
  auto flagged = [](Bytes header) {
    // The sum leaves the flag out, which makes no difference as the flag is 0. With flag and
    // checksum added, the 25 bytes become 27.
    uint8_t sum = 0;
    for (uint8_t b : header) sum ^= b;
    header.insert(header.begin(), 0x00);
    header.push_back(sum);
    return header;
  };
  Bytes dict = ace;
  dict[0] = 0;
  Bytes badSum = flagged(ace);
  // Index 26 is the checksum byte. The control character and file type cases get a matching
  // checksum from flagged, so their refusal rests on the changed byte alone.
  badSum[26] ^= 1;
  Bytes control = ace;
  control[3] = 0x01;
  Bytes otherType = ace;
  otherType[0] = 3;
  Bytes dataFlag = flagged(ace);
  dataFlag[0] = 0xFF;
  const std::string bytesPart = "Jupiter ACE Bytes \"GAME\" (addr 16384) (size 768) ";
  const std::string standard = "[Standard Speed Data Block. Delay =  1000ms]";
  struct Case {
    const char* what;
    Bytes data;
    std::string description, fileName;
  } cases[] = {
      {"bytes", flagged(ace), bytesPart + standard, "GAME"},
      {"dictionary", flagged(dict), "Jupiter ACE Dict \"GAME\" (size 768) " + standard, "GAME"},
      {"bad checksum", badSum, standard, ""},
      {"control character in the name", flagged(control), standard, ""},
      {"another file type", flagged(otherType), standard, ""},
      {"data flag", dataFlag, standard, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CassetteBlock block = MakeBlock(T::tzx_standard_speed_data, B::TZXStandardSpeedDataBlock{1000, c.data});
    EXPECT_EQ(TapeBlockDescription(block), c.description);
    EXPECT_EQ(block.GetFileName().value_or(""), c.fileName);
  }
  B::TZXTurboSpeedDataBlock turbo;
  turbo.data = flagged(ace);
  CassetteBlock block = MakeBlock(T::tzx_turbo_speed_data, turbo);
  EXPECT_EQ(TapeBlockDescription(block), bytesPart + "[Turbo Speed Data Block. Length = 27]");
  // A TAP block has no bracketed part when its bytes form a header, so the text is the header part
  // alone.
  CassetteBlock tap = MakeBlock(T::zx_spectrum, B::TAPBlock{flagged(ace)}, 0, 27);
  EXPECT_EQ(TapeBlockDescription(tap), bytesPart);
  // The header itself, from its type byte on, whatever holds it.
  EXPECT_EQ(tap.GetJupiterHeader().size(), 26u);
  EXPECT_EQ(tap.GetJupiterHeader()[1], 'G');
  EXPECT_EQ(MakeBlock(T::jupiter_ace, B::JupiterTAPBlock{ace, 0}).GetJupiterHeader().size(), 25u);
  EXPECT_TRUE(MakeBlock(T::jupiter_ace, B::JupiterTAPBlock{ace, 1}).GetJupiterHeader().empty());
}

TEST(BlockDescription, DataBytesOfEachKind) {
  const Bytes d{1, 2, 3};
  B::TZXGeneralisedDataBlock gen;
  gen.dataStream = d;
  B::PZXDATABlock pzx;
  pzx.data = d;
  // These kinds keep their bytes in payloads of different structures, under data or dataStream,
  // yet the one accessor must reach them all.
  CassetteBlock with[] = {
      MakeBlock(T::tzx_standard_speed_data, B::TZXStandardSpeedDataBlock{0, d}),
      MakeBlock(T::tzx_turbo_speed_data, B::TZXTurboSpeedDataBlock{0, 0, 0, 0, 0, 0, 8, 0, d}),
      MakeBlock(T::tzx_pure_data, B::TZXPureDataBlock{0, 0, 8, 0, d}),
      MakeBlock(T::tzx_generalised_data, gen),
      MakeBlock(T::zx_spectrum, B::TAPBlock{d}),
      MakeBlock(T::jupiter_ace, B::JupiterTAPBlock{d, 1}),
      MakeBlock(T::pzx_data, pzx),
      MakeBlock(T::zx80, B::ZX80Block{d}),
      MakeBlock(T::zx81, B::ZX81Block{d, "X"}),
  };
  for (const CassetteBlock& block : with) {
    ASSERT_NE(block.GetDataBytes(), nullptr) << static_cast<int>(block.type);
    EXPECT_EQ(*block.GetDataBytes(), d);
  }
  B::TZXDirectRecordingBlock direct;
  direct.samples = d;
  // Recorded samples don't count as data bytes, so a direct recording gives null although it holds
  // three; a caller must check before dereferencing.
  EXPECT_EQ(MakeBlock(T::tzx_direct_recording, direct).GetDataBytes(), nullptr);
  EXPECT_EQ(MakeBlock(T::tzx_pure_tone, B::TZXPureToneBlock{}).GetDataBytes(), nullptr);
}

// tzxlist's view of a header: `Program: "NAME      " LINE 10` or
// `Bytes: "NAME      " CODE  32768, 100` (also SCREEN$).
std::string FromTzxlistHeader(const tapetest::ListedBlock& listed) {
  std::smatch m;
  // Lines are tried in turn and the first that matches gives the result. A block with neither
  // line, such as plain data, yields an empty string, which the caller relies on to pick the data
  // text.
  for (const std::string& line : listed.lines) {
    static const std::regex program(R"re(^\s*Program: "(.{10})"(?: LINE (\d+))?)re");
    // The \S+ passes over the word after the name, CODE or SCREEN$; the two numbers that follow
    // are address and length.
    static const std::regex bytes(R"re(^\s*Bytes: "(.{10})" \S+\s+(\d+), (\d+))re");
    const auto trimmed = [](std::string s) {
      while (!s.empty() && s.back() == ' ') s.pop_back();
      return s;
    };
    // The LINE part is optional, so m[2] may be unmatched and is then left out. From the Length
    // field std::stoul reads the digits and stops at the comma, so "9857, includes..." gives 9857.
    if (std::regex_search(line, m, program)) {
      std::string text = "Program \"" + trimmed(m[1]) + "\"";
      if (m[2].matched) text += " (line " + std::string(m[2]) + ")";
      // "Length: 9857, includes variable length: 0"
      return text + " (size " + std::to_string(std::stoul(listed.Field("Length"))) + ") ";
    }
    if (std::regex_search(line, m, bytes)) {
      // tzxlist calls code "Bytes" and gives address and length itself.
      return "Code \"" + trimmed(m[1]) + "\" (addr " + std::string(m[2]) + ") (size " +
             std::string(m[3]) + ") ";
    }
  }
  return "";
}

TEST(BlockDescription, SharedTapesAgreeWithTzxlist) {
  VELV_REQUIRE_TOOL("tzxlist");
  // Purposeful differences, normalised here: tzxlist pads names to ten
  // characters and shows an unprintable byte as "?" where the character
  // table escapes it ("\008"); it names code "Bytes"; our TAP data blocks
  // give their stored length, tzxlist its "Block length"; TZX blocks add the
  // pause that tzxlist lists as "Pause length".
  for (const char* name : {"sierpinsky.tap", "3dbasic.tap", "lotto-6-49.tap", "piano_ay.tap",
                           "memoedit_v4-128k.tap", "explodingplanets.tzx", "fightjump.tzx",
                           "worldspace.tzx"}) {
    SCOPED_TRACE(name);
    const std::string path = velvtest::SharedPath(std::string("testdata/tapes/") + name).string();
    const auto raw = velvtest::ReadFileBytes(path);
    const bool tzx = std::string(name).ends_with(".tzx");
    auto parsed = tapetest::ParseWith(tzx ? FileType::tzx : FileType::tap, Bytes(raw.begin(), raw.end()));
    ASSERT_EQ(parsed->status, Status::ok);
    const auto listed = tapetest::TzxList(path);
    ASSERT_EQ(listed.size(), parsed->size());
    for (std::size_t i = 0; i < listed.size(); ++i) {
      SCOPED_TRACE(i);
      CassetteBlock& block = parsed->list.Blocks()[i];
      std::string ours = TapeBlockDescription(block);
      ours = std::regex_replace(ours, std::regex(R"(\\\d\d\d)"), "?");
      std::string expected;
      if (listed[i].type == 0x30) {
        expected = "[Description: " + listed[i].Field("Comment") + "]";
      } else {
        // TAP blocks are expected as type 0x10 too, so the two branches serve both formats;
        // another type in a shared tape would stop the test here.
        ASSERT_EQ(listed[i].type, 0x10u);
        expected = FromTzxlistHeader(listed[i]);
        // A TZX data block gets the bracketed part with or without a header in front; a TAP block
        // gets its length text only if no header was recognised.
        if (tzx) {
          expected += "[Standard Speed Data Block. Delay =  " +
                      std::regex_replace(listed[i].Field("Pause length"), std::regex(" ms$"), "") + "ms]";
        } else if (expected.empty()) {
          expected = "[" + std::regex_replace(listed[i].Field("Block length"), std::regex(" bytes$"), "") +
                     " bytes of data]";
        }
      }
      // Where tzxlist shows "?" for a byte of 0x80 or more, ours shows the
      // keyword the Spectrum's character set has there: compare around the
      // name then.
      if (block.GetFileName() && expected.find('?') != std::string::npos) {
        const std::regex quoted("\"[^\"]*\"");
        // Both sides are changed alike, so the type, line, address and size around the name are
        // still compared.
        ours = std::regex_replace(ours, quoted, "\"name\"");
        expected = std::regex_replace(expected, quoted, "\"name\"");
      }
      EXPECT_EQ(ours, expected);
    }
  }
}

TEST(BlockDescription, HeaderNamesGoThroughTheCharacterSet) {
  // Eight control bytes, the SCREEN$ token and a trailing blank.
  Bytes header = Header(3, "", 6912, 16384);
  // Name bytes sit at 2 to 11: eight control bytes, the token at 10, and at 11 the blank left from
  // the padding. The checksum isn't remade and no longer fits, yet the Spectrum header is still
  // named, unlike an Ace header behind a flag byte.
  std::fill(header.begin() + 2, header.begin() + 10, 0x08);
  header[10] = 0xAA;
  CassetteBlock block = MakeBlock(T::zx_spectrum, B::TAPBlock{header}, 0, 19);
  TapeBlockDescription(block);
  std::string expected;
  for (int i = 0; i < 8; ++i) expected += "\\008";
  EXPECT_EQ(block.GetFileName(), expected + "SCREEN$ ");
}

TEST(BlockDescription, DeckAnnouncesTheBlockItPlays) {
  decktest::DeckRig rig;
  rig.host.Settings().TapeLogLevel = 1;
  rig.Load({decktest::Block(T::tzx_pure_tone, B::TZXPureToneBlock{2168, 4})});
  // Captured after loading, so the lines come from Play. The deck numbers the block from 0, unlike
  // the jump text, which counts from 1.
  tapetest::LogCapture log;
  rig.deck.Play();
  const auto lines = log.Lines();
  EXPECT_NE(std::find(lines.begin(), lines.end(),
                      "[CASS] Now playing tape block #0: [Pure Tone 4 @ 2168ts]"),
            lines.end());
}

TEST(BlockDescription, ZmakebasProgramAndListingFrame) {
  VELV_REQUIRE_TOOL("zmakebas");
  const auto dir = velvtest::MakeTempDir("zmb");
  velvtest::WriteFileText(dir / "p.bas", "10 PRINT \"HI\"\n20 GO TO 10\n");
  ASSERT_EQ(velvtest::RunCommand("zmakebas -a 10 -n HELLO -o '" + (dir / "p.tap").string() + "' '" +
                                 (dir / "p.bas").string() + "' 2>&1"),
            0);
  const auto raw = velvtest::ReadFileBytes(dir / "p.tap");
  auto parsed = tapetest::ParseWith(FileType::tap, Bytes(raw.begin(), raw.end()));
  ASSERT_EQ(parsed->size(), 2u);
  // The stored block includes its flag and checksum, so the program size in the header is two less
  // than the data block's length.
  const std::size_t dataLength = parsed->list.Blocks()[1].Payload<B::TAPBlock>().data.size();
  EXPECT_EQ(TapeBlockDescription(parsed->list.Blocks()[0]),
            "Program \"HELLO\" (line 10) (size " + std::to_string(dataLength - 2) + ") ");
  EXPECT_EQ(parsed->list.Blocks()[0].GetFileName(), "HELLO");
  EXPECT_EQ(TapeBlockDescription(parsed->list.Blocks()[1]),
            "[" + std::to_string(dataLength) + " bytes of data]");

  BasicProgramListing listing;
  // The opening and closing lines are made from the machine name; the path shows up in tapeName
  // and not in the frame.
  listing.SetTitle("ZX Spectrum 48K", (dir / "p.tap").string());
  EXPECT_EQ(listing.openingLine, "--- START OF TAPE (ZX Spectrum 48K) ---");
  EXPECT_EQ(listing.closingLine, "--- END OF TAPE (ZX Spectrum 48K) ---");
  EXPECT_EQ(listing.tapeName, (dir / "p.tap").string());
}

}  // namespace
