// SLT files: a .z80 snapshot, the "SLT" table and the levels' data; levels
// copied into memory when the running program executes ED FB.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/snapshot/formats/snapshot_slt.h"
#include "core/snapshot/formats/snapshot_writer_z80.h"
#include "core/snapshot/snapshot_factory.h"
#include "more_formats_host.h"

namespace {

using Bytes = std::vector<uint8_t>;
using formattest::Contains;
using FormatHost = formattest::Host;
using z80test::MemorySource;

void PutWord(Bytes& b, uint16_t v) {
  b.push_back(static_cast<uint8_t>(v));
  b.push_back(static_cast<uint8_t>(v >> 8));
}
void PutDword(Bytes& b, uint32_t v) {
  PutWord(b, static_cast<uint16_t>(v));
  PutWord(b, static_cast<uint16_t>(v >> 16));
}

// A version 3 .z80 file of a 48K whose PC points at ED FB in RAM, with A = 3
// and HL = 0x9000.
Bytes Z80Part(FormatHost& host) {
  host.InstantiateMachine(Model::spectrum_48k);
  Machine& m = *host.machine;
  m.WriteByte(0x8000, 0xED);
  m.WriteByte(0x8001, 0xFB);
  m.GetZ80().PC = 0x8000;
  m.GetZ80().SP = 0xFF00;
  m.GetZ80().A() = 3;
  m.GetZ80().HL.W = 0x9000;
  auto writer = SnapshotWriterFactory::Create(host, FileType::z80);
  EXPECT_EQ(writer->Write(), Status::ok);
  return writer->ConcatenateBlocks();
}

struct Entry {
  uint16_t type;
  uint16_t level;
  Bytes data;  // encoded
};

Bytes SLTFile(const Bytes& z80, const std::vector<Entry>& entries, bool endEntry = true) {
  Bytes file = z80;
  file.insert(file.end(), {0, 0, 0, 'S', 'L', 'T'});
  for (const Entry& e : entries) {
    PutWord(file, e.type);
    PutWord(file, e.level);
    PutDword(file, static_cast<uint32_t>(e.data.size()));
  }
  if (endEntry) file.insert(file.end(), 8, 0);
  for (const Entry& e : entries) file.insert(file.end(), e.data.begin(), e.data.end());
  return file;
}

Status LoadSLT(FormatHost& host, const Bytes& file) {
  host.reader = SnapshotReaderFactory::Create(host, FileType::slt, MemorySource(file, "t.slt"));
  return host.reader->Load();
}

const std::vector<SLTLevel>& Levels(FormatHost& host) {
  return static_cast<SnapshotSLT&>(*host.reader).GetLevels();
}

TEST(SLT, LevelsDecodeInTableOrderSkippingOtherEntriesData) {
  FormatHost host;
  const Bytes z80 = Z80Part(host);
  // Level 3 is run-length coded (ED ED 05 AA is five 0xAA); an entry of
  // another type carries data of its own between the levels.
  const Bytes file = SLTFile(z80, {{1, 3, {1, 2, 0xED, 0xED, 5, 0xAA}},
                                   {2, 9, {0x77, 0x77, 0x77}},
                                   {1, 4, {9, 8, 7}},
                                   {1, 3, {0x55}}});
  ASSERT_EQ(LoadSLT(host, file), Status::ok);
  const auto& levels = Levels(host);
  ASSERT_EQ(levels.size(), 3u);
  EXPECT_EQ(levels[0].data, (Bytes{1, 2, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA}));
  EXPECT_EQ(levels[1].data, (Bytes{9, 8, 7}));
  EXPECT_EQ(levels[2].data, (Bytes{0x55}));
  const auto log = host.TakeOwnLog();
  EXPECT_TRUE(Contains(log, "[SLTR] Ignoring SLT data type $0002"));
  EXPECT_TRUE(Contains(log, "[SLTR] 1 duplicate SLT level definition is present; only the first "
                            "definition of each level is used (the first duplicate: level 3 at "
                            "index 2, first defined at index 0)"));
  EXPECT_TRUE(Contains(log, "[SLTR] 3 SLT levels loaded and decoded"));
  EXPECT_TRUE(Contains(host.loadMessages, "Ignoring SLT data type $0002"));
}

TEST(SLT, EDFBLoadsTheLevelAtHLAndAMissingLevelTellsTheUser) {
  FormatHost host;
  const Bytes z80 = Z80Part(host);
  ASSERT_EQ(LoadSLT(host, SLTFile(z80, {{1, 3, {0x11, 0x22, 0x33}}})), Status::ok);
  Machine& m = *host.machine;
  ASSERT_EQ(m.GetZ80().PC, 0x8000);
  m.GetZ80().Step();
  EXPECT_EQ(m.ReadByte(0x9000), 0x11);
  EXPECT_EQ(m.ReadByte(0x9002), 0x33);
  EXPECT_TRUE(host.userMessages.empty());

  m.GetZ80().PC = 0x8000;
  m.GetZ80().A() = 7;
  m.GetZ80().Step();
  ASSERT_EQ(host.userMessages.size(), 1u);
  EXPECT_EQ(host.userMessages[0], "Unable to load SLT level #7");
  EXPECT_TRUE(Contains(host.TakeOwnLog(), "[SLTR] SLT level not found"));

  // With another reader current the instruction does nothing.
  host.reader.reset();
  m.GetZ80().PC = 0x8000;
  m.GetZ80().Step();
  EXPECT_EQ(host.userMessages.size(), 1u);
}

TEST(SLT, LevelWrapsAtTheTopOfMemory) {
  FormatHost host;
  const Bytes z80 = Z80Part(host);
  Bytes level(512);
  for (std::size_t i = 0; i < level.size(); ++i) level[i] = static_cast<uint8_t>(i * 7 + 1);
  ASSERT_EQ(LoadSLT(host, SLTFile(z80, {{1, 2, level}})), Status::ok);
  Machine& m = *host.machine;
  const uint8_t rom0 = m.ReadByte(0x0000);
  ASSERT_EQ(host.reader->LoadLevel(0xFF00, 2), Status::ok);
  EXPECT_EQ(m.ReadByte(0xFFFF), level[255]);
  EXPECT_EQ(m.ReadByte(0x0000), rom0);  // ROM: the write page table drops it
  EXPECT_EQ(host.reader->LoadLevel(0x9000, 0), Status::not_found);
}

TEST(SLT, MalformedFiles) {
  FormatHost host;
  const Bytes z80 = Z80Part(host);
  Bytes noSignature = z80;
  Bytes wrongSignature = z80;
  wrongSignature.insert(wrongSignature.end(), {0, 0, 0, 'S', 'L', 'X', 0, 0});
  Bytes pastEnd = SLTFile(z80, {{1, 1, {1, 2, 3, 4}}});
  pastEnd.pop_back();
  Bytes tooLong = SLTFile(z80, {{1, 1, {0xED, 0xED, 0xFF, 1}}});
  // 257 runs of 255 bytes: more than 65536.
  tooLong.erase(tooLong.end() - 4, tooLong.end());
  Bytes runs;
  for (int k = 0; k < 258; ++k) runs.insert(runs.end(), {0xED, 0xED, 0xFF, 1});
  tooLong = SLTFile(z80, {{1, 1, runs}});
  struct Case {
    const char* name;
    Bytes file;
    Status status;
    const char* message;
  };
  const std::vector<Case> cases = {
      {"no SLT part", noSignature, Status::incomplete, "Insufficient length for the SLT signature"},
      {"wrong signature", wrongSignature, Status::malformed, "Missing SLT signature"},
      {"level past the end", pastEnd, Status::malformed,
       "Level 1 - encoded length 4 bytes - would go off the end of the file"},
      {"level over 64K", tooLong, Status::malformed, "Unable to decompress SLT level 1: "},
      {"broken z80 part", Bytes(z80.begin(), z80.begin() + 40), Status::bad_size,
       "SLT could not decode the initial Z80 snapshot section"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    host.TakeOwnLog();
    EXPECT_EQ(LoadSLT(host, c.file), c.status);
    EXPECT_TRUE(Contains(host.TakeOwnLog(), c.message));
  }
}

// What a file's shape could make cost more than its size: duplicates are
// found with one look each and said once with their count, and a table or
// levels beyond what a real file holds are refused with the reason.
TEST(SLT, CostsAreBoundedByWhatARealFileHolds) {
  FormatHost host;
  const Bytes z80 = Z80Part(host);
  {
    std::vector<Entry> table(20000, Entry{1, 7, {0x42}});
    table.push_back({1, 8, {0x43}});
    table.push_back({1, 8, {0x44}});
    host.TakeOwnLog();
    ASSERT_EQ(LoadSLT(host, SLTFile(z80, table)), Status::ok);
    EXPECT_EQ(Levels(host).size(), 20002u);
    const auto log = host.TakeOwnLog();
    EXPECT_TRUE(Contains(log, "[SLTR] 20000 duplicate SLT level definitions are present; only the "
                              "first definition of each level is used (the first duplicate: level "
                              "7 at index 1, first defined at index 0)"));
    EXPECT_EQ(std::count_if(log.begin(), log.end(),
                            [](const std::string& line) {
                              return line.find("Adding SLT level 7,") != std::string::npos;
                            }),
              1)
        << "said once";
    ASSERT_EQ(host.reader->LoadLevel(0x9000, 8), Status::ok);
    EXPECT_EQ(host.machine->ReadByte(0x9000), 0x43) << "the first definition";
  }
  {
    // One entry past the number of level numbers.
    std::vector<Entry> table(65537, Entry{2, 0, {}});
    host.TakeOwnLog();
    EXPECT_EQ(LoadSLT(host, SLTFile(z80, table)), Status::malformed);
    EXPECT_TRUE(Contains(host.TakeOwnLog(), "[SLTR] The SLT table holds more than 65536 entries, "
                                            "more than a real file holds"));
  }
  {
    // 258 levels of 65280 bytes: more than ED FB can ask for.
    Bytes runs;
    for (int k = 0; k < 256; ++k) runs.insert(runs.end(), {0xED, 0xED, 0xFF, 1});
    std::vector<Entry> table;
    for (int level = 0; level < 258; ++level) table.push_back({1, static_cast<uint16_t>(level), runs});
    host.TakeOwnLog();
    EXPECT_EQ(LoadSLT(host, SLTFile(z80, table)), Status::malformed);
    EXPECT_TRUE(Contains(host.TakeOwnLog(), "[SLTR] The SLT levels decode to more than 16 MB, more "
                                            "than the 256 levels of 64 KB a program can ask for"));
    table.resize(256);
    ASSERT_EQ(LoadSLT(host, SLTFile(z80, table)), Status::ok);
    EXPECT_EQ(Levels(host).back().data.size(), 65280u);
  }
}

// A file cut short anywhere is refused with its reason, the machine left as
// it was; cut after whole table entries it may load, with no more levels
// than the whole file holds.
TEST(SLT, EveryPrefixOfAFixtureFailsCleanly) {
  FormatHost host;
  const Bytes z80 = Z80Part(host);
  const Bytes file = SLTFile(z80, {{1, 3, {1, 2, 0xED, 0xED, 5, 0xAA}}, {5, 1, {1, 2}}});
  // Outside the code at 0x8000: what the snapshot holds there tells a load
  // that changed the machine from one that did not.
  constexpr uint16_t kProbe = 0xC000;
  const uint8_t saved = host.machine->ReadByte(kProbe);
  const std::size_t signatureEnd = z80.size() + 7;  // the signature and one byte
  for (std::size_t n = z80.size() - 8; n < file.size(); ++n) {
    SCOPED_TRACE("first " + std::to_string(n) + " of " + std::to_string(file.size()) + " bytes");
    host.machine->WriteByte(kProbe, static_cast<uint8_t>(saved ^ 0xFF));
    host.TakeOwnLog();
    const Status status = LoadSLT(host, Bytes(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(n)));
    const auto log = host.TakeOwnLog();
    if (n < z80.size()) {
      EXPECT_NE(status, Status::ok);
      EXPECT_TRUE(Contains(log, "SLT could not decode the initial Z80 snapshot section"));
    } else if (n < signatureEnd) {
      EXPECT_EQ(status, Status::incomplete);
      EXPECT_TRUE(Contains(log, "Insufficient length for the SLT signature"));
    } else if (status != Status::ok) {
      EXPECT_EQ(status, Status::malformed);
      EXPECT_TRUE(Contains(log, "would go off the end of the file"));
    }
    if (status == Status::ok) {
      EXPECT_EQ(host.machine->ReadByte(kProbe), saved) << "the snapshot is applied";
      EXPECT_LE(Levels(host).size(), 1u);
    } else {
      EXPECT_EQ(host.machine->ReadByte(kProbe), saved ^ 0xFF) << "a refused load changes nothing";
    }
  }
}

}  // namespace
