// The SZX reader: the container checks, the block walker and the machine
// blocks, on small hand-made files.

#include <gtest/gtest.h>

#include "core/foundations/compression.h"
#include "core/z80/z80.h"
#include "settings_value.h"
#include "szx_test_support.h"

namespace {

using namespace szxtest;

// Builds small SZX files in memory by joining a header with blocks, loads them into a TestHost,
// and checks the returned status, the log lines and the resulting machine. Header starts a file
// that loads on its own, while BareHeader leaves out the RAM pages and so serves the case that
// must fail for lack of them. RawBlock can declare a size that differs from its body, which gives
// the broken files. A LogCapture has to exist before the load it watches, and the machine is
// fetched from the host again after each load, since a load can build a different model.
std::vector<uint8_t> RampBody(uint16_t flags, uint8_t page, const std::vector<uint8_t>& data) {
  std::vector<uint8_t> body{static_cast<uint8_t>(flags), static_cast<uint8_t>(flags >> 8), page};
  body.insert(body.end(), data.begin(), data.end());
  return body;
}

// Packs bytes as a zlib stream, for RAMP and ROM bodies whose flag word is 1.
std::vector<uint8_t> ZlibDeflated(const std::vector<uint8_t>& raw) {
  std::vector<uint8_t> out;
  utils::ZlibDeflate(out, raw.data(), raw.size(), 9);
  return out;
}

// One file that must fail. The log line may be a fragment, as in "Machine id 7", because it only
// has to occur within what was logged.
struct BadCase {
  const char* what;
  std::vector<uint8_t> file;
  Status status;
  const char* line;  // a log line that must appear (tag included)
};

TEST(SZXReader, MalformedFilesEndWithTheirStatusAndALogLine) {
  TestHost host;
  // With substitution on, the row for machine id 7 would load as a 128K instead of being refused.
  host.Settings().SubstitutePentagon128K = false;
  const std::vector<uint8_t> page(kSZXPageSize, 0x77);
  // Random data hardly compresses, so half of this stream is still thousands of bytes of valid
  // zlib data that simply stops too early.
  std::vector<uint8_t> cutStream = ZlibDeflated(RandomBytes(kSZXPageSize, 3));
  cutStream.resize(cutStream.size() / 2);
  // Several rows fix the order of the checks. The RAMP blocks declaring 33554433 and 4294967295
  // bytes hold three, yet the size limit must be reported, not the short file. An SPCR header with
  // no body leaves exactly 8 bytes, which is an error, whereas 1 to 7 leftover bytes are tolerated
  // elsewhere. Expected sizes count the fixed fields too: 3 + 16384 = 16387 for RAMP and 6 + 16384
  // = 16390 for ROM. The ROM stream that is too long declares 0x4000 bytes but expands to 0x8000.
  const std::vector<BadCase> cases = {
      {"seven bytes", {'Z', 'X', 'S', 'T', 1, 5, 1}, Status::malformed,
       "[SZXR] The .szx file is only 7 bytes long"},
      {"wrong magic", {'Z', 'X', 'S', 'X', 1, 5, 1, 0}, Status::malformed,
       "[SZXR] Missing header of 'ZXST'"},
      {"machine id 6", Header(6), Status::unsupported_hardware, "[SZXR] SZX version 1.5. Machine id 6"},
      {"Pentagon not substituted", Header(7), Status::unsupported_hardware, "Machine id 7"},
      {"machine id 200", Header(200), Status::unsupported_hardware, "Machine id 200"},
      {"+2A not built here", Header(4), Status::error_creating_machine,
       "[SNPR] Creating machine: "},
      {"128K without RAM pages", BareHeader(2), Status::malformed,
       "[SZXR] The snapshot holds no RAM pages"},
      {"header and eight bytes", Join({Header(1), RawBlock("SPCR", {})}), Status::malformed,
       "[SZXR] Not enough bytes remaining to complete a ZXSTBLOCK"},
      {"control character in id", Join({Header(1), RawBlock("AY\x01_", {1, 2, 3})}),
       Status::malformed, "[SZXR] Encountered a block header with invalid characters"},
      {"32 MiB and one", Join({Header(1), RawBlock("RAMP", {1, 2, 3}, 33554433)}),
       Status::malformed, "[SZXR] Block RAMP is larger than 33554432 bytes: 33554433"},
      {"body past the end", Join({Header(1), RawBlock("SPCR", std::vector<uint8_t>(8), 9)}),
       Status::malformed, "[SZXR] Block SPCR is reporting itself larger than the remaining file length"},
      {"length near 4 GiB", Join({Header(1), RawBlock("RAMP", {1, 2, 3}, 0xFFFFFFFF)}),
       Status::malformed, "is larger than 33554432 bytes: 4294967295"},
      {"IF1 below its minimum", Join({Header(1), RawBlock("IF1\0", std::vector<uint8_t>(39))}),
       Status::malformed, "[SZXR] The IF1 block size is reported as 39, but expected a minimum of 40"},
      {"RAM page 7 on a 48K", Join({Header(1), RawBlock("RAMP", RampBody(0, 7, page))}),
       Status::unsupported_hardware, "[SZXR] Unsupported RAM page of 7"},
      {"uncompressed page short by one",
       Join({Header(1), RawBlock("RAMP", RampBody(0, 5, std::vector<uint8_t>(16383)))}),
       Status::malformed, "[SZXR] Insufficient data in block RAMP. Expected 16387 bytes, but is only 16386"},
      {"page stream cut short", Join({Header(1), RawBlock("RAMP", RampBody(1, 2, cutStream))}),
       Status::malformed, "[SZXR] Unable to inflate RAM page #2"},
      {"page stream of 100 bytes",
       Join({Header(1), RawBlock("RAMP", RampBody(1, 0, ZlibDeflated(std::vector<uint8_t>(100, 1))))}),
       Status::malformed, "[SZXR] Unable to inflate RAM page #0"},
      {"page stream running past the page",
       Join({Header(1),
             RawBlock("RAMP", RampBody(1, 0, ZlibDeflated(std::vector<uint8_t>(40 * kSZXPageSize, 1))))}),
       Status::malformed, "[SZXR] Unable to inflate RAM page #0"},
      {"ROM stream that is no stream",
       Join({Header(1), RawBlock("ROM\0", {1, 0, 0, 0x40, 0, 0, 9, 9, 9})}), Status::malformed,
       "[SZXR] Unable to expand the embedded custom ROM image"},
      {"ROM stream longer than it says",
       Join({Header(1), RawBlock("ROM\0", Join({{1, 0, 0, 0x40, 0, 0},
                                                ZlibDeflated(std::vector<uint8_t>(0x8000, 0xC9))}))}),
       Status::malformed, "[SZXR] Unable to expand the embedded custom ROM image"},
      {"uncompressed ROM shorter than its size",
       Join({Header(1), RawBlock("ROM\0", {0, 0, 0, 0x40, 0, 0, 1, 2})}), Status::malformed,
       "[SZXR] Insufficient data in block ROM. Expected 16390 bytes, but is only 8"},
  };
  for (const BadCase& c : cases) {
    // A new capture for each row keeps a line logged by an earlier file from satisfying this one.
    // The host is shared, so a failed load must leave it fit for the next.
    LogCapture log;
    EXPECT_EQ(Read(host, c.file), c.status) << c.what;
    EXPECT_TRUE(log.Has(c.line)) << c.what;
  }
}

TEST(SZXReader, WalkerBoundaries) {
  TestHost host;
  {
    LogCapture log;
    // The arguments are machine id, major and minor version; 0.0 must load like any other.
    EXPECT_EQ(Read(host, Header(1, 0, 0)), Status::ok);  // any version is taken
    ASSERT_NE(host.speccy(), nullptr);
    EXPECT_EQ(host.speccy()->GetModel(), static_cast<int32_t>(Model::spectrum_48k));
    EXPECT_FALSE(log.Has("Unexpected bytes"));
  }
  // Fewer than 8 bytes cannot hold a block header, so the walk ends there. The load still succeeds
  // and the leftover count is only logged.
  for (size_t extra = 1; extra <= 7; ++extra) {
    LogCapture log;
    auto file = Header(0, 9, 9);
    file.resize(file.size() + extra, 0xAA);
    EXPECT_EQ(Read(host, file), Status::ok) << extra;
    EXPECT_TRUE(log.Has("[SZXR] Unexpected bytes remaining after parsing all SZX blocks: " +
                        std::to_string(extra)));
    EXPECT_EQ(host.speccy()->GetModel(), static_cast<int32_t>(Model::spectrum_16k));
  }
  {
    // Unknown ids (and spaces in place of NULs) are skipped; the walk goes on.
    LogCapture log;
    // Level 1 turns on the "Processing block" lines checked below; the scoped setting ends with
    // this block, so the next one sees the default again.
    velvtest::ScopedSetting<int32_t> verbose(host.Settings().SnapshotProcessingLogLevel, 1);
    SZXSpectrumPorts ports{3, 0, 0, 0x10};
    // The empty body of "AY  " is far below the AY minimum of 18, but the id is unknown, so no
    // minimum applies to it.
    auto file = Join({Header(1), RawBlock("XYZW", {1, 2, 3}), RawBlock("AY  ", {}),
                      EncodeSZXPorts(ports)});
    EXPECT_EQ(Read(host, file), Status::ok);
    // The id is printed in file order, first byte first: X, Y, Z, W are 58, 59, 5a, 57.
    EXPECT_TRUE(log.Has("[SZXR] Skipping unhandled block type of 0x58595a57 (XYZW)"));
    EXPECT_TRUE(log.Has("[SZXR] Skipping unhandled block type of 0x41592020 (AY  )"));
    EXPECT_TRUE(log.Has("[SZXR] Processing block XYZW (3 bytes)"));
    EXPECT_TRUE(log.Has("[SZXR] Processing block SPCR (8 bytes)"));
    // Border 3 joined with 0x10 gives 0x13, which shows that the block after the two unknown ones
    // was applied.
    EXPECT_EQ(host.speccy()->GetLastPortFEWrite(), 0x13);
  }
  {
    // The block lines are off at the default level; a NUL id byte counts 0.
    LogCapture log;
    EXPECT_EQ(Read(host, Join({Header(1), RawBlock("Q\0\0\0", {0})})), Status::ok);
    EXPECT_FALSE(log.Has("Processing block"));
    // Each id byte is printed separately without zero padding, so 0x51 and three NULs give 51000
    // and not 51000000.
    EXPECT_TRUE(log.Has("Skipping unhandled block type of 0x51000 (Q)"));
  }
  {
    // Exactly 32 MiB passes the size check.
    auto file = Join({Header(1), RawBlock("BIG!", std::vector<uint8_t>(33554432))});
    // One byte more is refused as malformed in the table of bad files, so the limit itself is
    // inclusive.
    EXPECT_EQ(Read(host, file), Status::ok);
  }
  {
    // A failing handler stops the walk; the rest of the file is reported.
    LogCapture log;
    SZXSpectrumPorts ports{5, 0, 0, 0};
    // Page 3 does not exist on a 48K, so the handler fails after the machine has been created.
    auto file = Join({Header(1), RawBlock("RAMP", RampBody(0, 3, std::vector<uint8_t>(kSZXPageSize))),
                      EncodeSZXPorts(ports)});
    EXPECT_EQ(Read(host, file), Status::unsupported_hardware);
    // The 16 bytes are the whole SPCR block left unread: 8 of header and 8 of body.
    EXPECT_TRUE(log.Has("Unexpected bytes remaining after parsing all SZX blocks: 16"));
    // Border 5 would show here if the walk had gone on to the ports block.
    EXPECT_EQ(host.speccy()->GetLastPortFEWrite() & 7, 0);
  }
}

TEST(SZXReader, PentagonSubstitutionAsksForA128) {
  TestHost host;
  host.Settings().SubstitutePentagon128K = true;
  LogCapture log;
  // A 128K is built for the file and takes its pages.
  EXPECT_EQ(Read(host, Header(7)), Status::ok);
  ASSERT_NE(host.machine, nullptr);
  EXPECT_EQ(host.machine->GetModel(), static_cast<int32_t>(Model::spectrum_128k));
  EXPECT_TRUE(log.Has("[SZXR] Substituting a Spectrum 128 for a Pentagon 128K"));
  // The substitution is both logged and shown to the user, and the user must see it exactly once.
  ASSERT_EQ(host.userMessages.size(), 1u);
  EXPECT_EQ(host.userMessages[0],
            "Using a Spectrum 128 in place of a Pentagon 128K. The file may not run as expected.");
}

TEST(SZXReader, ProcessorAndPortBlocks) {
  TestHost host;
  SZXRegisters r;
  r.af = 0x1234; r.bc = 0x2345; r.de = 0x3456; r.hl = 0x4567;
  r.af2 = 0x5678; r.bc2 = 0x6789; r.de2 = 0x789A; r.hl2 = 0x89AB;
  r.ix = 0x9ABC; r.iy = 0xABCD; r.sp = 0xBCDE; r.pc = 0xCDEF;
  // iff1 is neither 0 nor 1 on purpose: it is logged as invalid and then taken as set, so the
  // processor ends up with 1.
  r.i = 0x3F; r.r = 0x81; r.iff1 = 2; r.iff2 = 0; r.im = 1;
  r.tstates = 70000; r.flags = 0x07; r.memptr = 0x1234;
  {
    LogCapture log;
    // Version 1.3 is the last one before MEMPTR, so the value in the block must be ignored
    // although its bytes are there.
    auto file = Join({Header(1, 1, 3), EncodeSZXRegisters(r), EncodeSZXPorts({0x0A, 0, 0, 0xF8})});
    EXPECT_EQ(Read(host, file), Status::ok);
    const velvz80::Z80& z = host.speccy()->GetZ80();
    EXPECT_EQ(z.AF.W, 0x1234);
    EXPECT_EQ(z.HL_.W, 0x89AB);
    EXPECT_EQ(z.IX.W, 0x9ABC);
    EXPECT_EQ(z.IY.W, 0xABCD);
    EXPECT_EQ(z.SP, 0xBCDE);
    EXPECT_EQ(z.PC, 0xCDEF);
    EXPECT_EQ(z.GetR(), 0x81);
    EXPECT_EQ(z.IFF1, 1);
    EXPECT_EQ(z.IFF2, 0);
    EXPECT_TRUE(log.Has("[SZXR] IFF1 contains an invalid value of 2"));
    EXPECT_FALSE(log.Has("IFF2 contains"));
    // The flags value 0x07 has three bits set, and each of them must reach its own processor
    // field.
    EXPECT_TRUE(z.PostEI && z.Halted && z.LastInstructionSetFlags);
    EXPECT_NE(z.WZ, 0x1234);  // a 1.3 file carries no MEMPTR
    // 70000 T-states run past the end of a 48K frame of 69888. One whole frame moves to the
    // completed count, and 70000 - 69888 = 112 remain.
    EXPECT_EQ(z.TStates, 112u);
    EXPECT_EQ(host.speccy()->GetCompletedFrameTStates(), 69888u);
    EXPECT_EQ(host.speccy()->GetLastPortFEWrite(), 0xFA);
  }
  {
    r.iff1 = 0;
    r.im = 7;
    auto file = Join({Header(1, 1, 4), EncodeSZXRegisters(r)});
    LogCapture log;
    EXPECT_EQ(Read(host, file), Status::ok);
    const velvz80::Z80& z = host.speccy()->GetZ80();
    // The same MEMPTR value that was ignored under 1.3 is taken from a 1.4 file.
    EXPECT_EQ(z.WZ, 0x1234);
    EXPECT_EQ(z.IFF1, 0);
    EXPECT_EQ(z.InterruptMode, 1);  // I is 0x3F
    EXPECT_TRUE(log.Has("Invalid Z80 interrupt mode of IM7"));
  }
  {
    // A longer Z80R body is accepted.
    auto block = EncodeSZXRegisters(r);
    block.resize(block.size() + 5, 0xEE);
    // The declared size must grow with the body, 37 + 5 = 42. Otherwise the five added bytes would
    // count as leftovers after the block and the longer body would not be tested.
    SZXWrite32(block.data() + 4, 42);
    EXPECT_EQ(Read(host, Join({Header(1), block})), Status::ok);
    EXPECT_EQ(host.speccy()->GetZ80().PC, 0xCDEF);
  }
}

// A state saved inside the interrupt pulse resumes with INT asserted while
// the file says the request is still held (other writers count the hold from
// a longer pulse); a file saying it is no longer held, or a state past the
// pulse, resumes with the line released.
TEST(SZXReader, InterruptRequestHeldAsTheFileSays) {
  TestHost host;
  struct Case {
    uint32_t tstates;
    uint8_t held;
    LineState line;
  };
  // INT is low only if the hold count is not zero and the T-state still lies within the pulse. The
  // size of the count does not matter, so 24 and 40 act alike at T-state 8. T-state 31 is still
  // inside, while 40 is past the end, and there a count of 8 does not help.
  for (const Case& c : {Case{8, 24, LineState::low}, Case{8, 40, LineState::low},
                        Case{8, 0, LineState::high}, Case{31, 1, LineState::low},
                        Case{40, 8, LineState::high}}) {
    SZXRegisters r;
    r.iff1 = r.iff2 = 1;
    r.im = 1;
    r.tstates = c.tstates;
    r.intHold = c.held;
    ASSERT_EQ(Read(host, Join({Header(1), EncodeSZXRegisters(r)})), Status::ok);
    EXPECT_EQ(host.speccy()->GetZ80().IntLine, c.line) << c.tstates << " held " << int(c.held);
  }
}

TEST(SZXReader, HeaderFlagSetsLateTimings) {
  TestHost host;
  // The fourth argument is the header's flags byte. The second load, on the same host, shows that
  // a cleared flag turns late timings off again and that nothing carries over.
  ASSERT_EQ(Read(host, Header(1, 1, 5, 1)), Status::ok);
  EXPECT_TRUE(host.speccy()->GetLateTimings());
  ASSERT_EQ(Read(host, Header(1, 1, 5, 0)), Status::ok);
  EXPECT_FALSE(host.speccy()->GetLateTimings());
}

TEST(SZXReader, CreatorBlock) {
  TestHost host;
  LogCapture log;
  // The reader is built directly here because the creator name and custom data are asked from it,
  // not from the machine. A name of 32 characters fills its field and leaves no room for a NUL.
  SnapshotSZX reader(host, Memory(Join({Header(1), EncodeSZXCreator({std::string(32, 'N'), 3, 14, {}})})));
  ASSERT_EQ(reader.Load(), Status::ok);
  EXPECT_EQ(reader.GetCreator(), std::string(32, 'N'));
  EXPECT_TRUE(reader.GetCustomData().empty());
  EXPECT_TRUE(log.Has("[SZXR] Created by " + std::string(32, 'N') + " (3.14)"));
  EXPECT_TRUE(log.Has("[SZXR] 0 bytes of custom creator data are present"));

  SnapshotSZX own(host, Memory(Join({Header(1), EncodeSZXCreator(OwnSZXCreator())})));
  ASSERT_EQ(own.Load(), Status::ok);
  EXPECT_EQ(own.GetCreator(), "Velvane");
  EXPECT_EQ(own.GetCustomData(), OwnSZXCreator().custom);
  // This line comes from the Producer element inside the XML, so the custom data is parsed as well
  // as kept.
  EXPECT_TRUE(log.Has("[SNPR]   Producer: Velvane"));
}

TEST(SZXReader, RAMAndROMBlocks) {
  TestHost host;
  const auto five = RandomBytes(kSZXPageSize, 11);
  const auto two = std::vector<uint8_t>(kSZXPageSize, 0x22);
  std::vector<uint8_t> extra = five;
  extra.resize(kSZXPageSize + 13, 0xEE);  // bytes beyond the page are ignored
  // Both storage forms appear in one file: flag 0 for page 5 as raw bytes, flag 1 for page 2 as a
  // zlib stream.
  auto file = Join({Header(1), RawBlock("RAMP", RampBody(0, 5, extra)),
                    RawBlock("RAMP", RampBody(1, 2, ZlibDeflated(two)))});
  ASSERT_EQ(Read(host, file), Status::ok);
  Speccy48& m = *host.speccy();
  EXPECT_TRUE(std::equal(five.begin(), five.end(), m.GetRAMPagePointer(5)));
  EXPECT_TRUE(std::equal(two.begin(), two.end(), m.GetRAMPagePointer(2)));

  // A 16K file may carry pages 2 and 0; they are kept although not mapped.
  ASSERT_EQ(Read(host, Join({Header(0), RawBlock("RAMP", RampBody(1, 0, ZlibDeflated(two)))})), Status::ok);
  EXPECT_TRUE(std::equal(two.begin(), two.end(), host.speccy()->GetRAMPagePointer(0)));

  {
    LogCapture log;
    // The size field reads 0x2000, but one data byte follows. The load succeeds because an
    // unsupported size is skipped before the data length is checked.
    ASSERT_EQ(Read(host, Join({Header(1), RawBlock("ROM\0", {0, 0, 0, 0x20, 0, 0, 1})})), Status::ok);
    EXPECT_TRUE(log.Has("[SZXR] Unsupported custom ROM size of 8192 bytes"));
  }
  {
    // Two 16 KB pieces on a 48K: the first replaces its ROM, the second is
    // ignored.
    std::vector<uint8_t> images(0x8000, 0x76);
    // The two halves differ, so reading 0xF3 at both ends of the ROM area proves that the first
    // piece was used and not overwritten by the second.
    std::fill(images.begin(), images.begin() + 0x4000, 0xF3);
    LogCapture log;
    ASSERT_EQ(Read(host, Join({Header(1), EncodeSZXROM(images, true)})), Status::ok);
    EXPECT_TRUE(log.Has("[SZXR] A compressed custom ROM of 32768 bytes is present"));
    EXPECT_EQ(host.speccy()->ReadByte(0x0000), 0xF3);
    EXPECT_EQ(host.speccy()->ReadByte(0x3FFF), 0xF3);
    std::vector<uint8_t> custom;
    EXPECT_TRUE(host.speccy()->GetCustomROMImages(custom));
    // The same images stored raw must have the same effect; only the log line differs.
    ASSERT_EQ(Read(host, Join({Header(1), EncodeSZXROM(images, false)})), Status::ok);
    EXPECT_TRUE(log.Has("[SZXR] An un-compressed custom ROM of 32768 bytes is present"));
    EXPECT_EQ(host.speccy()->ReadByte(0x1234), 0xF3);
  }
}

TEST(SZXReader, AYBlockAttachesTheAddOnItNames) {
  TestHost host;
  // The factory offers just these two add-ons, so a row can attach nothing else through it.
  PlainPeripheralFactory maker{host, {PeripheralId::fuller_box, PeripheralId::didaktic_melodik}};
  SZXAYRegisters ay;
  struct Row {
    uint8_t flags;
    bool fuller;
    bool melodik;
  };
  // Bit 0 asks for the Fuller Box and bit 1 for the Melodik, so 3 attaches both. A flags byte of 0
  // is a special case that also gives the Melodik. With 4 the byte is not zero but neither bit is
  // set, so nothing is attached.
  const Row rows[] = {{0, false, true}, {1, true, false}, {2, false, true}, {3, true, true},
                      {4, false, false}};
  for (const Row& row : rows) {
    ay.flags = row.flags;
    LogCapture log;
    EXPECT_EQ(Read(host, Join({Header(1), EncodeSZXAY(ay)})), Status::ok);
    EXPECT_EQ(log.Has("[SNPR] Fuller Box is present"), row.fuller) << int(row.flags);
    EXPECT_EQ(log.Has("[SNPR] Didaktik Melodik is present"), row.melodik) << int(row.flags);
    const Machine& m = *host.machine;
    // The log line and the machine are checked separately, so an add-on that is announced but not
    // attached would fail here.
    EXPECT_EQ(m.IsPeripheralAttached(static_cast<int32_t>(PeripheralId::fuller_box)), row.fuller);
    EXPECT_EQ(m.IsPeripheralAttached(static_cast<int32_t>(PeripheralId::didaktic_melodik)),
              row.melodik);
  }
}

}  // namespace
