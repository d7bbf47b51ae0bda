// ZXS files: the chunk walk and its header, stored and deflated chunks, what
// each chunk does to each model, embedded tapes and disks, and damaged
// files (a table of them, and every prefix of small ones).

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "../../storage/dsk_builder.h"
#include "core/foundations/formatting.h"
#include "core/models/spectrum/speccy128.h"
#include "core/peripherals/sound_boards.h"
#include "core/snapshot/snapshot_factory.h"
#include "core/storage/fdc.h"
#include "zxs_test_support.h"

namespace zxstest {
namespace {

Bytes Page(uint8_t seed) {
  Bytes page(zxs::kRAMPageSize);
  std::mt19937 rng(seed);
  for (auto& b : page) b = static_cast<uint8_t>(rng() >> 24);
  return page;
}

Status LoadZXS(Host& host, const Bytes& file) {
  auto reader = SnapshotReaderFactory::Create(host, FileType::zxs, Source(file));
  EXPECT_NE(dynamic_cast<SnapshotZXS*>(reader.get()), nullptr);
  return reader->Load();
}

TEST(ZXS, Stored48KRestoresRegistersULAAndPages) {
  for (uint16_t hardware : {0x10, 0x20}) {
    Host host;
    File f;
    f.Chunk("fmtz", Header(hardware, zxs::kStored))
        .Chunk("rZ80", RegisterChunk())
        .Chunk("r048", {0x1A, 0, 0, 0, 0, 0, 0, 0, 0});
    for (uint8_t page : {5, 2, 0, 1}) f.Chunk("ram" + std::to_string(page), Page(page));
    ASSERT_EQ(LoadZXS(host, f.Done()), Status::ok);
    Speccy& m = *host.spectrum();
    EXPECT_EQ(m.GetModel(), static_cast<int32_t>(Model::spectrum_48k));
    // Only 0x10 is an issue-2 keyboard.
    EXPECT_EQ(m.IsIssue2(), hardware == 0x10);
    const velvz80::Z80& z = m.GetZ80();
    EXPECT_EQ(z.AF.W, 0x1122);
    EXPECT_EQ(z.HL_.W, 0xF001);
    EXPECT_EQ(z.IY.W, 0x5678);
    EXPECT_EQ(z.PC, 0x8000);
    EXPECT_EQ(z.SP, 0x9ABC);
    EXPECT_EQ(z.I, 0x3F);
    EXPECT_EQ(z.GetR(), 0x85);
    EXPECT_EQ(z.R7, 0x80);
    EXPECT_EQ(z.IFF1, 1);  // the file's 2 counts as set
    EXPECT_EQ(z.IFF2, 1);
    EXPECT_EQ(z.InterruptMode, 1);
    // 70000 T-states: one 69888-T frame completed, 112 into the next.
    EXPECT_EQ(z.TStates, 112u);
    EXPECT_EQ(m.GetCompletedFrameTStates(), 69888u);
    // The latch as the file has it: border 2, MIC and EAR bits.
    EXPECT_EQ(m.GetLastPortFEWrite(), 0x1A);
    for (uint8_t page : {5, 2, 0}) {
      const Bytes expected = Page(page);
      EXPECT_EQ(0, std::memcmp(m.GetRAMPagePointer(page), expected.data(), expected.size()));
    }
    EXPECT_TRUE(host.HasLoadMessage("Port $FE: $1A"));
    EXPECT_TRUE(host.HasLoadMessage("   ZXS version: 1.05"));
    EXPECT_TRUE(host.HasLoadMessage("Hardware model: " + utils::HexWord(hardware)));
    EXPECT_TRUE(host.HasLoadMessage("   Compression: $0000"));
  }
}

TEST(ZXS, Deflated128KPagesAndSetsTheChip) {
  Host host;
  File f;
  f.Chunk("fmtz", Header(0x30, zxs::kDeflated)).Chunk("rZ80", RegisterChunk());
  for (uint8_t page = 0; page < 8; ++page) {
    f.Chunk("ram" + std::to_string(page), Deflated(Page(page)));
  }
  f.Chunk("r128", Chunk128(0x1B, 14));
  ASSERT_EQ(LoadZXS(host, f.Done()), Status::ok);
  auto& m = dynamic_cast<Speccy128&>(*host.machine);
  EXPECT_EQ(m.GetModel(), static_cast<int32_t>(Model::spectrum_128k));
  EXPECT_EQ(m.GetLast7FFD(), 0x1B);
  for (uint8_t page = 0; page < 8; ++page) {
    const Bytes expected = Page(page);
    EXPECT_EQ(0, std::memcmp(m.GetRAMPagePointer(page), expected.data(), expected.size()));
  }
  // Page 3 is at 0xC000.
  EXPECT_EQ(m.ReadByte(0xC000), Page(3)[0]);
  const AY8912& ay = m.GetBuiltInAY()->GetChip();
  EXPECT_EQ(ay.GetSelectedRegister(), 14);
  EXPECT_EQ(ay.GetRegister(0), 0x10);
  EXPECT_EQ(ay.GetRegister(7), 0x17);
  EXPECT_TRUE(host.HasLoadMessage("Port $7FFD: $1B"));
  EXPECT_TRUE(host.HasLoadMessage("Port $FFFD: $0E"));
}

TEST(ZXS, ChunkOrderAndModelRules) {
  {
    // A header after the registers: they went with the 48K the file began
    // as, and only the machine of the last header is built.
    Host host;
    ASSERT_EQ(LoadZXS(host, File()
                             .Chunk("rZ80", RegisterChunk())
                             .Chunk("fmtz", Header(0x20, zxs::kStored))
                             .Done()),
              Status::ok);
    EXPECT_EQ(host.created, 1);
    EXPECT_NE(host.machine->GetZ80().PC, 0x8000);
  }
  {
    // An unknown model keeps the machine and goes on.
    Host host;
    auto d = Decode(File()
                        .Chunk("fmtz", Header(0x30, zxs::kStored))
                        .Chunk("fmtz", Header(0x70, zxs::kStored))
                        .Chunk("rZ80", RegisterChunk())
                        .Done());
    EXPECT_EQ(d->status, Status::ok);
    ASSERT_NE(d->recorder.Find("Unrecognised hardware model"), nullptr);
    EXPECT_EQ(d->recorder.Find("Unrecognised hardware model")->severity, 1);
    EXPECT_EQ(d->recorder.models, (std::vector<Model>{Model::spectrum_48k, Model::spectrum_128k}));
    EXPECT_EQ(d->image.model, Model::spectrum_128k);
    EXPECT_TRUE(d->image.hasRegisters);
  }
  {
    // Deflated, then stored again after a second header.
    auto d = Decode(File()
                        .Chunk("fmtz", Header(0x20, zxs::kDeflated))
                        .Chunk("ram5", Deflated(Page(5)))
                        .Chunk("fmtz", Header(0x20, zxs::kStored))
                        .Chunk("ram2", Page(2))
                        .Done());
    EXPECT_EQ(d->status, Status::ok);
    EXPECT_EQ(d->image.ram.count(5), 0u);  // went with the first machine
    EXPECT_EQ(d->image.ram.at(2), Page(2));
  }
  {
    // Port 1FFD is written after 7FFD, whatever the order in the file.
    Host host;
    ASSERT_EQ(LoadZXS(host, File()
                             .Chunk("fmtz", Header(0x50, zxs::kStored))
                             .Chunk("r+3 ", {0x04})
                             .Chunk("r128", Chunk128(0x10, 0))
                             .Done()),
              Status::ok);
    auto& m = dynamic_cast<SpeccyPlus3&>(*host.machine);
    EXPECT_EQ(m.GetLast1FFD(), 0x04);
    EXPECT_EQ(m.GetLast7FFD(), 0x10);
    EXPECT_EQ(m.GetFloppyController(), nullptr);  // a +2A
    EXPECT_TRUE(host.HasLoadMessage("Port $1FFD: $04"));
  }
  {
    // On a 128K a second 7FFD write after one that locked the paging does
    // nothing; a 48K takes no chip and ignores the port.
    Host host;
    ASSERT_EQ(LoadZXS(host, File()
                             .Chunk("fmtz", Header(0x30, zxs::kStored))
                             .Chunk("r128", Chunk128(0x23, 0))
                             .Chunk("r128", Chunk128(0x01, 0))
                             .Done()),
              Status::ok);
    EXPECT_EQ(dynamic_cast<Speccy128&>(*host.machine).GetLast7FFD(), 0x23);
    auto d = Decode(File().Chunk("r128", Chunk128(0x01, 3)).Done());
    EXPECT_FALSE(d->image.ay.has_value());
    ASSERT_NE(d->recorder.Find("Port $FFFD: $03"), nullptr);
  }
  {
    // LIST is skipped quietly, anything else with a notice; ram8 is no page.
    auto d = Decode(File().Chunk("LIST", {1, 2, 3}).Chunk("ram8", {1}).Chunk("dsk2", {}).Done());
    EXPECT_EQ(d->status, Status::ok);
    EXPECT_EQ(d->recorder.lines.size(), 2u);
    ASSERT_NE(d->recorder.Find("Skipping unhandled chunk ram8"), nullptr);
    EXPECT_EQ(d->recorder.Find("Skipping unhandled chunk ram8")->severity, 0);
    EXPECT_NE(d->recorder.Find("Skipping unhandled chunk dsk2"), nullptr);
  }
  {
    // A page the model lacks is logged only, and the walk goes on.
    auto d = Decode(File().Chunk("ram1", Page(1)).Chunk("ram5", Page(5)).Done());
    EXPECT_EQ(d->status, Status::ok);
    const Line* line = d->recorder.Find("Ignoring RAM page 1 data");
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->severity, 1);
    EXPECT_FALSE(line->listed);
    EXPECT_EQ(d->image.ram.size(), 1u);
  }
  {
    // A page one byte long is clipped, with a warning in the log alone.
    Bytes long5 = Page(5);
    long5.push_back(0xAA);
    auto d = Decode(File().Chunk("ram5", long5).Done());
    EXPECT_EQ(d->status, Status::ok);
    const Line* line = d->recorder.Find("RAM page 5 exceeds the expected size, so clipping to 16384 bytes");
    ASSERT_NE(line, nullptr);
    EXPECT_FALSE(line->listed);
    EXPECT_EQ(d->image.ram.at(5), Page(5));
  }
}

TEST(ZXS, EmbeddedTapeGoesIntoTheDeck) {
  for (bool deflated : {false, true}) {
    Host host;
    const Bytes chunk = TapeChunk(SmallTap());
    ASSERT_EQ(LoadZXS(host, File()
                             .Chunk("fmtz", Header(0x20, deflated ? zxs::kDeflated : zxs::kStored))
                             .Chunk("tape", deflated ? Deflated(chunk) : chunk)
                             .Done()),
              Status::ok);
    EXPECT_TRUE(host.deck.HasTape());
    EXPECT_EQ(host.deck.GetBlocks().size(), 1u);
  }
  {
    // No deck to take it: a warning, and the snapshot still loads.
    Host host;
    host.withDeck = false;
    ASSERT_EQ(LoadZXS(host, File().Chunk("tape", TapeChunk(SmallTap())).Done()), Status::ok);
    EXPECT_TRUE(host.HasLoadMessage("Unable to insert embedded tape image: " +
                                    StatusToString(Status::hardware_not_present)));
  }
  {
    // The image may fill the chunk exactly, not a byte more.
    const Bytes tap = SmallTap();
    auto exact = Decode(File().Chunk("tape", TapeChunk(tap)).Done());
    EXPECT_EQ(exact->status, Status::ok);
    ASSERT_TRUE(exact->media.tape.has_value());
    EXPECT_EQ(*exact->media.tape, tap);
    const uint32_t over = static_cast<uint32_t>(tap.size() + 1);
    auto longer = Decode(File().Chunk("tape", TapeChunk(tap, over)).Done());
    EXPECT_EQ(longer->status, Status::malformed);
    EXPECT_NE(longer->recorder.Find("The tape chunk tape image size " + std::to_string(over) +
                                    " exceeds the chunk size (" +
                                    std::to_string(tap.size() + 12) + ")"),
              nullptr);
  }
}

TEST(ZXS, EmbeddedDisksGoIntoThePlus3Drives) {
  const Bytes dsk = dsktest::BuildStandard(1, 1, {dsktest::PlainTrack(0, 0, 9)});
  {
    Host host;
    host.Settings().EnablePlus3DriveB = true;
    ASSERT_EQ(LoadZXS(host, File()
                             .Chunk("fmtz", Header(0x60, zxs::kDeflated))
                             .Chunk("dsk0", Deflated(dsk))
                             .Chunk("dsk1", Deflated(dsk))
                             .Done()),
              Status::ok);
    FDC* fdc = host.machine->GetFloppyController();
    ASSERT_NE(fdc, nullptr);
    EXPECT_TRUE(fdc->GetDrive(0).disk.inserted);
    // Both drives get the image, each under a name of its own.
    EXPECT_TRUE(fdc->GetDrive(1).disk.inserted);
  }
  {
    // A disk the drive cannot read: a warning, and the snapshot loads.
    Host host;
    host.Settings().EnablePlus3DriveB = true;
    ASSERT_EQ(LoadZXS(host, File()
                             .Chunk("fmtz", Header(0x60, zxs::kStored))
                             .Chunk("dsk0", {1, 2, 3, 4})
                             .Done()),
              Status::ok);
    bool warned = false;
    for (const auto& text : host.loadMessages) {
      warned = warned || text.rfind("Unable to insert embedded disk image for dsk0: ", 0) == 0;
    }
    EXPECT_TRUE(warned);
  }
  {
    // Models without a drive ignore the disk without a word.
    for (uint16_t hardware : {0x20, 0x50}) {
      auto d = Decode(File().Chunk("fmtz", Header(hardware, zxs::kStored)).Chunk("dsk1", dsk).Done());
      EXPECT_EQ(d->status, Status::ok);
      EXPECT_FALSE(d->media.disks[1].has_value());
      EXPECT_EQ(d->recorder.lines.size(), 4u);  // the header's four lines
    }
  }
}

// One damaged file: its outcome and the line that tells why.
struct Damaged {
  const char* name;
  Bytes file;
  Status status;
  std::string line;
  int32_t severity;
  bool listed = true;
};

TEST(ZXS, DamagedFiles) {
  const Bytes zeros(zxs::kRAMPageSize, 0);
  Bytes cutStream = RawDeflate(Page(1));
  cutStream.resize(cutStream.size() / 2);  // the stream gives fewer bytes
  const Bytes longer(zxs::kRAMPageSize + 100, 7);
  const Bytes deflatedLonger = RawDeflate(longer);
  auto packed = [] { return File().Chunk("fmtz", Header(0x20, zxs::kDeflated)); };
  const std::vector<Damaged> cases = {
      {"eleven bytes", Bytes{'R', 'I', 'F', 'F', 0, 0, 0, 0, 'S', 'N', 'A'}, Status::malformed,
       "The file is only 11 bytes in length.", 2},
      {"not RIFF", Bytes{'R', 'I', 'F', 'X', 0, 0, 0, 0, 'S', 'N', 'A', 'P'}, Status::malformed,
       "The file is missing the expected magic header RIFF: RIFX", 2},
      {"not SNAP", Bytes{'R', 'I', 'F', 'F', 0, 0, 0, 0, 'S', 'N', 'A', 'X'}, Status::malformed,
       "The file is missing the expected magic header SNAP: SNAX", 2},
      {"length past the end", File().Chunk("ram5", {1, 2, 3}, true, 20000).Done(),
       Status::malformed, "The ram5 reported size 20000 exceeds the remaining file size", 2},
      {"largest length", File().Chunk("rZ80", {}, true, 0xFFFFFFFF).Done(), Status::malformed,
       "The rZ80 reported size 4294967295 exceeds the remaining file size", 2},
      {"short header chunk", File().Chunk("fmtz", {5, 1, 0x20, 0, 0, 0, 0}).Done(),
       Status::malformed, "The fmtz chunk size 7 is smaller than expected (8)", 2},
      {"compression 1", File().Chunk("fmtz", Header(0x20, 1)).Done(), Status::unsupported,
       "Unsupported compression type", 2},
      {"compression 0xFFFF", File().Chunk("fmtz", Header(0x20, 0xFFFF)).Done(),
       Status::unsupported, "Unsupported compression type", 2},
      {"short registers", File().Chunk("rZ80", Bytes(32, 0)).Done(), Status::malformed,
       "The rZ80 chunk size 32 is smaller than expected (33)", 2},
      {"short ULA", File().Chunk("r048", Bytes(8, 0)).Done(), Status::malformed,
       "The r048 chunk size 8 is smaller than expected (9)", 2},
      {"short 128", File().Chunk("r128", Bytes(17, 0)).Done(), Status::malformed,
       "The r128 chunk size 17 is smaller than expected (18)", 2},
      {"empty +3", File().Chunk("r+3 ", {}).Done(), Status::malformed,
       "The r+3  chunk size 0 is smaller than expected (1)", 2},
      {"short page", File().Chunk("ram5", Bytes(16383, 0)).Done(), Status::malformed,
       "RAM page 5 contains only 16383 bytes", 2, false},
      {"compressed chunk of 13 bytes",
       packed().Chunk("ram5", Bytes(13, 0)).Done(), Status::malformed,
       "Compressed chunk ram5 size too small to contain ZIPCHUNKHEADER: 13", 2},
      {"wrong CRC", packed().Chunk("ram5", Deflated(zeros, 0x12345678)).Done(),
       Status::compression_error,
       "CRC checksum mismatch while decompressing ram5: Expected CRC $12345678, actual " +
           utils::HexDword(Crc(zeros)),
       2},
      {"stream cut short (zeros made up)",
       packed().Chunk("ram5", Deflated(Page(1), std::nullopt, std::nullopt, cutStream)).Done(),
       Status::compression_error, "", 2},
      {"stream longer than declared",
       packed().Chunk("ram5", Deflated(longer, std::nullopt, zxs::kRAMPageSize, deflatedLonger)).Done(),
       Status::compression_error, "Unexpected zlib error while decompressing ram5: -5", 2},
      {"page declared larger than a page",
       packed().Chunk("ram5", Deflated(longer)).Done(), Status::malformed,
       "Compressed chunk ram5 uncompressed size 16484 exceeds the most it can hold (16384)", 2},
      {"tape declared at 4 GiB",
       packed().Chunk("tape", Deflated(zeros, std::nullopt, 0xFFFFFFFF)).Done(),
       Status::malformed,
       "Compressed chunk tape uncompressed size 4294967295 exceeds the most it can hold (" +
           std::to_string(zxs::kMaxTapeChunk) + ")",
       2},
      {"tape of 12 bytes", File().Chunk("tape", Bytes(12, 0)).Done(), Status::malformed,
       "The tape chunk size 12 is smaller than expected (13)", 2},
      // 12 + L wraps to 8 in 32 bits, which would pass a 32-bit check.
      {"tape length that wraps", File().Chunk("tape", TapeChunk(SmallTap(), 0xFFFFFFFC)).Done(),
       Status::malformed,
       "The tape chunk tape image size 4294967292 exceeds the chunk size (" +
           std::to_string(SmallTap().size() + 12) + ")",
       2},
      {"disk with a wrong CRC on a 48K",
       packed().Chunk("dsk0", Deflated(zeros, 1)).Done(), Status::compression_error,
       "CRC checksum mismatch while decompressing dsk0: Expected CRC $00000001, actual " +
           utils::HexDword(Crc(zeros)),
       2},
      {"bytes after the last chunk", File().Chunk("LIST", {}).Raw({1, 2, 3, 4, 5}).Done(),
       Status::ok, "Unexpected bytes remaining after parsing all ZXS blocks: 5", 1},
  };
  for (const Damaged& c : cases) {
    SCOPED_TRACE(c.name);
    auto d = Decode(c.file);
    EXPECT_EQ(d->status, c.status);
    if (c.line.empty()) {
      // The cut stream's missing bytes count as zero and fail the CRC.
      ASSERT_FALSE(d->recorder.lines.empty());
      EXPECT_EQ(d->recorder.lines.back().text.rfind("CRC checksum mismatch while decompressing ram5", 0), 0u);
      continue;
    }
    const Line* line = d->recorder.Find(c.line);
    ASSERT_NE(line, nullptr) << (d->recorder.lines.empty() ? "" : d->recorder.lines.back().text);
    EXPECT_EQ(line->severity, c.severity);
    EXPECT_EQ(line->listed, c.listed);
    // The reader answers the same, and a failed chunk leaves no image applied.
    Host host;
    EXPECT_EQ(LoadZXS(host, c.file), c.status);
  }
}

TEST(ZXS, OddChunkEndsAndTheMissingPad) {
  // An odd chunk's pad byte is skipped: the next chunk sits after it.
  auto padded = Decode(File().Chunk("xxxx", {1, 2, 3}).Chunk("r+3 ", {7}).Done());
  EXPECT_EQ(padded->status, Status::ok);
  EXPECT_EQ(padded->image.port1FFD, 7);
  // A last chunk without its pad byte: no leftover to speak of.
  auto unpadded = Decode(File().Chunk("r+3 ", {7}, false).Done());
  EXPECT_EQ(unpadded->status, Status::ok);
  EXPECT_EQ(unpadded->recorder.lines.size(), 1u);
  // Twelve bytes alone load as a 48K, whatever the RIFF length says.
  Bytes bare = File().Done();
  bare[4] = 0xEE;
  auto empty = Decode(bare);
  EXPECT_EQ(empty->status, Status::ok);
  EXPECT_TRUE(empty->recorder.lines.empty());
  EXPECT_EQ(empty->image.model, Model::spectrum_48k);
  EXPECT_FALSE(empty->image.hasRegisters);
}

TEST(ZXS, RegisterChunkEdges) {
  // A longer chunk is read from its first 33 bytes; interrupt mode 3 is
  // replaced (I = 0x3F gives IM 1) with a warning.
  Registers r;
  r.im = 3;
  Bytes chunk = RegisterChunk(r);
  chunk.resize(40, 0xEE);
  Host host;
  ASSERT_EQ(LoadZXS(host, File().Chunk("rZ80", chunk).Done()), Status::ok);
  EXPECT_EQ(host.machine->GetZ80().InterruptMode, 1);
  EXPECT_EQ(host.machine->GetZ80().PC, 0x8000);
  EXPECT_TRUE(host.HasLoadMessage("Invalid Z80 interrupt mode of IM3. Assuming it should be IM1"));
}

// Random damage to whole files: the walk ends, and what it decoded stays
// within what a Spectrum and the media can hold.
TEST(ZXS, MutatedFilesStayInBounds) {
  const Bytes small(zxs::kRAMPageSize, 1);
  const std::vector<Bytes> seeds = {
      File()
          .Chunk("fmtz", Header(0x30, zxs::kDeflated))
          .Chunk("rZ80", RegisterChunk())
          .Chunk("ram7", Deflated(small))
          .Chunk("tape", Deflated(TapeChunk(SmallTap())))
          .Chunk("r128", Chunk128(1, 2))
          .Done(),
      File()
          .Chunk("fmtz", Header(0x60, zxs::kStored))
          .Chunk("r048", Bytes(9, 1))
          .Chunk("tape", TapeChunk(SmallTap()))
          .Chunk("dsk1", {1, 2, 3})
          .Chunk("r+3 ", {8})
          .Done()};
  std::mt19937 rng(64);
  for (int round = 0; round < 3000; ++round) {
    Bytes file = seeds[round % seeds.size()];
    const int flips = 1 + static_cast<int>(rng() % 4);
    for (int k = 0; k < flips; ++k) file[rng() % file.size()] = static_cast<uint8_t>(rng());
    if (rng() % 4 == 0) file.resize(rng() % file.size());
    auto d = Decode(file);
    for (const auto& [page, bytes] : d->image.ram) {
      ASSERT_LT(page, 8);
      ASSERT_EQ(bytes.size(), zxs::kRAMPageSize);
    }
    if (d->media.tape) {
      ASSERT_LE(d->media.tape->size(), zxs::kMaxTapeChunk);
    }
    for (const auto& disk : d->media.disks) {
      if (disk) {
        ASSERT_LE(disk->size(), zxs::kMaxDiskImage);
      }
    }
  }
}

TEST(ZXS, MachineThatCannotBeMadeFailsTheLoad) {
  // The first 48K, then the header's model.
  auto first = Decode(File().Done(), Model::spectrum_48k);
  EXPECT_EQ(first->status, Status::error_creating_machine);
  auto named = Decode(File().Chunk("fmtz", Header(0x60, zxs::kStored)).Chunk("rZ80", RegisterChunk()).Done(),
                      Model::spectrum_plus3);
  EXPECT_EQ(named->status, Status::error_creating_machine);
  EXPECT_FALSE(named->image.hasRegisters);
}

// Every prefix of a small file that has each kind of chunk: the walk stops
// with the outcome the cut calls for.
TEST(ZXS, EveryPrefixOfSmallFiles) {
  const Bytes zeros(zxs::kRAMPageSize, 0);
  struct Fixture {
    const char* name;
    File file;
  };
  std::vector<Fixture> fixtures;
  fixtures.push_back({"stored", File()});
  fixtures.back().file.Chunk("fmtz", Header(0x30, zxs::kStored))
      .Chunk("rZ80", RegisterChunk())
      .Chunk("r048", Bytes(9, 0x02))
      .Chunk("r128", Chunk128(0x11, 7))
      .Chunk("r+3 ", {0x04})
      .Chunk("odd!", {1, 2, 3})
      .Chunk("tape", TapeChunk(SmallTap()));
  fixtures.push_back({"deflated", File()});
  fixtures.back().file.Chunk("fmtz", Header(0x30, zxs::kDeflated))
      .Chunk("ram3", Deflated(zeros))
      .Chunk("tape", Deflated(TapeChunk(SmallTap())))
      .Chunk("LIST", {9})
      .Chunk("dsk0", Deflated({1, 2, 3}));

  for (const Fixture& fixture : fixtures) {
    const Bytes whole = fixture.file.Done();
    // The chunk boundaries: where each header and each data part end.
    std::vector<std::pair<std::size_t, std::size_t>> chunks;  // data start, data end
    for (std::size_t at = 12; at + 8 <= whole.size();) {
      const uint32_t n = whole[at + 4] | (whole[at + 5] << 8) | (whole[at + 6] << 16) |
                         (static_cast<uint32_t>(whole[at + 7]) << 24);
      chunks.push_back({at + 8, at + 8 + n});
      at += 8 + n + (n & 1);
    }
    for (std::size_t length = 0; length <= whole.size(); ++length) {
      SCOPED_TRACE(std::string(fixture.name) + " cut at " + std::to_string(length));
      const Bytes cut(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(length));
      auto d = Decode(cut);
      Host host;
      const Status loaded = LoadZXS(host, cut);
      EXPECT_EQ(loaded, d->status);
      if (length < 12) {
        EXPECT_EQ(d->status, Status::malformed);
        ASSERT_FALSE(d->recorder.lines.empty());
        EXPECT_EQ(d->recorder.lines.back().text,
                  "The file is only " + std::to_string(length) + " bytes in length.");
        continue;
      }
      // The chunk the cut falls in, if any.
      std::size_t chunkStart = 12;
      bool inData = false, inHeader = false;
      std::size_t dataEnd = 0;
      for (const auto& [start, end] : chunks) {
        if (length < start) {
          inHeader = length > chunkStart;
          break;
        }
        if (length < end) {
          inData = true;
          dataEnd = end;
          break;
        }
        chunkStart = end + ((end - start) & 1);
      }
      if (inData) {
        EXPECT_EQ(d->status, Status::malformed);
        const std::string id(cut.begin() + static_cast<std::ptrdiff_t>(chunkStart),
                             cut.begin() + static_cast<std::ptrdiff_t>(chunkStart + 4));
        EXPECT_NE(d->recorder.Find("The " + id + " reported size " +
                                   std::to_string(dataEnd - chunkStart - 8) +
                                   " exceeds the remaining file size"),
                  nullptr);
        const std::size_t left = length - chunkStart - 8;
        if (left != 0) {
          ASSERT_FALSE(d->recorder.lines.empty());
          EXPECT_EQ(d->recorder.lines.back().text,
                    "Unexpected bytes remaining after parsing all ZXS blocks: " +
                        std::to_string(left));
        }
      } else {
        EXPECT_EQ(d->status, Status::ok);
        if (inHeader) {
          ASSERT_FALSE(d->recorder.lines.empty());
          EXPECT_EQ(d->recorder.lines.back().text,
                    "Unexpected bytes remaining after parsing all ZXS blocks: " +
                        std::to_string(length - chunkStart));
          EXPECT_EQ(d->recorder.lines.back().severity, 1);
        }
      }
    }
  }
}

}  // namespace
}  // namespace zxstest
