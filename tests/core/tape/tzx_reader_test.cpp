// The TZX reader: header, every block kind from small byte builders, the
// failure reports of short and lying blocks, and tzxlist as an oracle.

#include <gtest/gtest.h>

#include <functional>

#include "core/tape/cassette_tape_tzx.h"
#include "core/tape/tape_control.h"
#include "tape_test_support.h"
#include "test_support.h"

using namespace tapetest;
using B = CassetteBlock;
using T = CassetteBlockType;

namespace {

// Runs the TZX reader straight on the builder's bytes, without the whole-image checks of
// ParseTapeImage. A header with no blocks is therefore Status::ok here, while ParseTapeImage
// refuses it, and blocks read before a failure stay in the list.
std::unique_ptr<Parsed> ParseTzx(const Builder& t, const TapeReadSettings& settings = {}) {
  return ParseWith(FileType::tzx, t.b, settings);
}

// The header is ten bytes: seven of text, the 0x1A marker and two for the version. The test takes
// away one byte, spoils the marker, then varies the version of a tape without blocks. A short
// header and a wrong marker are both Status::malformed, but with different reports.
TEST(TzxReader, HeaderSignatureAndVersion) {
  const Bytes header = Tzx().b;
  auto shortFile = ParseWith(FileType::tzx, Bytes(header.begin(), header.end() - 1));
  EXPECT_EQ(shortFile->status, Status::malformed);
  EXPECT_EQ(shortFile->notes.notes, std::vector<std::string>{"File is not large enough to be a valid .tzx file"});

  Builder bad = Tzx();
  // Index 7 is the marker right after "ZXTape!", so the text is still correct and one byte alone
  // decides.
  bad.b[7] = 0x1B;
  auto badSig = ParseTzx(bad);
  EXPECT_EQ(badSig->status, Status::malformed);
  EXPECT_TRUE(badSig->Logged("[TZXC] Incorrect .tzx file signature"));

  auto empty = ParseTzx(Tzx(1, 20));
  EXPECT_EQ(empty->status, Status::ok);
  EXPECT_EQ(empty->size(), 0u);
  EXPECT_EQ(empty->notes.notes, std::vector<std::string>{"TZX Version 1.20"});
  // The minor version is padded with a space to two places, so 1 and 2 give "1. 2".
  EXPECT_EQ(ParseTzx(Tzx(1, 2))->notes.notes, std::vector<std::string>{"TZX Version 1. 2"});
  // A higher major version is no reason to refuse the file.
  EXPECT_EQ(ParseTzx(Tzx(2, 0))->status, Status::ok);

  // Eight bytes hold the whole signature, yet IsTZXSignature turns them down: it needs more than
  // the signature alone. The full ten-byte header passes.
  EXPECT_FALSE(IsTZXSignature(Bytes(header.begin(), header.begin() + 8)));
  EXPECT_TRUE(IsTZXSignature(Tzx().b));
  InitTapeFileExtensions();
  EXPECT_EQ(TapeFileExtensions(), GetTapeFileExtensions());
}

// Writes eight blocks back to back and checks that their fields land in the right payload members.
// The widths in the builder chains must follow the format exactly, because the reader looks for an
// identifier where the previous block ended: a byte too many or too few would shift all that
// follows. The numbers at the line ends are list indexes.
TEST(TzxReader, DataBlocksFillTheirPayloads) {
  Builder t = Tzx();
  t.u8(0x10).u16(1234).u16(3).u8(0).u8(1).u8(1);                                   // 0
  t.u8(0x10).u16(0).u16(0);                                                         // 1: N = 0
  t.u8(0x11).u16(2000).u16(600).u16(700).u16(800).u16(1600).u16(3000).u8(0).u16(500).u24(2).u8(0xAA).u8(0x55);  // 2
  t.u8(0x12).u16(1234).u16(55);                                                     // 3
  // The zero-length pulse in the middle is kept as a pulse of 0, not dropped, so the payload still
  // has three entries.
  t.u8(0x13).u8(3).u16(100).u16(0).u16(300);                                        // 4
  // A count byte of 0 means no pulses here. It isn't taken as 256, as a stored alphabet size of 0
  // is in GeneralisedDataTables.
  t.u8(0x13).u8(0);                                                                 // 5
  t.u8(0x14).u16(855).u16(1710).u8(3).u16(250).u24(2).u8(0xAA).u8(0xE0);            // 6
  t.u8(0x15).u16(79).u16(10).u8(5).u24(2).u8(0xF0).u8(0x0F);                        // 7
  auto p = ParseTzx(t);
  ASSERT_EQ(p->status, Status::ok);
  ASSERT_EQ(p->size(), 8u);

  EXPECT_EQ((*p)[0].type, T::tzx_standard_speed_data);
  // imageOffset points at the byte after the identifier: the ten header bytes put the identifier
  // at 10 and the body at 11. imageLength leaves the identifier out too: 2 bytes of pause, 2 of
  // length and 3 of data make 7.
  EXPECT_EQ((*p)[0].imageOffset, 11u);
  EXPECT_EQ((*p)[0].imageLength, 7u);
  EXPECT_EQ((*p)[0].Payload<B::TZXStandardSpeedDataBlock>().pauseMs, 1234);
  EXPECT_EQ((*p)[0].Payload<B::TZXStandardSpeedDataBlock>().data, (Bytes{0, 1, 1}));
  EXPECT_EQ((*p)[1].imageLength, 4u);
  EXPECT_TRUE((*p)[1].Payload<B::TZXStandardSpeedDataBlock>().data.empty());

  const auto& turbo = (*p)[2].Payload<B::TZXTurboSpeedDataBlock>();
  EXPECT_EQ(turbo.pilotPulse, 2000);
  EXPECT_EQ(turbo.sync1Pulse, 600);
  EXPECT_EQ(turbo.sync2Pulse, 700);
  EXPECT_EQ(turbo.zeroPulse, 800);
  EXPECT_EQ(turbo.onePulse, 1600);
  EXPECT_EQ(turbo.pilotPulseCount, 3000);
  // A Pure Data block differs: there a value of 0 becomes 8, as OddBlocksOtherReadersTakeAreKept
  // shows.
  EXPECT_EQ(turbo.usedBitsInLastByte, 0);  // stored as read
  EXPECT_EQ(turbo.pauseMs, 500);
  EXPECT_EQ(turbo.data, (Bytes{0xAA, 0x55}));
  // Six 16-bit fields (12), the used bits (1), the pause (2), the 24-bit length (3) and two data
  // bytes add up to 20.
  EXPECT_EQ((*p)[2].imageLength, 20u);

  EXPECT_EQ((*p)[3].Payload<B::TZXPureToneBlock>().pulseLength, 1234);
  EXPECT_EQ((*p)[3].Payload<B::TZXPureToneBlock>().pulseCount, 55);
  EXPECT_EQ((*p)[4].Payload<B::TZXPulseSequenceBlock>().pulses, (B::Pulses{100, 0, 300}));
  // The count byte and three 16-bit pulses: 1 + 3 * 2 = 7. The empty sequence below has the count
  // byte alone.
  EXPECT_EQ((*p)[4].imageLength, 7u);
  EXPECT_TRUE((*p)[5].Payload<B::TZXPulseSequenceBlock>().pulses.empty());
  EXPECT_EQ((*p)[5].imageLength, 1u);

  const auto& pure = (*p)[6].Payload<B::TZXPureDataBlock>();
  EXPECT_EQ(pure.zeroPulse, 855);
  EXPECT_EQ(pure.onePulse, 1710);
  EXPECT_EQ(pure.usedBitsInLastByte, 3);
  EXPECT_EQ(pure.pauseMs, 250);
  EXPECT_EQ(pure.data, (Bytes{0xAA, 0xE0}));

  const auto& direct = (*p)[7].Payload<B::TZXDirectRecordingBlock>();
  EXPECT_EQ(direct.tStatesPerSample, 79);
  EXPECT_EQ(direct.pauseMs, 10);
  EXPECT_EQ(direct.usedBitsInLastByte, 5);
  EXPECT_EQ(direct.samples, (Bytes{0xF0, 0x0F}));
  EXPECT_EQ((*p)[7].imageLength, 10u);
}

// The run-length bytes inside the block come out as plain pulse lengths, next to the sample rate
// and pause from the block's own fields. A tone follows so that the test can see where the reader
// goes on.
TEST(TzxReader, CswBlockDecodesThroughTheSharedDecoder) {
  Builder t = Tzx();
  // L = 10 + 7 RLE bytes: pulses 5, 300 (five-byte entry), 7.
  t.u8(0x18).u32(17).u16(100).u24(44100).u8(1).u32(3).u8(5).u8(0).u32(300).u8(7);
  // Its offset, checked at the end, proves that the whole CSW block was stepped over.
  t.u8(0x12).u16(1).u16(1);
  auto p = ParseTzx(t);
  ASSERT_EQ(p->status, Status::ok);
  ASSERT_EQ(p->size(), 2u);
  const auto& csw = (*p)[0].Payload<B::CSWBlock>();
  EXPECT_EQ(csw.pulses, (std::vector<uint32_t>{5, 300, 7}));
  EXPECT_EQ(csw.sampleRate, 44100u);
  EXPECT_EQ(csw.pauseMs, 100);
  EXPECT_EQ(*csw.totalPulses, 3u);
  // The block has no field for a starting level or an application name, so these stay false and
  // empty.
  EXPECT_FALSE(csw.initialLevel);
  EXPECT_TRUE(csw.encodingApplication.empty());
  EXPECT_EQ((*p)[0].imageOffset, 11u);
  EXPECT_EQ((*p)[0].imageLength, 7u);  // the RLE bytes decoded
  // The CSW body starts at 11 and takes 4 length bytes plus 17, so the tone's identifier is at 32
  // and its body at 33. The CSW block's own imageLength can't be used for this sum, as it counts
  // just the 7 coded bytes.
  EXPECT_EQ((*p)[1].imageOffset, 11u + 21u + 1u);  // the walk moved on by L + 4
}

// bitsPerDataSymbol and the stream size from the alphabet and symbol count.
TEST(TzxReader, GeneralisedDataTables) {
  // What a case stores and what the reader must work out from it: bits is the smallest width that
  // can number the whole alphabet, and streamBytes is symbols times bits, rounded up to whole
  // bytes.
  struct Case {
    unsigned storedAlphabet;
    uint32_t symbols;
    uint8_t bits;
    std::size_t streamBytes;
  };
  // Two symbols need 1 bit, so 9 of them take 9 bits, or 2 bytes. Three need 2 bits, so 5 take 10
  // bits, again 2 bytes. A stored 0 means 256 symbols of 8 bits, so 3 take 3 bytes. An alphabet of
  // one needs no bits, so its 4 symbols leave the stream empty.
  for (const Case c : {Case{2, 9, 1, 2}, Case{3, 5, 2, 2}, Case{0, 3, 8, 3}, Case{1, 4, 0, 0}}) {
    SCOPED_TRACE(c.storedAlphabet);
    const unsigned alphabet = c.storedAlphabet ? c.storedAlphabet : 256;
    Builder body;
    // The fixed fields take 14 bytes: a pause of 50 ms, 2 pilot runs, 2 pulses per pilot symbol, a
    // pilot alphabet of 2, the data symbol count, 1 pulse per data symbol and the stored data
    // alphabet. The tables written below must match these counts, since the reader sizes them from
    // here.
    body.u16(50).u32(2).u8(2).u8(2).u32(c.symbols).u8(1).u8(c.storedAlphabet);
    // A pilot symbol has a flag byte and room for two pulses. The first one needs a single pulse
    // and fills the second place with 0, which the reader keeps, as the check on {2168, 0} shows.
    body.u8(0).u16(2168).u16(0).u8(1).u16(667).u16(735);   // pilot symbols
    body.u8(0).u16(100).u8(1).u16(2);                      // pilot stream
    for (unsigned s = 0; s < alphabet; ++s) body.u8(0).u16(855 + s);
    // Symbol 0 is in the alphabet of all four cases, so no code is refused as out of range,
    // whatever the width.
    for (std::size_t i = 0; i < c.streamBytes; ++i) body.u8(0);  // all symbol 0
    Builder t = Tzx();
    // The stated length leaves out its own four bytes, hence the + 4 in the imageLength check.
    t.u8(0x19).u32(static_cast<uint32_t>(body.b.size())).raw(body.b);
    auto p = ParseTzx(t);
    ASSERT_EQ(p->status, Status::ok);
    const auto& g = (*p)[0].Payload<B::TZXGeneralisedDataBlock>();
    EXPECT_EQ(g.dataAlphabetSize, alphabet);
    EXPECT_EQ(g.bitsPerDataSymbol, c.bits);
    EXPECT_EQ(g.dataStream.size(), c.streamBytes);
    EXPECT_EQ(g.dataSymbols.size(), alphabet);
    ASSERT_EQ(g.pilotSymbols.size(), 2u);
    EXPECT_EQ(g.pilotSymbols[0].pulses, (B::Pulses{2168, 0}));
    ASSERT_EQ(g.pilotStream.size(), 2u);
    EXPECT_EQ(g.pilotStream[0].repetitions, 100);
    EXPECT_EQ(g.pilotStream[1].symbol, 1);
    EXPECT_EQ((*p)[0].imageLength, body.b.size() + 4);
  }
  // Both counts 0: no tables, whatever bytes the block holds.
  Builder t = Tzx();
  // The length of 20 is 14 fixed bytes and 6 spare ones. The 9s are table dimensions that would
  // ask for far more than 6 bytes if they were used; with both totals at 0 they are ignored. The
  // spare bytes still count, so imageLength is 20 + 4.
  t.u8(0x19).u32(20).u16(0).u32(0).u8(9).u8(9).u32(0).u8(9).u8(9).u8(1).u8(2).u8(3).u8(4).u8(5).u8(6);
  auto p = ParseTzx(t);
  ASSERT_EQ(p->status, Status::ok);
  const auto& g = (*p)[0].Payload<B::TZXGeneralisedDataBlock>();
  EXPECT_TRUE(g.pilotSymbols.empty() && g.pilotStream.empty() && g.dataSymbols.empty() && g.dataStream.empty());
  EXPECT_EQ((*p)[0].imageLength, 24u);
}

// Puts the control and information blocks on one tape and checks first their payloads, then the
// complete list of load notes. The numbers at the line ends are list indexes, and several
// expectations depend on them: the select targets and the loop warning name blocks by position, so
// a block added in the middle changes those numbers.
TEST(TzxReader, ControlAndInformationBlocks) {
  Builder t = Tzx();
  t.u8(0x20).u16(0);                                          // 0 pause 0 (stops when played)
  t.u8(0x21).u8(0);                                           // 1 group, empty name
  t.u8(0x22);                                                 // 2
  t.u8(0x24).u16(0);                                          // 3 loop of 0 (warns)
  t.u8(0x25);                                                 // 4
  // Offsets are signed 16-bit values. The cast gives the builder the bit pattern, 0xFFFD for -3,
  // and the reader must bring back -3.
  t.u8(0x23).u16(static_cast<uint16_t>(-3));                  // 5
  t.u8(0x26).u16(2).u16(2).u16(static_cast<uint16_t>(-5));    // 6
  t.u8(0x27);                                                 // 7
  // The length of 8 is the count byte, 4 bytes for the first choice (offset, text length, "A") and
  // 3 for the second, whose text is empty. The Select reader refuses a length that doesn't match
  // its choices, as MalformedBlocksReportAndStop shows.
  t.u8(0x28).u16(8).u8(2).u16(static_cast<uint16_t>(-2)).u8(1).str("A").u16(3).u8(0);  // 8
  // The stated 5 bytes aren't there. The reader warns, takes the length as 0 and finds the next
  // identifier right after the four length bytes; skipping 5 would swallow the description block's
  // first bytes.
  t.u8(0x2A).u32(5);                                          // 9 (field 5: warns, length 4)
  t.u8(0x30).u8(2).str("hi");                                 // 10
  // Carriage returns separate lines: two in a row give an empty line, and the one at the end gives
  // an empty last line, so these 5 bytes make four lines.
  t.u8(0x31).u8(7).u8(5).str("a\r\rb\r");                     // 11
  // The length is written as its parts: the count, then an identifier and a length byte plus the
  // text for each of the two entries. The first text mixes both kinds of line end; the payload
  // keeps it as it is, while the load notes split it into two Title lines.
  t.u8(0x32).u16(1 + 2 + 5 + 2 + 0).u8(2).u8(0).u8(5).str("A\r\nB\n").u8(9).u8(0);  // 12
  // Three entries of three bytes: type, id and a value saying how the hardware is used. Here 0 is
  // reported as "runs on this machine" and 1 as "uses this hardware". Type 17 has no name in the
  // report, so its bare numbers appear.
  t.u8(0x33).u8(3).u8(0).u8(1).u8(0).u8(4).u8(0).u8(1).u8(17).u8(2).u8(0);           // 13
  // The identification field has a fixed 16 bytes. "POKEs" is filled up with 11 zeros, which must
  // not end up in the string.
  t.u8(0x35).str("POKEs").raw(Bytes(11, 0)).u32(2).str("xy");                       // 14
  // All 16 bytes are used and no zero ends the text, so the reader must stop at the field's width.
  t.u8(0x35).str("ABCDEFGHIJKLMNOP").u32(0);                                         // 15
  // The signature isn't checked while reading: other text is kept as it stands and the parse goes
  // on.
  t.u8(0x5A).str("NOTGLUE").u8(1).u8(20);                                            // 16
  // No entries: the block is its count byte alone and adds no line to the notes.
  t.u8(0x33).u8(0);                                                                  // 17
  auto p = ParseTzx(t);
  // The log is printed on failure because it names the block that stopped the parse.
  ASSERT_EQ(p->status, Status::ok) << ::testing::PrintToString(p->log);
  ASSERT_EQ(p->size(), 18u);

  EXPECT_EQ((*p)[0].Payload<B::TZXPauseCommandBlock>().pauseMs, 0);
  EXPECT_EQ((*p)[1].Payload<B::TZXGroupStartBlock>().name, "");
  EXPECT_EQ((*p)[1].imageLength, 1u);
  EXPECT_EQ((*p)[2].type, T::tzx_group_end);
  EXPECT_EQ((*p)[3].Payload<B::TZXLoopStartBlock>().repetitions, 0);
  EXPECT_TRUE(p->Logged("[TZXC] The loop at block #3 contains 0 iterations and will probably "
                        "prevent this tape from loading correctly"));
  // A loop end has no fields to compare, so the test just asks for its payload under this type.
  // The return block below is treated alike.
  EXPECT_NO_THROW((*p)[4].Payload<B::DummyBlockData>());
  EXPECT_EQ((*p)[5].Payload<B::TZXJumpToBlock>().offset, -3);
  EXPECT_EQ((*p)[6].Payload<B::TZXCallSequence>().offsets, (std::vector<int16_t>{2, -5}));
  EXPECT_NO_THROW((*p)[7].Payload<B::TZXReturnFromSequence>());
  const auto& select = (*p)[8].Payload<B::TZXSelectBlock>();
  ASSERT_EQ(select.entries.size(), 2u);
  EXPECT_EQ(select.entries[0].targetBlock, 6u);   // 8 - 2
  EXPECT_EQ(select.entries[0].text, "A");
  EXPECT_EQ(select.entries[1].targetBlock, 11u);  // beyond nothing checked while reading
  EXPECT_EQ((*p)[9].imageLength, 4u);
  EXPECT_TRUE(p->Logged("[TZXC] Warning: StopTapeIf48K block length is not zero, but 5. It will "
                        "be considered zero for compatibility."));
  EXPECT_EQ((*p)[10].Payload<B::TZXDescriptionBlock>().text, "hi");
  const auto& message = (*p)[11].Payload<B::TZXMessageBlock>();
  EXPECT_EQ(message.lines, (std::vector<std::string>{"a", "", "b", ""}));
  EXPECT_EQ(message.displaySeconds, 7);
  const auto& archive = (*p)[12].Payload<B::TZXArchiveInfoBlock>();
  ASSERT_EQ(archive.entries.size(), 2u);
  EXPECT_EQ(archive.entries[0].text, "A\r\nB\n");
  EXPECT_EQ(archive.entries[1].id, 9);
  EXPECT_EQ((*p)[13].Payload<B::TZXHardwareTypeBlock>().entries.size(), 3u);
  EXPECT_EQ((*p)[14].Payload<B::TZXCustomInfoBlock>().identification, "POKEs");
  EXPECT_EQ((*p)[14].Payload<B::TZXCustomInfoBlock>().data, (Bytes{'x', 'y'}));
  EXPECT_EQ((*p)[15].Payload<B::TZXCustomInfoBlock>().identification, "ABCDEFGHIJKLMNOP");
  const auto& glue = (*p)[16].Payload<B::TZXGlueBlock>();
  EXPECT_EQ(std::string(glue.signature.begin(), glue.signature.end()), "NOTGLUE");
  EXPECT_EQ(glue.minorVersion, 20);
  EXPECT_EQ((*p)[17].imageLength, 1u);

  // The information the readers report into the load notes.
  const std::vector<std::string> notes = {
      "TZX Version 1.20",
      "The loop at block #3 contains 0 iterations and will probably prevent this tape from loading correctly",
      "Warning: StopTapeIf48K block length is not zero, but 5. It will be considered zero for compatibility.",
      "Archive Information:",
      "  Title: A",
      "  Title: B",
      "Hardware type 0 (Computers), id 1 (ZX Spectrum 48k, Plus) runs on this machine",
      "Hardware type 4 (Joysticks), id 0 (Kempston) uses this hardware",
      "Hardware type 17, id 2 runs on this machine",
      "Custom Info present: POKEs",
      "Custom Info present: ABCDEFGHIJKLMNOP",
  };
  // The whole list is compared, so an extra line, a missing one or a changed order fails. The
  // description and message blocks report nothing here, nor does the archive entry with an empty
  // text.
  EXPECT_EQ(p->notes.notes, notes);
}

// One failing block after a good one: its report, the container's line, the
// status, and the good block kept.
TEST(TzxReader, MalformedBlocksReportAndStop) {
  // One broken block. Its bytes run to the end of the file, so what is missing really is missing
  // and can't be borrowed from a following block.
  struct Case {
    const char* name;
    Bytes block;  // identifier and body, to the end of the file
    std::vector<std::string> lines;  // after "TZX Version", without tags
  };
  auto b = [](std::initializer_list<unsigned> v) {
    Bytes out;
    for (unsigned x : v) out.push_back(static_cast<uint8_t>(x));
    return out;
  };
  // The tone written first is block 0, so the broken one is block 1. The number is padded to two
  // places, which explains the space after "#".
  const std::string err = "Error parsing TZX block # 1";
  // Many cases sit right at a limit. "std lying" has 4 fixed bytes and states 100 more, 104 in
  // all, with 50 left. "csw exact 14" has its fixed fields complete but not one coded byte. "gen
  // data code" holds 0x30, read from the top as 2-bit codes 0 and 3, and 3 is outside an alphabet
  // of 3. "select negative" is block 1 with offset -2, which gives block -1. "custom lying" states
  // more than the 30 bytes of the whole body, "custom short" one more than the 10 after its
  // fields, and their reports differ.
  const std::vector<Case> cases = {
      {"std short", b({0x10, 1, 2, 3}), {"StandardSpeedData is not large enough to be valid (only 3 bytes)", err}},
      {"std lying", [] { Builder x; x.u8(0x10).u16(0).u16(100).raw(Bytes(46, 0)); return x.b; }(),
       {"StandardSpeedData is not large enough to be valid (reported block length 104 is greater than the 50 remaining bytes", err}},
      {"turbo", b({0x11, 0, 0}), {"TurboSpeedDataBlock block is not large enough for a valid .tzx file", err}},
      {"tone", b({0x12, 0, 0, 0}), {"Pure Tone block is not large enough to be valid", err}},
      {"pulses", b({0x13, 2, 0, 0, 0}), {"Pulse Sequence block is not large enough to be valid", err}},
      {"pure bits 9 and short", b({0x14, 0, 0, 0, 0, 9, 0, 0, 5, 0, 0}), {"PureDataBlock block is not large enough for a valid .tzx file", err}},
      {"direct bits 9 and short", b({0x15, 0, 0, 0, 0, 9, 5, 0, 0}), {"Insufficient bytes for Direct Recording block", err}},
      {"csw exact 14", b({0x18, 10, 0, 0, 0, 0, 0, 0x44, 0xAC, 0, 1, 0, 0, 0, 0}), {"Insufficient bytes remaining in file for a CSW Block", err}},
      {"csw L 5", b({0x18, 5, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}), {"Invalid CSW block length of 9", err}},
      {"csw rate 0", b({0x18, 11, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 3}), {"Invalid .csw sample rate of 0", err}},
      {"gen short", b({0x19, 14, 0, 0, 0}), {"Insufficient bytes remaining in file for a Generalised Data Block", err}},
      // A block length too small for its own fixed fields.
      {"gen tiny", [] { Builder x; x.u8(0x19).u32(4).raw(Bytes(20, 0)); return x.b; }(), {"Invalid Generalised Data Block length of 8", err}},
      {"gen pilot table", [] { Builder x; x.u8(0x19).u32(14 + 3).u16(0).u32(1).u8(2).u8(1).u32(0).u8(0).u8(0).raw(Bytes(3, 0)); return x.b; }(), {err}},
      {"gen pilot symbol", [] { Builder x; x.u8(0x19).u32(14 + 3 + 3).u16(0).u32(1).u8(1).u8(1).u32(0).u8(0).u8(0).u8(0).u16(5).u8(1).u16(1); return x.b; }(),
       {"Generalised Data Block pilot run #0 names symbol 1 outside its alphabet of 1", err}},
      {"gen data code", [] { Builder x; x.u8(0x19).u32(14 + 9 + 1).u16(0).u32(0).u8(0).u8(0).u32(2).u8(1).u8(3).u8(0).u16(1).u8(0).u16(2).u8(0).u16(3).u8(0x30); return x.b; }(),
       {"Generalised Data Block data symbol #1 is 3, outside its alphabet of 3", err}},
      {"pause", b({0x20, 0}), {"Pause block is not large enough for a valid .tzx file", err}},
      {"group", b({0x21, 3, 'a', 'b'}), {"Group Start block is not large enough to be valid", err}},
      {"jump", b({0x23, 1}), {"Insufficient bytes remaining in file for Jump-To block", err}},
      {"loop", b({0x24}), {"Loop Start block is not large enough to be valid", err}},
      {"call count 0 at end", b({0x26, 0, 0}), {"Insufficient bytes remaining in file for a Call Sequence block", err}},
      {"call", b({0x26, 2, 0, 1, 0, 2}), {"Insufficient bytes remaining in file for a Call Sequence block", err}},
      {"select short", b({0x28, 5, 0, 1}), {"Insufficient bytes for Select block", err}},
      {"select L 0", b({0x28, 0, 0}), {"Integrity error in Select block", err}},
      {"select none", b({0x28, 1, 0, 0}), {"No selections present for Select block", err}},
      {"select L long", b({0x28, 6, 0, 1, 1, 0, 1, 'A', 0}), {"Integrity error in Select block", err}},
      {"select L short", b({0x28, 4, 0, 1, 1, 0, 1, 'A'}), {"Integrity error in Select block", err}},
      {"select negative", b({0x28, 4, 0, 1, 0xFE, 0xFF, 0}), {"Select block choice entry # 0 has invalid block #-1", err}},
      {"stop48", b({0x2A, 0, 0, 0}), {"Invalid StopTapeIf48K block length", err}},
      {"glue", b({0x5A, 'X', 'T', 'a', 'p', 'e', '!', 0x1A, 1}), {"Insufficient bytes remaining in file for Glue block", err}},
      {"text", b({0x30, 3, 'a'}), {"Insufficient bytes remaining in file for a Text Description block", err}},
      {"message", b({0x31, 5}), {"Insufficient bytes for Message block", err}},
      {"archive", b({0x32, 9, 0}), {"Archive info block is not large enough to be valid", err}},
      {"hardware", b({0x33, 2, 0, 1, 0}), {"Insufficient bytes remaining in file for Hardware block", err}},
      {"custom", b({0x35, 'a'}), {"Insufficient bytes for Custom Info", err}},
      {"custom lying", [] { Builder x; x.u8(0x35).raw(Bytes(16, 'a')).u32(31).raw(Bytes(10, 0)); return x.b; }(), {"Invalid Custom Info length: 31", err}},
      {"custom short", [] { Builder x; x.u8(0x35).raw(Bytes(16, 'a')).u32(11).raw(Bytes(10, 0)); return x.b; }(), {"Insufficient bytes for Custom Info: 11", err}},
      // A set-signal-level block too short to hold its level.
      {"set level L 0", b({0x2B, 0, 0, 0, 0, 0}), {"Invalid Set Signal Level block length of 0", err}},
      {"unsupported 05", b({0x05}), {"Unsupported .tzx block type of 0x5", err}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Builder t = Tzx();
    // A good tone goes first, so the test can tell "stops at the broken block" from "throws the
    // tape away".
    t.u8(0x12).u16(100).u16(2).raw(c.block);
    auto p = ParseTzx(t);
    EXPECT_EQ(p->status, Status::malformed);
    EXPECT_EQ(p->size(), 1u);
    // Skips the version line, which the reader logs before any block.
    std::vector<std::string> tail(p->log.begin() + 1, p->log.end());
    std::vector<std::string> expected;
    for (const auto& l : c.lines) {
      // The complaint about the CSW sample rate is logged under the CASS tag, while the length
      // checks before it use TZXC. The tag is chosen here from the start of the text, so the table
      // can leave tags out.
      const bool fromDeck = l.rfind("End ", 0) == 0 || l.rfind("Invalid .csw", 0) == 0;
      expected.push_back(std::string(fromDeck ? "[CASS] " : "[TZXC] ") + l);
    }
    // Comparing the whole tail also proves that nothing is logged after the container's error
    // line.
    EXPECT_EQ(tail, expected);
  }
}

// Blocks the format leaves open that other readers take: an empty direct
// recording, ends of a loop or a group that was never opened, and "used
// bits" values outside 1 to 8. Each is kept with a warning and plays as they
// play it. (Nested loops and groups, which the format rules out, stay
// refused above.)
TEST(TzxReader, OddBlocksOtherReadersTakeAreKept) {
  auto b = [](std::initializer_list<unsigned> v) {
    Bytes out;
    for (unsigned x : v) out.push_back(static_cast<uint8_t>(x));
    return out;
  };
  // A block that is taken in spite of its odd contents, the line it must log, and a function that
  // checks how the block was stored.
  struct Case {
    const char* name;
    Bytes block;
    std::string warning;  // without the tag
    std::function<void(const CassetteBlock&)> check;
  };
  // A used-bits value of 0 has two meanings. In a direct recording the last byte holds no samples,
  // so AA 55 is stored as AA alone with 8 bits used. In a Pure Data block it stands for a full
  // byte, so AA stays and the value becomes 8. A value of 9 is cut to 8 and drops no byte. A group
  // end uses the same payload type as a group start; with no group open, its name is empty.
  const std::vector<Case> cases = {
      {"direct empty", b({0x15, 79, 0, 0xF4, 1, 8, 0, 0, 0}),
       "[TZXC] Direct Recording block # 1 holds no samples: only its pause is played",
       [](const CassetteBlock& x) {
         EXPECT_TRUE(x.Payload<B::TZXDirectRecordingBlock>().samples.empty());
         EXPECT_EQ(x.Payload<B::TZXDirectRecordingBlock>().pauseMs, 500);
       }},
      {"direct bits 0", b({0x15, 79, 0, 0, 0, 0, 2, 0, 0, 0xAA, 0x55}),
       "[TZXC] Direct Recording block # 1: 'Used bits in last byte' value of 0: its last byte "
       "holds no samples",
       [](const CassetteBlock& x) {
         EXPECT_EQ(x.Payload<B::TZXDirectRecordingBlock>().samples, (Bytes{0xAA}));
         EXPECT_EQ(x.Payload<B::TZXDirectRecordingBlock>().usedBitsInLastByte, 8);
       }},
      {"direct bits 9", b({0x15, 79, 0, 0, 0, 9, 2, 0, 0, 0xAA, 0x55}),
       "[TZXC] Direct Recording block # 1: 'Used bits in last byte' value of 9 taken as 8",
       [](const CassetteBlock& x) {
         EXPECT_EQ(x.Payload<B::TZXDirectRecordingBlock>().samples, (Bytes{0xAA, 0x55}));
       }},
      {"pure bits 0", b({0x14, 0x57, 3, 0xAE, 6, 0, 0, 0, 1, 0, 0, 0xAA}),
       "[TZXC] Pure Data block # 1: 'Used bits in last byte' value of 0 taken as 8",
       [](const CassetteBlock& x) {
         EXPECT_EQ(x.Payload<B::TZXPureDataBlock>().usedBitsInLastByte, 8);
         EXPECT_EQ(x.Payload<B::TZXPureDataBlock>().data, (Bytes{0xAA}));
       }},
      {"group end outside", b({0x22}),
       "[CASS] End group block #1 found while outside of a group: it is ignored",
       [](const CassetteBlock& x) { EXPECT_EQ(x.Payload<B::TZXGroupStartBlock>().name, ""); }},
      {"loop end outside", b({0x25}),
       "[CASS] End loop block #1 found while outside of a loop: it is ignored",
       [](const CassetteBlock& x) { EXPECT_EQ(x.type, CassetteBlockType::tzx_loop_end); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Builder t = Tzx();
    // The odd block stands between two tones. Three blocks in the list mean that the reader
    // stepped over it by the right number of bytes and found the second tone.
    t.u8(0x12).u16(100).u16(2).raw(c.block).u8(0x12).u16(100).u16(2);
    auto p = ParseTzx(t);
    ASSERT_EQ(p->status, Status::ok);
    ASSERT_EQ(p->size(), 3u);
    EXPECT_TRUE(p->Logged(c.warning)) << ::testing::PrintToString(p->log);
    // Index 1 is the odd block; 0 and 2 are the tones.
    c.check((*p)[1]);
  }
}

// The archive block states its size twice, as a byte length and as a count of strings, and the two
// may disagree. The length sets the limit: too few strings for the count is only a warning, but a
// string that runs past the length is an error.
TEST(TzxReader, ArchiveInfoCountsAndOverruns) {
  // Count 3 but L holds two entries, the second an empty comment that ends
  // the block exactly (it is kept): a warning (log only), both kept, and the
  // next block read right after the L + 2 bytes.
  Builder t = Tzx();
  // The length of 6 is the count byte, 3 bytes for the title "T" and 2 for the empty comment,
  // which leaves nothing for the third string the count promises.
  t.u8(0x32).u16(1 + 3 + 2).u8(3).u8(0).u8(1).str("T").u8(255).u8(0);
  // The smallest archive block, just a count of 0. It would not be recognised if the reader had
  // left the first block at the wrong byte.
  t.u8(0x32).u16(1).u8(0);
  auto p = ParseTzx(t);
  ASSERT_EQ(p->status, Status::ok);
  ASSERT_EQ(p->size(), 2u);
  EXPECT_EQ((*p)[0].Payload<B::TZXArchiveInfoBlock>().entries.size(), 2u);
  EXPECT_TRUE(p->Logged("[TZXC] Only 2 of the expected 3 strings were processed, suggesting a "
                        "possible malformed .tzx file"));
  const std::vector<std::string> notes = {"TZX Version 1.20", "Archive Information:", "  Title: T"};
  EXPECT_EQ(p->notes.notes, notes);  // count 0 reports nothing; the warning is log only

  // An entry one byte longer than its block fails even when the file goes on.
  Builder over = Tzx();
  // The length of 5 covers the count, the identifier, the text length and "ab". The text claims 3
  // bytes, and its third would be 0x30, the identifier of the next block. That byte exists in the
  // file, so a check against the end of the file alone would not notice.
  over.u8(0x32).u16(1 + 2 + 2).u8(1).u8(0).u8(3).str("ab").u8(0x30).u8(0);
  auto q = ParseTzx(over);
  EXPECT_EQ(q->status, Status::malformed);
  EXPECT_TRUE(q->Logged("[TZXC] Archive string #0 exceeds the reported archive block size"));
  // Block 0 is the one reported, so the error was found in the archive block itself and not later
  // in its neighbour.
  EXPECT_EQ(q->notes.notes.back(), "Error parsing TZX block # 0");
}

// With logLevel 1 the reader adds a line for a block before reading it, and with the default
// settings it doesn't. The tape is long enough to show the block number with one digit and with
// two.
TEST(TzxReader, BlockTraceFollowsTheSetting) {
  Builder t = Tzx();
  t.u8(0x10).u16(0).u16(0);
  for (int i = 0; i < 12; ++i) t.u8(0x12).u16(1).u16(1);
  // One data block and twelve tones are blocks 0 to 12, so this one is number 13. It has no pause
  // bytes after its identifier and therefore fails.
  t.u8(0x20);
  TapeReadSettings verbose;
  verbose.logLevel = 1;
  auto p = ParseTzx(t, verbose);
  EXPECT_EQ(p->status, Status::malformed);
  // The type is shown in decimal, so 0x10 appears as 16. The offset is that of the identifier,
  // right behind the ten header bytes, and not the imageOffset, which would be 11. Note 0 is the
  // version line.
  EXPECT_EQ(p->notes.notes[1], "Parsing TZX block # 0, type #16 at offset 10");
  EXPECT_EQ(p->notes.notes.back(), "Error parsing TZX block #13");
  auto quiet = ParseTzx(Builder(Tzx()).u8(0x12).u16(1).u16(1));
  // Only the version line is left when the trace is off.
  EXPECT_EQ(quiet->notes.notes.size(), 1u);
}

// A group start refused by the block list stops the file there.
TEST(TzxReader, NestedGroupStopsTheParse) {
  Builder t = Tzx();
  // The second start comes while "A" is still open. The block list refuses it, and the reader
  // stops there, so the group end behind it is never reached and "A" is the one block kept.
  t.u8(0x21).u8(1).str("A").u8(0x21).u8(1).str("B").u8(0x22);
  auto p = ParseTzx(t);
  EXPECT_EQ(p->status, Status::malformed);
  EXPECT_EQ(p->size(), 1u);
  const std::vector<std::string> tail = {"[CASS] Nested group found while in group: A",
                                         "[TZXC] Error parsing TZX block # 1"};
  EXPECT_EQ(std::vector<std::string>(p->log.end() - 2, p->log.end()), tail);
}

// The rare blocks, written by our builders, against tzxlist's listing.
// Normalised: tzxlist shows a select offset as an unsigned 16-bit number and
// the message's display time in thousands; it has no call/return blocks and
// swallows glue blocks, so those are left out here.
TEST(TzxReader, RareBlocksMatchTzxlist) {
  VELV_REQUIRE_TOOL("tzxlist");
  // Eighteen blocks whose values differ from field to field where possible, so that two swapped
  // fields would show in the comparison. The jump, at index 11, goes back to the pause inside the
  // loop, and the select block's choices lead to blocks 11 and 14.
  Builder t = Tzx();
  t.u8(0x11).u16(2000).u16(600).u16(700).u16(800).u16(1600).u16(3000).u8(6).u16(500).u24(3).u8(1).u8(2).u8(3);
  t.u8(0x12).u16(1234).u16(55);
  t.u8(0x13).u8(3).u16(100).u16(200).u16(300);
  t.u8(0x14).u16(855).u16(1710).u8(3).u16(250).u24(2).u8(0xAA).u8(0xE0);
  t.u8(0x15).u16(79).u16(10).u8(5).u24(2).u8(0xF0).u8(0x0F);
  t.u8(0x20).u16(20);
  t.u8(0x21).u8(3).str("grp").u8(0x22);
  t.u8(0x24).u16(3).u8(0x20).u16(20).u8(0x25);
  t.u8(0x23).u16(static_cast<uint16_t>(-2));
  t.u8(0x28).u16(8).u8(2).u16(0xFFFF).u8(1).str("A").u16(2).u8(0);
  t.u8(0x2A).u32(0);
  t.u8(0x30).u8(4).str("note");
  t.u8(0x31).u8(5).u8(3).str("a b");
  t.u8(0x33).u8(1).u8(0).u8(1).u8(0);
  t.u8(0x35).str("POKEs").raw(Bytes(11, 0)).u32(2).str("xy");
  auto p = ParseTzx(t);
  ASSERT_EQ(p->status, Status::ok);
  const auto listed = TzxList(WriteTemp(t.b, "rare.tzx"));
  // The loop below uses one index for both lists, so their lengths must agree before anything is
  // compared.
  ASSERT_EQ(listed.size(), p->size());
  for (std::size_t i = 0; i < listed.size(); ++i) {
    SCOPED_TRACE(i);
    const auto& block = (*p)[i];
    EXPECT_EQ(listed[i].type, static_cast<unsigned>(block.type));
    // The tone, for example, is 55 * 1234 = 67870 T-states, about 0.0194 s at 3.5 MHz. A listed
    // block without a readable duration gives -1 and fails here, since a playing time can't be
    // negative.
    EXPECT_NEAR(PlayingSeconds(block), ListedSeconds(listed[i]), 0.006);
    const auto& l = listed[i];
    switch (block.type) {
      case T::tzx_turbo_speed_data: {
        const auto& x = block.Payload<B::TZXTurboSpeedDataBlock>();
        // The line is compared whole, with its two leading spaces, because it has no "key: " part
        // that Field could look for.
        EXPECT_EQ(l.lines[1], "  " + std::to_string(x.pilotPulseCount) + " pilot pulses of " +
                                  std::to_string(x.pilotPulse) + " tstates");
        EXPECT_EQ(l.Field("Sync pulses of " + std::to_string(x.sync1Pulse) + " and " +
                          std::to_string(x.sync2Pulse) + " tstates").size(), 0u);
        EXPECT_EQ(l.Field("Data length"), std::to_string(x.data.size()) + " bytes (" +
                                              std::to_string(x.usedBitsInLastByte) + " bits in last byte used)");
        EXPECT_EQ(l.Field("Pause length"), std::to_string(x.pauseMs) + " ms");
        break;
      }
      case T::tzx_pure_tone: {
        const auto& x = block.Payload<B::TZXPureToneBlock>();
        EXPECT_EQ(l.lines[1], "  " + std::to_string(x.pulseCount) + " pulses of " +
                                  std::to_string(x.pulseLength) + " tstates");
        break;
      }
      case T::tzx_pulse_sequence: {
        const auto& x = block.Payload<B::TZXPulseSequenceBlock>();
        // One line comes before the pulses, then one line for each pulse. The size is asserted
        // first because the loop indexes lines by pulse number.
        ASSERT_EQ(l.lines.size(), 1 + x.pulses.size());
        for (std::size_t k = 0; k < x.pulses.size(); ++k) {
          EXPECT_NE(l.lines[1 + k].find("length " + std::to_string(x.pulses[k]) + " tstates"), std::string::npos);
        }
        break;
      }
      case T::tzx_pure_data: {
        const auto& x = block.Payload<B::TZXPureDataBlock>();
        EXPECT_EQ(l.Field("Data bits are " + std::to_string(x.zeroPulse) + " (reset) and " +
                          std::to_string(x.onePulse) + " (set) tstates").size(), 0u);
        EXPECT_EQ(l.Field("Data length"), std::to_string(x.data.size()) + " bytes (" +
                                              std::to_string(x.usedBitsInLastByte) + " bits in last byte used)");
        EXPECT_EQ(l.Field("Pause length"), std::to_string(x.pauseMs) + " ms");
        break;
      }
      case T::tzx_direct_recording: {
        const auto& x = block.Payload<B::TZXDirectRecordingBlock>();
        EXPECT_EQ(l.Field("Length"), std::to_string(x.samples.size()) + " bytes");
        EXPECT_EQ(l.Field("Bits in last byte"), std::to_string(x.usedBitsInLastByte));
        EXPECT_EQ(l.Field("Each bit is " + std::to_string(x.tStatesPerSample) + " tstates").size(), 0u);
        break;
      }
      case T::tzx_pause_command:
        EXPECT_EQ(l.Field("Length"), std::to_string(block.Payload<B::TZXPauseCommandBlock>().pauseMs) + " ms");
        break;
      case T::tzx_group_start:
        EXPECT_EQ(l.Field("Name"), block.Payload<B::TZXGroupStartBlock>().name);
        break;
      case T::tzx_loop_start:
        EXPECT_EQ(l.Field("Count"), std::to_string(block.Payload<B::TZXLoopStartBlock>().repetitions));
        break;
      case T::tzx_jump_to_block:
        // The jump offset is compared as a signed number, -2 here, unlike the select offsets
        // below.
        EXPECT_EQ(l.Field("Offset"), std::to_string(block.Payload<B::TZXJumpToBlock>().offset));
        break;
      case T::tzx_select_block: {
        const auto& x = block.Payload<B::TZXSelectBlock>();
        ASSERT_EQ(l.lines.size(), 1 + x.entries.size());
        for (std::size_t k = 0; k < x.entries.size(); ++k) {
          // The payload holds absolute block numbers, so the block's own index is taken off to get
          // back the offset in the file. For the first choice that is 11 - 12 = -1, which as an
          // unsigned 16-bit number is 65535.
          const auto offset = static_cast<uint16_t>(x.entries[k].targetBlock - block.index);
          char expect[64];
          std::snprintf(expect, sizeof expect, "  Choice %2zu: Offset %u: ", k, offset);
          EXPECT_EQ(l.lines[1 + k], expect + x.entries[k].text);
        }
        break;
      }
      case T::tzx_text_description:
        EXPECT_EQ(l.Field("Comment"), block.Payload<B::TZXDescriptionBlock>().text);
        break;
      case T::tzx_message: {
        const auto& x = block.Payload<B::TZXMessageBlock>();
        // The message has no carriage return, so its first line is the whole text.
        EXPECT_EQ(l.Field("Comment"), x.lines[0]);
        EXPECT_EQ(l.Field("Display for " + std::to_string(x.displaySeconds * 1000) + " seconds").size(), 0u);
        break;
      }
      case T::tzx_custom_info: {
        const auto& x = block.Payload<B::TZXCustomInfoBlock>();
        EXPECT_EQ(l.Field("Description"), x.identification);
        EXPECT_EQ(l.Field("Length"), std::to_string(x.data.size()) + " bytes");
        break;
      }
      // Group ends, loop ends, the 48K stop and the hardware block have just their type and
      // running time compared.
      default:
        break;
    }
  }
}

// A generalised data block against tzxlist: its tables, and its running time.
TEST(TzxReader, GeneralisedDataMatchesTzxlist) {
  VELV_REQUIRE_TOOL("tzxlist");
  Builder body;
  // Two pilot runs over a pilot alphabet of two, then nine data symbols over a data alphabet of
  // two, which makes one bit per symbol.
  body.u16(50).u32(2).u8(2).u8(2).u32(9).u8(1).u8(2);
  body.u8(0).u16(2168).u16(0).u8(1).u16(667).u16(735);
  body.u8(0).u16(100).u8(1).u16(1);
  body.u8(0).u16(855).u8(0).u16(1710);
  // Read from the top bit, these bytes give 1 0 1 0 0 1 0 1 and then 1: five long pulses of 1710
  // and four short ones of 855, or 11970 T-states. The pilot before them is 100 * 2168 + 667 + 735
  // = 218202. The seven bits left in the last byte are filling.
  body.u8(0xA5).u8(0x80);
  Builder t = Tzx();
  t.u8(0x19).u32(static_cast<uint32_t>(body.b.size())).raw(body.b);
  auto p = ParseTzx(t);
  ASSERT_EQ(p->status, Status::ok);
  const auto listed = TzxList(WriteTemp(t.b, "gen.tzx"));
  ASSERT_EQ(listed.size(), 1u);
  const auto& g = (*p)[0].Payload<B::TZXGeneralisedDataBlock>();
  const auto& l = listed[0];
  EXPECT_EQ(l.Field("Pause length"), std::to_string(g.pauseMs) + " ms");
  std::vector<std::string> symbols;
  for (const auto& line : l.lines) {
    // Cut from the word "Symbol" on, so the indentation of the listing doesn't matter.
    if (line.find("Symbol ") != std::string::npos) symbols.push_back(line.substr(line.find("Symbol ")));
  }
  std::vector<std::string> ours;
  // The listing gives the pilot table before the data table, and both number their symbols from 0,
  // so this order must be kept for the lists to match.
  for (const auto* table : {&g.pilotSymbols, &g.dataSymbols}) {
    for (std::size_t k = 0; k < table->size(); ++k) {
      std::string line = "Symbol " + std::to_string(k) + ": type " + std::to_string((*table)[k].flags) +
                         "; pulse lengths:";
      for (auto v : (*table)[k].pulses) line += " " + std::to_string(v);
      // tzxlist puts a space after the last pulse as well, so the expected line needs one too.
      ours.push_back(line + " ");
    }
  }
  EXPECT_EQ(symbols, ours);
  // The two spaces belong to the key: the run number is padded to two places.
  EXPECT_EQ(l.Field("Repeat  0"), "symbol 0 repeated 100 times");
  EXPECT_EQ(l.Field("Repeat  1"), "symbol 1 repeated 1 times");
  EXPECT_NEAR(PlayingSeconds((*p)[0]), ListedSeconds(l), 0.006);
}

// The shared TZX tapes against tzxlist: kinds, data lengths, pauses, texts.
TEST(TzxReader, SharedTapesMatchTzxlist) {
  VELV_REQUIRE_TOOL("tzxlist");
  // Real tapes, in contrast to the images built above, so block orders and sizes occur here that
  // the builders don't produce.
  for (const char* name : {"explodingplanets.tzx", "fightjump.tzx", "worldspace.tzx"}) {
    SCOPED_TRACE(name);
    const auto path = velvtest::SharedPath(std::string("testdata/tapes/") + name);
    const auto raw = velvtest::ReadFileBytes(path);
    auto p = ParseWith(FileType::tzx, Bytes(raw.begin(), raw.end()));
    ASSERT_EQ(p->status, Status::ok);
    const auto listed = TzxList(path.string());
    ASSERT_EQ(listed.size(), p->size());
    for (std::size_t i = 0; i < listed.size(); ++i) {
      const auto& block = (*p)[i];
      EXPECT_EQ(listed[i].type, static_cast<unsigned>(block.type));
      EXPECT_NEAR(PlayingSeconds(block), ListedSeconds(listed[i]), 0.006);
      // Standard data and descriptions are compared by content; other kinds on these tapes by type
      // and running time alone.
      if (block.type == T::tzx_standard_speed_data) {
        const auto& x = block.Payload<B::TZXStandardSpeedDataBlock>();
        // Only the length of the data is checked, as the listing is not searched for the bytes
        // themselves.
        EXPECT_EQ(listed[i].Field("Block length"), std::to_string(x.data.size()) + " bytes");
        EXPECT_EQ(listed[i].Field("Pause length"), std::to_string(x.pauseMs) + " ms");
      } else if (block.type == T::tzx_text_description) {
        EXPECT_EQ(listed[i].Field("Comment"), block.Payload<B::TZXDescriptionBlock>().text);
      }
    }
  }
}

// tapeconv turns a TAP into a TZX of standard-speed blocks: the same data,
// block for block, as the TAP reader gives.
TEST(TzxReader, TapeconvTapToTzxKeepsEveryBlock) {
  VELV_REQUIRE_TOOL("tapeconv");
  const auto tap = velvtest::SharedPath("testdata/tapes/lotto-6-49.tap");
  const auto tzx = velvtest::MakeTempDir("conv") / "lotto.tzx";
  // The paths are quoted for the shell, and the exit code must be 0 before the converted file is
  // read.
  ASSERT_EQ(velvtest::RunCommand("tapeconv '" + tap.string() + "' '" + tzx.string() + "' 2>&1"), 0);
  const auto tapRaw = velvtest::ReadFileBytes(tap);
  const auto tzxRaw = velvtest::ReadFileBytes(tzx);
  auto a = ParseWith(FileType::tap, Bytes(tapRaw.begin(), tapRaw.end()));
  auto b = ParseWith(FileType::tzx, Bytes(tzxRaw.begin(), tzxRaw.end()));
  ASSERT_EQ(b->status, Status::ok);
  std::vector<Bytes> fromTap, fromTzx;
  for (const auto& block : a->list.Blocks()) fromTap.push_back(block.Payload<B::TAPBlock>().data);
  for (const auto& block : b->list.Blocks()) {
    // Blocks of other kinds in the converted file are passed over, so they can't upset the
    // comparison.
    if (block.type == T::tzx_standard_speed_data) {
      fromTzx.push_back(block.Payload<B::TZXStandardSpeedDataBlock>().data);
    }
  }
  // Compares number, order and bytes of the blocks at once.
  EXPECT_EQ(fromTzx, fromTap);
}

// A TZX image named .tap is read as TZX after the TAP reader's model report.
TEST(TzxReader, TzxBytesUnderAnotherTapeExtension) {
  Builder t = Tzx();
  t.u8(0x12).u16(1).u16(1);
  TapeLoadNoteList notes;
  TapeBlockList list(&notes);
  // The caller asks for TAP, but the bytes carry the TZX signature. ParseTapeImage then reads them
  // as TZX and says so in readAsTZX, so the file type passed in doesn't tell which reader filled
  // the list.
  const auto result = ParseTapeImage(Source(t.b, "game.TAP"), FileType::tap, list);
  EXPECT_EQ(result.status, Status::ok);
  EXPECT_TRUE(result.readAsTZX);
  EXPECT_EQ(list.Size(), 1u);
  ASSERT_GE(notes.notes.size(), 2u);
  // $5A is the "Z" that opens the TZX signature, seen by the TAP reader as a block's first byte.
  EXPECT_EQ(notes.notes[0], "The tape image's first block is not a header (first byte is $5A)");
  EXPECT_EQ(notes.notes[1], "This appears to be a .tzx file with an incorrect extension. It will be loaded as a .tzx file.");

  // A failed parse leaves the list empty; an unsupported type is refused.
  Builder bad = Tzx();
  // A good tone followed by a bare 0x2B with no length. ParseWith would keep the tone;
  // ParseTapeImage clears the list, so a caller never sees half a tape.
  bad.u8(0x12).u16(1).u16(1).u8(0x2B);
  EXPECT_EQ(ParseTapeImage(Source(bad.b, "x.tzx"), FileType::tzx, list).status, Status::malformed);
  EXPECT_EQ(list.Size(), 0u);
  // The bytes are the same valid TZX image as above. The type alone decides here: contents don't
  // rescue a file passed as a disk image.
  EXPECT_EQ(ParseTapeImage(Source(t.b, "x.dsk"), FileType::dsk, list).status, Status::unsupported);
  EXPECT_EQ(notes.notes.back(), "Unable to load unsupported tape image: x.dsk");
}

}  // namespace

namespace {

// The whole-image parse refuses an image without blocks and warns about a
// group or loop left open, with the tape kept.
TEST(TapeImageParse, EmptyImagesFailAndOpenStructuresWarn) {
  TapeLoadNoteList notes;
  TapeBlockList list(&notes);
  // The length word is 0x13 = 19, but three bytes follow, so no block is complete.
  EXPECT_EQ(ParseTapeImage(Source({0x13, 0, 0, 0, 0}, "a.tap"), FileType::tap, list).status, Status::malformed);
  EXPECT_EQ(notes.notes.back(), "The tape image doesn't appear to contain any valid blocks");
  // The TZX reader itself calls a header without blocks ok, as HeaderSignatureAndVersion shows.
  // Refusing it is the work of ParseTapeImage.
  EXPECT_EQ(ParseTapeImage(Source(Tzx().b, "a.tzx"), FileType::tzx, list).status, Status::malformed);

  Builder t = Tzx();
  // A group start, a loop start and a tone, with neither end block. The open structures cost a
  // warning each, not the tape.
  t.u8(0x21).u8(1).str("G").u8(0x24).u16(2).u8(0x12).u16(1).u16(1);
  // The notes collect over several parses, because the list keeps reporting into the same object.
  notes.notes.clear();
  const auto result = ParseTapeImage(Source(t.b, "a.tzx"), FileType::tzx, list);
  EXPECT_EQ(result.status, Status::ok);
  EXPECT_EQ(list.Size(), 3u);
  // The tape starts at its first block after a successful parse.
  EXPECT_EQ(list.currentBlock, 0u);
  const std::vector<std::string> tail = {"Warning - Group block open at end of tape image",
                                         "Warning - Loop block open at end of tape image"};
  EXPECT_EQ(std::vector<std::string>(notes.notes.end() - 2, notes.notes.end()), tail);
}

}  // namespace

namespace {

// Set signal level is read; a block of a later identifier from 0x28 on is
// passed over by its stated length with a warning, unless that runs past the
// end of the file.
TEST(TzxReader, SetSignalLevelAndLaterBlocksPassedByTheirLength) {
  Builder t = Tzx();
  // The length of 1 covers the level byte only. The block takes 6 bytes with its identifier, so
  // the unknown block after it starts at 16, the offset given in the warning.
  t.u8(0x2B).u32(1).u8(1);
  t.u8(0x40).u32(3).u8(9).u8(9).u8(9);
  t.u8(0x2B).u32(1).u8(0);
  t.u8(0x12).u16(100).u16(2);
  auto p = ParseTzx(t);
  ASSERT_EQ(p->status, Status::ok);
  // Four blocks in the file and three in the list: the one passed over leaves no entry. The 7
  // bytes in the warning are its 4 length bytes and 3 bytes of contents.
  ASSERT_EQ(p->size(), 3u);
  EXPECT_EQ((*p)[0].type, CassetteBlockType::tzx_set_signal_level);
  EXPECT_TRUE((*p)[0].Payload<CassetteBlock::TZXSetSignalLevelBlock>().high);
  EXPECT_FALSE((*p)[1].Payload<CassetteBlock::TZXSetSignalLevelBlock>().high);
  EXPECT_EQ((*p)[2].type, CassetteBlockType::tzx_pure_tone);
  EXPECT_TRUE(p->Logged("[TZXC] Skipping unsupported .tzx block type of 0x40 (7 bytes) at offset 16"));

  Builder past = Tzx();
  // States 10 bytes and has 1, so the next identifier can't be found and the parse must fail.
  // Identifier 0x05, in MalformedBlocksReportAndStop, is refused outright and not passed over.
  past.u8(0x12).u16(100).u16(2).u8(0x29).u32(10).u8(1);
  auto q = ParseTzx(past);
  EXPECT_EQ(q->status, Status::malformed);
  EXPECT_TRUE(q->Logged(
      "[TZXC] Unsupported .tzx block type of 0x29 whose length runs past the end of the file"));
}

// Jump, call and select offsets count the blocks of the file: a block passed
// over still counts, and a target that is one stands for the block after it.
TEST(TzxReader, TargetsAcrossPassedOverBlocksCountTheFilesBlocks) {
  // Turns a signed offset into the 16 bits to be written: -2 becomes 0xFFFE.
  auto offset = [](int v) { return static_cast<uint16_t>(static_cast<int16_t>(v)); };
  Builder t = Tzx();
  t.u8(0x12).u16(100).u16(2);                                // file 0, list 0
  t.u8(0x40).u32(1).u8(0);                                   // file 1, passed over
  t.u8(0x23).u16(offset(-2));                                // file 2, list 1: to file 0
  t.u8(0x26).u16(2).u16(offset(2)).u16(offset(-2));          // file 3, list 2: files 5 and 1
  t.u8(0x41).u32(0);                                         // file 4, passed over
  t.u8(0x28).u16(1 + 3 + 1 + 3 + 1).u8(2);                   // file 5, list 3
  t.u16(offset(1)).u8(1).u8('a').u16(offset(-5)).u8(1).u8('b');  // files 6 and 0
  t.u8(0x12).u16(100).u16(2);                                // file 6, list 4
  t.u8(0x23).u16(offset(5));                                 // file 7, list 5: past the end
  auto p = ParseTzx(t);
  ASSERT_EQ(p->status, Status::ok);
  ASSERT_EQ(p->size(), 6u);
  // The file says -2, from block 2 to block 0. In the list the jump is entry 1 and the tone entry
  // 0, so the stored offset becomes -1.
  EXPECT_EQ((*p)[1].Payload<B::TZXJumpToBlock>().offset, -1);
  // The call is entry 2. File block 5 is entry 3, so +2 becomes 1. File block 1 was passed over,
  // so the block after it, entry 1, takes its place and -2 becomes -1.
  EXPECT_EQ((*p)[2].Payload<B::TZXCallSequence>().offsets, (std::vector<int16_t>{1, -1}));
  const auto& entries = (*p)[3].Payload<B::TZXSelectBlock>().entries;
  ASSERT_EQ(entries.size(), 2u);
  // Select targets are stored as list positions, not offsets: file block 6 is entry 4, and file
  // block 0 is entry 0.
  EXPECT_EQ(entries[0].targetBlock, 4u);
  EXPECT_EQ(entries[1].targetBlock, 0u);
  // Still off the tape.
  const int16_t past = (*p)[5].Payload<B::TZXJumpToBlock>().offset;
  // File block 7 jumps by 5 to block 12 of a file with 8. The test leaves the stored number open
  // and asks only that it leads nowhere from entry 5, so a target beyond the tape isn't moved onto
  // a real block.
  EXPECT_FALSE(ResolveBlockOffset(5, past, p->size()).has_value()) << past;
}

}  // namespace
