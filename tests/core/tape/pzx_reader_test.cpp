/*
 * Builds PZX images byte by byte in memory and checks what the reader makes of them: status, block
 * records, log lines and notes. Small helpers nest: words or data fields form a body, a tag and
 * size wrap it into a block, and a version header goes before the blocks. The tests then go from
 * parsing alone (bodies, offsets, cut files, log levels) to the signal, where parsed blocks are
 * turned into pulses and compared with the listing of tape2pulses. The last test plays an image
 * through the deck and measures its edges.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <functional>

#include "core/tape/tape_pulses.h"
#include "deck_test_support.h"
#include "tape_test_support.h"
#include "test_support.h"

using namespace tapetest;
using B = CassetteBlock;
using T = CassetteBlockType;

namespace {

// A word above 0x8000 at the start of an entry is a repeat count in its low 15 bits. A duration
// word with bit 15 set holds the high 15 bits of a longer duration, and the next word holds the
// low 16. So 0x8002, 0x8001, 0x0002 means two pulses of 1 * 65536 + 2 = 65538, while 0x8000,
// 0x0001 is no count but the long form of duration 1.
Bytes Words(std::initializer_list<unsigned> words) {
  Builder b;
  for (unsigned w : words) b.u16(w);
  return b.b;
}

// One block: tag, 32-bit body size, body.
Bytes Blk(const std::string& tag, const Bytes& body) {
  Builder b;
  // The size is taken from the body, so the head and the body agree unless a test cuts bytes off
  // afterwards.
  b.str(tag).u32(static_cast<uint32_t>(body.size())).raw(body);
  return b.b;
}

// A version 1.0 header without texts, then the blocks.
Bytes Pzx(std::initializer_list<Bytes> blocks) {
  // This block takes 4 + 4 + 2 = 10 bytes and gives a record of its own. A file made here
  // therefore has one record more than the blocks passed in, and the first of those blocks has its
  // head at offset 10.
  Bytes out = Blk("PZXT", {1, 0});
  for (const Bytes& b : blocks) out.insert(out.end(), b.begin(), b.end());
  return out;
}

// Bit 31 of the first word is the initial level and the low 31 bits are the bit count. The fixed
// fields take 4 + 2 + 1 + 1 = 8 bytes, which is the smallest body the reader accepts. The pulses
// of a 0 bit come before those of a 1 bit, then the data bytes.
Bytes Data(uint32_t word, unsigned tail, std::initializer_list<unsigned> zero,
           std::initializer_list<unsigned> one, const Bytes& bits) {
  Builder b;
  b.u32(word).u16(tail).u8(static_cast<unsigned>(zero.size())).u8(static_cast<unsigned>(one.size()));
  for (unsigned p : zero) b.u16(p);
  for (unsigned p : one) b.u16(p);
  return b.raw(bits).b;
}

TEST(PzxReader, TooSmallOrWithoutSignatureIsRefused) {
  const Bytes seven{'P', 'Z', 'X', 'T', 2, 0, 0};
  auto small = ParseWith(FileType::pzx, seven);
  EXPECT_EQ(small->status, Status::malformed);
  EXPECT_TRUE(small->Logged("[PZXC] The .pzx file is too small to be valid (7 bytes)"));
  EXPECT_EQ(small->notes.notes, std::vector<std::string>{"The .pzx file is too small to be valid (7 bytes)"});

  // Eight bytes pass both checks and hold no block.
  auto eight = ParseWith(FileType::pzx, Blk("PZXT", {}));
  EXPECT_EQ(eight->status, Status::ok);
  EXPECT_EQ(eight->size(), 0u);
  EXPECT_TRUE(eight->log.empty());

  // The signature is compared with case, and a file without it leaves no record at all.
  auto lower = ParseWith(FileType::pzx, Blk("pzxt", {1, 0}));
  EXPECT_EQ(lower->status, Status::malformed);
  EXPECT_TRUE(lower->Logged("[PZXC] Incorrect .pzx file signature"));
  EXPECT_EQ(lower->size(), 0u);
}

// Each file below is read alone; `check` looks at its last record.
struct BodyCase {
  const char* what;
  Bytes file;
  Status status;
  // Counts the whole list, so the leading PZXT record is included: a single good block after it
  // gives 2, a bad one gives 1.
  std::size_t records;
  std::string line;  // a report line expected (after the tag), if any
  // Called only when the expected status is ok; malformed cases pass a function that does nothing.
  std::function<void(const CassetteBlock&)> check;
};

TEST(PzxReader, BodiesAsTheFileGivesThem) {
  // The texts end with a zero byte each. A title or tag whose zero is missing is dropped, but a
  // value cut off by the end of the body is kept: T, 0, A, 0, B gives the pair A and B, while T,
  // 0, A gives the title alone. The returned checker copies its arguments, because it runs long
  // after this call has returned.
  auto pzxt = [](const std::string& title, std::vector<std::pair<std::string, std::string>> info) {
    return [=](const CassetteBlock& b) {
      ASSERT_EQ(b.type, T::pzx_pzxt);
      EXPECT_EQ(b.Payload<B::PZXPZXTBlock>().title, title);
      EXPECT_EQ(b.Payload<B::PZXPZXTBlock>().info, info);
    };
  };
  auto puls = [](std::vector<std::pair<uint16_t, uint32_t>> entries) {
    return [=](const CassetteBlock& b) {
      ASSERT_EQ(b.type, T::pzx_puls);
      std::vector<std::pair<uint16_t, uint32_t>> got;
      // Entries stay grouped as count and duration and are not expanded into single pulses. They
      // are copied into pairs so that one comparison covers the whole list.
      for (const auto& p : b.Payload<B::PZXPULSBlock>().pulses) got.emplace_back(p.count, p.duration);
      EXPECT_EQ(got, entries);
    };
  };
  // Only bit 31 of the PAUS word is the level. Bit 30 still belongs to the duration, so 0x40000000
  // is a long low pause.
  auto paus = [](uint32_t duration, bool level) {
    return [=](const CassetteBlock& b) {
      ASSERT_EQ(b.type, T::pzx_paus);
      EXPECT_EQ(b.Payload<B::PZXPAUSBlock>().duration, duration);
      EXPECT_EQ(b.Payload<B::PZXPAUSBlock>().initialLevel, level);
    };
  };
  auto none = [](const CassetteBlock&) {};
  // Nine bits round up to 2 data bytes, so the body is 8 + 4 + 4 + 2 = 18 bytes, and dropping one
  // byte must give the report of 18 against 17.
  const Bytes ok18 = Data(9, 0, {855, 855}, {1710, 1710}, {0xA5, 0x80});

  // The reader checks the size a DATA body needs before it takes the data: 2^31 - 1 bits round up
  // to 268435456 bytes, and the 8 fixed bytes make the reported 268435464. The BRWS text has a
  // zero byte inside, so its expected string is given an explicit length of 4.
  const std::vector<BodyCase> cases = {
      {"versions only", Blk("PZXT", {1, 0}), Status::ok, 1, "PZX version 1.0", pzxt("", {})},
      {"title and a pair", Blk("PZXT", {1, 0, 'T', 0, 'A', 0, 'B', 0}), Status::ok, 1, "  A: B",
       pzxt("T", {{"A", "B"}})},
      {"value cut off", Blk("PZXT", {1, 0, 'T', 0, 'A', 0, 'B'}), Status::ok, 1, "  Title: T",
       pzxt("T", {{"A", "B"}})},
      {"tag without value", Blk("PZXT", {1, 0, 'T', 0, 'A', 0}), Status::ok, 1, "  A: ",
       pzxt("T", {{"A", ""}})},
      {"tag cut off", Blk("PZXT", {1, 0, 'T', 0, 'A'}), Status::ok, 1, "", pzxt("T", {})},
      {"title cut off", Blk("PZXT", {1, 0, 'T'}), Status::ok, 1, "", pzxt("", {})},
      {"major version 2", Blk("PZXT", {2, 0}), Status::ok, 1, "Unsupported version of PZX file",
       pzxt("", {})},
      {"PZXT of one byte", Blk("PZXT", {1}), Status::malformed, 0, "The PZXT block size is invalid: 1", none},

      {"repeat count", Pzx({Blk("PULS", Words({0x8003, 0x0010}))}), Status::ok, 2, "", puls({{3, 16}})},
      {"long form of 1", Pzx({Blk("PULS", Words({0x8000, 0x0001}))}), Status::ok, 2, "", puls({{1, 1}})},
      {"count and long duration", Pzx({Blk("PULS", Words({0x8002, 0x8001, 0x0002}))}), Status::ok, 2, "",
       puls({{2, 65538}})},
      {"odd byte ignored", Pzx({Blk("PULS", {0x00, 0x01, 0x77})}), Status::ok, 2, "", puls({{1, 256}})},
      {"PULS of one byte", Pzx({Blk("PULS", {5})}), Status::malformed, 1, "The PULS block size is invalid: 1", none},
      {"count alone", Pzx({Blk("PULS", Words({0x8003}))}), Status::malformed, 1,
       "Insufficient bytes PULS. Duration > 0x8000", none},
      {"long duration cut", Pzx({Blk("PULS", Words({0x8000}))}), Status::malformed, 1,
       "Insufficient bytes PULS. Duration >= 0x8000", none},
      {"count then long duration cut", Pzx({Blk("PULS", Words({0x8002, 0x8001}))}), Status::malformed, 1,
       "Insufficient bytes PULS. Duration >= 0x8000", none},

      {"DATA of 9 bits", Pzx({Blk("DATA", ok18)}), Status::ok, 2, "",
       [](const CassetteBlock& b) {
         const auto& d = b.Payload<B::PZXDATABlock>();
         EXPECT_EQ(d.bitCount, 9u);
         EXPECT_EQ(d.data, (Bytes{0xA5, 0x80}));
         EXPECT_EQ(d.zeroPulses, (B::Pulses{855, 855}));
         EXPECT_EQ(d.onePulses, (B::Pulses{1710, 1710}));
         EXPECT_EQ(d.initialLevel, 0);
         EXPECT_EQ(b.imageLength, 18u);
       }},
      {"DATA a byte short", Pzx({Blk("DATA", Bytes(ok18.begin(), ok18.end() - 1))}), Status::malformed, 1,
       "Size of DATA block stream (18 bytes) exceeds block size of 17", none},
      {"DATA of no bits", Pzx({Blk("DATA", Data(0, 0, {}, {}, {}))}), Status::ok, 2, "",
       [](const CassetteBlock& b) { EXPECT_TRUE(b.Payload<B::PZXDATABlock>().data.empty()); }},
      {"DATA high with a tail", Pzx({Blk("DATA", Data(0x80000003, 945, {1}, {2}, {0xE0}))}), Status::ok, 2, "",
       [](const CassetteBlock& b) {
         EXPECT_EQ(b.Payload<B::PZXDATABlock>().initialLevel, 1);
         EXPECT_EQ(b.Payload<B::PZXDATABlock>().bitCount, 3u);
         EXPECT_EQ(b.Payload<B::PZXDATABlock>().tailPulse, 945);
       }},
      {"DATA of 2^31 - 1 bits", Pzx({Blk("DATA", Data(0x7FFFFFFF, 0, {}, {}, {}))}), Status::malformed, 1,
       "Size of DATA block stream (268435464 bytes) exceeds block size of 8", none},
      {"DATA of 7 bytes", Pzx({Blk("DATA", Bytes(7, 0))}), Status::malformed, 1, "The DATA block size is invalid: 7",
       none},

      {"PAUS high", Pzx({Blk("PAUS", Builder().u32(0x80000000u | 1000).b)}), Status::ok, 2, "", paus(1000, true)},
      {"PAUS keeps bit 30", Pzx({Blk("PAUS", Builder().u32(0x40000000u).b)}), Status::ok, 2, "",
       paus(0x40000000u, false)},
      {"PAUS of 3 bytes", Pzx({Blk("PAUS", {1, 2, 3})}), Status::malformed, 1, "PAUS block size is invalid: 3", none},
      {"STOP", Pzx({Blk("STOP", Words({1}))}), Status::ok, 2, "",
       [](const CassetteBlock& b) { EXPECT_EQ(b.Payload<B::PZXSTOPBlock>().flags, 1); }},
      {"STOP of 1 byte", Pzx({Blk("STOP", {1})}), Status::malformed, 1, "The STOP block size is invalid: 1", none},
      {"BRWS", Pzx({Blk("BRWS", {'L', 'v', 0, '2'})}), Status::ok, 2, "",
       [](const CassetteBlock& b) { EXPECT_EQ(b.Payload<B::PZXBRWSBlock>().text, std::string("Lv\0" "2", 4)); }},
      {"lower-case tag", Pzx({Blk("pzxt", {1, 0})}), Status::malformed, 1, "Unrecognised PZX block name: pzxt", none},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto p = ParseWith(FileType::pzx, c.file);
    EXPECT_EQ(p->status, c.status);
    // Stops here on a wrong count, since the code below takes the last record of the list.
    ASSERT_EQ(p->size(), c.records);
    if (!c.line.empty()) {
      EXPECT_TRUE(p->Logged("[PZXC] " + c.line));
      // The notes hold the same text as the log but without the tag in front.
      EXPECT_NE(std::find(p->notes.notes.begin(), p->notes.notes.end(), c.line), p->notes.notes.end());
    }
    if (c.status != Status::ok) {
      // Blocks are numbered from 0, so the number of the failing block equals the count of records
      // read before it.
      EXPECT_EQ(p->log.back(), "[PZXC] Error parsing PZX block # " + std::to_string(c.records));
    } else {
      c.check(p->list.Blocks().back());
    }
  }
}

TEST(PzxReader, WalkOffsetsAndTheEndOfTheFile) {
  const Bytes file = Pzx({Blk("BRWS", {'a', 'b', 'c'}), Blk("PAUS", Builder().u32(7).b)});
  auto p = ParseWith(FileType::pzx, file);
  ASSERT_EQ(p->status, Status::ok);
  ASSERT_EQ(p->size(), 3u);
  // Offsets point at the body, past the 8-byte head. The PZXT body is at 8 and ends at 10, the
  // BRWS body is at 10 + 8 = 18 and ends at 21, and the PAUS body is at 21 + 8 = 29.
  const std::vector<std::pair<uint64_t, uint64_t>> where = {{8, 2}, {18, 3}, {29, 4}};
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(p->list[i].imageOffset, where[i].first) << i;
    EXPECT_EQ(p->list[i].imageLength, where[i].second) << i;
    EXPECT_EQ(p->list[i].index, i);
  }

  // Up to eight trailing bytes, or a last head with an empty body, are left.
  for (const Bytes& tail : {Bytes(8, 0xEE), Blk("QQQQ", {})}) {
    Bytes more = file;
    more.insert(more.end(), tail.begin(), tail.end());
    auto q = ParseWith(FileType::pzx, more);
    EXPECT_EQ(q->status, Status::ok);
    EXPECT_EQ(q->size(), 3u);
  }

  // A body past the end of the file ends the walk; what came before stays.
  Bytes cut = file;
  const Bytes head = Blk("PULS", Words({100, 200}));
  // The head promises 4 bytes of body and only 3 follow. Unlike a bad body inside the file, this
  // leaves the status ok and gives only a warning.
  cut.insert(cut.end(), head.begin(), head.end() - 1);
  auto c = ParseWith(FileType::pzx, cut);
  EXPECT_EQ(c->status, Status::ok);
  EXPECT_EQ(c->size(), 3u);
  EXPECT_EQ(c->log.back(), "[PZXC] Warning - block goes off the end of the file");
}

TEST(PzxReader, TraceLinesOnlyWithTheProcessingLogOn) {
  // The unknown block has a body of one byte, because with an empty one it would be passed over as
  // the tail of the file.
  const Bytes file = Pzx({Blk("PULS", Words({100})), Blk("XXXX", {0})});
  TapeReadSettings verbose;
  verbose.logLevel = 1;
  auto loud = ParseWith(FileType::pzx, file, verbose);
  EXPECT_EQ(loud->status, Status::malformed);
  EXPECT_EQ(loud->notes.notes,
            (std::vector<std::string>{"Parsing PZX block # 0, type PZXT", "PZX version 1.0",
                                      "Parsing PZX block # 1, type PULS", "Parsing PZX block # 2, type XXXX",
                                      "Unrecognised PZX block name: XXXX", "Error parsing PZX block # 2"}));
  auto quiet = ParseWith(FileType::pzx, file);
  // Only the line announcing each block depends on the log level; version and error lines are
  // reported either way.
  EXPECT_EQ(quiet->notes.notes, (std::vector<std::string>{"PZX version 1.0", "Unrecognised PZX block name: XXXX",
                                                          "Error parsing PZX block # 2"}));
}

// The pulses a block source gives, with the level during each pulse made
// absolute (the level before the first block is low).
std::vector<std::pair<uint64_t, int>> LevelledPulses(const TapeBlockList& list) {
  std::vector<std::pair<uint64_t, int>> out;
  // Kept across blocks, because a block that starts with Toggle or Keep builds on the level the
  // block before it left.
  bool level = false;
  for (const CassetteBlock& block : list.Blocks()) {
    BlockPulseSource source(block, 3500000);
    while (auto p = source.Next()) {
      switch (p->level) {
        case TapeLevel::Low: level = false; break;
        case TapeLevel::High: level = true; break;
        case TapeLevel::Toggle: level = !level; break;
        // Keep leaves the level as it is, so two pulses in a row can have the same level.
        default: break;
      }
      out.emplace_back(p->tstates, level ? 1 : 0);
    }
  }
  return out;
}

// tape2pulses reads PZX too: every pulse and its level agree. Entries of
// duration 0 are used only at the start of a pulse list, where both make the
// first pulse high (within a list tape2pulses passes over them, where here
// they join the pulses around them, as the format has it).
TEST(PzxReader, PulsesAndLevelsMatchTape2pulses) {
  VELV_REQUIRE_TOOL("tape2pulses");
  const Bytes bits{0xA5, 0x3C, 0xFF, 0x00, 0x5A};
  // The mix covers repeat counts, long durations, bit counts that end inside a byte (37 bits in 5
  // bytes, 11 bits in 2), a tail pulse, unequal pulse counts for 0 and 1, both initial levels, and
  // a block without signal in between.
  const Bytes file = Pzx({
      Blk("PULS", Words({0x8000 + 200, 2168, 667, 735})),
      Blk("DATA", Data(37, 945, {855, 855}, {1710, 1710}, bits)),
      Blk("PAUS", Builder().u32(7000).b),
      Blk("BRWS", {'x'}),
      Blk("PULS", Words({0, 0x8003, 0x8001, 0x0002, 400, 0x8000, 0x0100})),
      Blk("DATA", Data(0x80000000u | 11, 0, {300, 600, 300}, {900}, {0x96, 0xE0})),
      Blk("PAUS", Builder().u32(0x80000000u | 3000).b),
      Blk("PULS", Words({0, 0, 500, 501})),
      Blk("DATA", Data(0x80000000u, 0, {}, {}, {})),
      Blk("PULS", Words({700})),
  });
  const std::string path = WriteTemp(file, "signal.pzx");
  auto p = ParseWith(FileType::pzx, file);
  ASSERT_EQ(p->status, Status::ok);
  const auto ours = LevelledPulses(p->list);

  const std::string out = (velvtest::MakeTempDir() / "pulses.txt").string();
  std::string output;
  ASSERT_EQ(velvtest::RunCommand("tape2pulses '" + path + "' '" + out + "'", &output), 0) << output;
  std::vector<std::pair<uint64_t, int>> oracle;
  std::ifstream listing(out);
  uint64_t d = 0;
  std::string colon;
  int level = 0;
  // Each line is a duration, a separator word that is thrown away, and a level. Lines of duration
  // 0 are left out, so the lists agree only if our side gives no such pulse either.
  while (listing >> d >> colon >> level)
    if (d != 0) oracle.emplace_back(d, level);
  // Equal sizes are required first, since the loop indexes both lists with one counter.
  ASSERT_EQ(ours.size(), oracle.size());
  for (std::size_t i = 0; i < ours.size(); ++i) ASSERT_EQ(ours[i], oracle[i]) << "pulse " << i;
}

// The deck plays a PZX image end to end: its edge intervals are the pulses.
TEST(PzxReader, DeckPlaysAnImageFromAFile) {
  const Bytes file = Pzx({Blk("PULS", Words({0x8000 + 4, 1000, 2000})), Blk("PAUS", Builder().u32(5000).b),
                          Blk("PULS", Words({300}))});
  decktest::DeckRig rig;
  ASSERT_EQ(rig.deck.InsertTape(Source(file, "x.pzx")), Status::ok);
  ASSERT_EQ(rig.deck.GetBlocks().size(), 4u);
  // Taken before Play, so that the intervals are counted from the start of the tape.
  const uint64_t start = rig.M().GetTotalTStates();
  rig.deck.Play();
  rig.RunWhilePlaying();
  const auto intervals = rig.Intervals(start);
  // Guards the copy of the first six intervals: four of 1000, one of 2000 and the pause of 5000.
  // The final pulse of 300 is not compared.
  ASSERT_GE(intervals.size(), 6u);
  EXPECT_EQ(std::vector<uint64_t>(intervals.begin(), intervals.begin() + 6),
            (std::vector<uint64_t>{1000, 1000, 1000, 1000, 2000, 5000}));
}

}  // namespace
