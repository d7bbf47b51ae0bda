/*
 * Builds small WAV files in memory and checks what the tape parser makes of them: the status, the
 * block list, the log lines and the notes. Chunk, Fmt and Riff nest to give a well-formed file,
 * and With overwrites bytes in a copy to break one field. A successful parse leaves one WAVBlock
 * whose samples are 8-bit with the level in bit 7, and whose tStatesPerSample is the machine clock
 * divided by the sample rate, rounded down. One test follows that timing through the deck, from
 * ReadImage to PlaceImage. The last two work on recordings made with external tools.
 */
#include <gtest/gtest.h>

#include <optional>

#include "deck_test_support.h"
#include "speccy_tape_rig.h"
#include "tape_test_support.h"
#include "test_support.h"
#include "wav_test_support.h"

using namespace tapetest;
using B = CassetteBlock;

namespace {

// The size field holds the length without the pad byte: a body of {1, 2, 3} states size 3 but
// takes 12 bytes with its header, so the next chunk starts on an even offset.
Bytes Chunk(const std::string& id, const Bytes& body) {
  Builder b;
  b.str(id).u32(static_cast<uint32_t>(body.size())).raw(body);
  if (body.size() % 2) b.u8(0);
  return b.b;
}

// Gives the 16-byte form of the body. Byte rate and block size are derived from the other
// arguments, so a case that varies the channels or bits stays consistent in them.
Bytes FmtBody(unsigned format, unsigned channels, uint32_t rate, unsigned bits) {
  Builder b;
  b.u16(format).u16(channels).u32(rate).u32(rate * channels * bits / 8).u16(channels * bits / 8).u16(bits);
  return b.b;
}

Bytes Fmt(unsigned format, unsigned channels, uint32_t rate, unsigned bits) {
  return Chunk("fmt ", FmtBody(format, channels, rate, bits));
}

// "RIFF", the chunk size (by default what follows it), "WAVE", the chunks.
Bytes Riff(std::initializer_list<Bytes> chunks, std::optional<uint32_t> chunkSize = std::nullopt) {
  // Chunks are joined in the order given, so the caller decides whether "fmt " precedes "data".
  // With the usual 24-byte fmt chunk and a 16-byte data chunk the default size is 4 + 24 + 16 =
  // 44, in a file of 52 bytes.
  Bytes body;
  for (const Bytes& c : chunks) body.insert(body.end(), c.begin(), c.end());
  Builder b;
  b.str("RIFF").u32(chunkSize ? *chunkSize : static_cast<uint32_t>(4 + body.size())).str("WAVE").raw(body);
  return b.b;
}

Bytes Mono8(const Bytes& samples) { return Riff({Fmt(1, 1, 44100, 8), Chunk("data", samples)}); }

// Works on its own copy, so one good file can serve many cases. It only overwrites: at() throws if
// the patch would run past the end, and the length never changes.
Bytes With(Bytes bytes, std::size_t at, std::initializer_list<uint8_t> patch) {
  for (uint8_t v : patch) bytes.at(at++) = v;
  return bytes;
}

// One file that must be refused. The line is the exact message without the "[WAVC] " prefix,
// because the log carries that prefix and the notes do not.
struct Refusal {
  const char* what;
  Bytes file;
  Status status;
  std::string line;
};

TEST(WavReader, RefusedFilesSayWhyAndAddNothing) {
  // The patches below count on this layout: RIFF at 0, ChunkSize at 4, WAVE at 8, fmt at 12, data
  // at 36 with its size at 40. The size check guards those offsets.
  const Bytes good = Mono8(Bytes(8, 0x80));  // 52 bytes
  ASSERT_EQ(good.size(), 52u);
  // The item claims 100 bytes but only three follow, while the LIST around it states its own size
  // correctly, so just the inner check can refuse it.
  const Bytes info = Builder().str("INFO").str("ISFT").u32(100).str("abc").b;
  // Each case has to get past the checks that come before its own. The "no fmt" file, for example,
  // carries 24 data bytes to reach 44 bytes in all, since 43 is refused as too small before any
  // chunk is looked at.
  const std::vector<Refusal> cases = {
      {"43 bytes", Bytes(43, 0), Status::malformed, "Too small to be a valid WAV file (43 bytes)"},
      {"big-endian RIFX", With(good, 3, {'X'}), Status::malformed, "Expected RIFF signature, got \"RIFX\""},
      {"control byte in the signature", With(good, 0, {1}), Status::malformed,
       "Expected RIFF signature, got \"?IFF\""},
      {"ChunkSize one over the file", With(good, 4, {53}), Status::malformed, "Invalid ChunkSize (53 bytes)"},
      {"not WAVE", With(good, 11, {'X'}), Status::unsupported, "Only WAVE format supported. Not \"WAVX\""},
      {"sub-chunk over the RIFF size", With(good, 40, {0xE8, 0x03}), Status::malformed,
       "WAVE sub-chunk \"data\" size (1000) exceeds size of WAVE chunk (44)"},
      {"extensible format", Riff({Fmt(65534, 1, 44100, 8), Chunk("data", Bytes(8, 0))}), Status::unsupported,
       "Only PCM and A-law audio formats supported (actual audio format = 65534)"},
      {"49 Hz", Riff({Fmt(1, 1, 49, 8), Chunk("data", Bytes(8, 0))}), Status::unsupported,
       "Invalid sample rate of 49 Hz"},
      {"INFO item over its LIST", Riff({Fmt(1, 1, 44100, 8), Chunk("LIST", info), Chunk("data", {1})}),
       Status::malformed, "LIST -> INFO sub-block \"ISFT\" exceeds size of LIST block"},
      {"no fmt", Riff({Chunk("data", Bytes(24, 0x80))}), Status::unsupported, "Unexpected number of channels: 0"},
      {"3 channels", Riff({Fmt(1, 3, 44100, 8), Chunk("data", Bytes(9, 0))}), Status::unsupported,
       "Unexpected number of channels: 3"},
      {"24 bits", Riff({Fmt(1, 1, 44100, 24), Chunk("data", Bytes(9, 0))}), Status::unsupported,
       "Only 8-bit and 16-bit WAV files are supported"},
      {"rate above the clock", Riff({Fmt(1, 1, 3500001, 8), Chunk("data", Bytes(8, 0))}), Status::malformed,
       "Invalid sample rate of 3500001"},
      {"empty data", Riff({Fmt(1, 1, 44100, 8), Chunk("data", {})}), Status::not_found,
       "Unable to copy samples from the WAV parser"},
      {"no data", Riff({Fmt(1, 1, 44100, 8), Chunk("junk", Bytes(8, 0))}), Status::not_found,
       "Unable to copy samples from the WAV parser"},
      // Bodies the RIFF size admits but the file does not hold, and bodies
      // too small for what they must hold, are never read past.
      {"data past the end of the file", With(Riff({Fmt(1, 1, 44100, 8), Chunk("data", Bytes(8, 0))}, 52), 40, {40}),
       Status::malformed, "WAVE sub-chunk \"data\" size (40) runs past the end of the file (52 bytes)"},
      {"fmt past the end of the file", Riff({Chunk("junk", Bytes(28, 0)), Builder().str("fmt ").u32(16).u16(1).b}),
       Status::malformed, "WAVE sub-chunk \"fmt \" size (16) runs past the end of the file (58 bytes)"},
      {"fmt of 15 bytes", Riff({Chunk("fmt ", Bytes(15, 1)), Chunk("data", Bytes(16, 0))}), Status::malformed,
       "The \"fmt \" sub-chunk is too small (15 bytes, at least 16 expected)"},
      {"LIST of 3 bytes", Riff({Fmt(1, 1, 44100, 8), Chunk("LIST", {'I', 'N', 'F'}), Chunk("data", {1})}),
       Status::malformed, "The LIST sub-chunk is too small (3 bytes, at least 4 expected)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto p = ParseWith(FileType::wav, c.file);
    EXPECT_EQ(p->status, c.status);
    EXPECT_EQ(p->size(), 0u);
    EXPECT_TRUE(p->Logged("[WAVC] " + c.line)) << (p->log.empty() ? "" : p->log.back());
    // back() on an empty vector is undefined, so this has to stop the test first. The refusal must
    // be the last note, as a summary of the format may come before it.
    ASSERT_FALSE(p->notes.notes.empty());
    EXPECT_EQ(p->notes.notes.back(), c.line);
  }
  // The summary comes before the tests that refuse the format.
  auto noFmt = ParseWith(FileType::wav, Riff({Chunk("data", Bytes(24, 0x80))}));
  // With no fmt chunk the fields are still zero, and the summary prints them that way before the
  // channel count is refused.
  EXPECT_EQ(noFmt->notes.notes.front(), "WAV file is 0 channel, 0-bit <WAVAudioFormat #0>, sampled at 0 Hz");
}

TEST(WavReader, OneBlockOfTheWholeFile) {
  const Bytes file = Mono8({0x80, 0x7F, 0x00, 0xFF, 0x81, 0x10, 0x90, 0x20});
  auto p = ParseWith(FileType::wav, file);
  ASSERT_EQ(p->status, Status::ok);
  ASSERT_EQ(p->size(), 1u);
  const CassetteBlock& b = p->list[0];
  EXPECT_EQ(b.type, CassetteBlockType::wav);
  EXPECT_EQ(b.imageOffset, 0u);
  // The block spans the file from offset 0, headers included, whereas the payload holds just the
  // samples.
  EXPECT_EQ(b.imageLength, file.size());
  const auto& wav = b.Payload<B::WAVBlock>();
  EXPECT_EQ(wav.samples, (Bytes{0x80, 0x7F, 0x00, 0xFF, 0x81, 0x10, 0x90, 0x20}));
  EXPECT_EQ(wav.formatText, "PCM");
  EXPECT_EQ(wav.sampleRate, 44100u);
  // 3500000 / 44100 is 79.37, and the fraction is dropped.
  EXPECT_EQ(wav.tStatesPerSample, 79u);
  EXPECT_EQ(p->notes.notes, std::vector<std::string>{"WAV file is 1 channel, 8-bit PCM, sampled at 44100 Hz"});

  // The clock of the machine decides the length of a sample.
  TapeBlockList list;
  // 3546900 / 44100 is 80.43, so the same file gives 80 here.
  ASSERT_EQ(ParseTapeImage(Source(file, "a.wav"), FileType::wav, list, 3546900).status, Status::ok);
  EXPECT_EQ(list[0].Payload<B::WAVBlock>().tStatesPerSample, 80u);
  // 50 Hz is the lowest rate accepted, as 49 is refused above: 3500000 / 50 = 70000 T-states for a
  // sample.
  auto slow = ParseWith(FileType::wav, Riff({Fmt(1, 1, 50, 8), Chunk("data", Bytes(16, 0))}));
  ASSERT_EQ(slow->status, Status::ok);
  EXPECT_EQ(slow->list[0].Payload<B::WAVBlock>().tStatesPerSample, 70000u);
}

// A sample lasts as long as the machine the tape plays into makes it, also
// when the machine is made for the tape after the file was read.
TEST(WavReader, TheMachineThatPlaysTheTapeTimesItsSamples) {
  const Bytes file = Mono8(Bytes(16, 0x80));
  decktest::DeckRig rig;
  rig.host.Settings().TapeAutoLoad = true;
  // This clock belongs to machines made from now on. The insert below still yields 79, the timing
  // of the machine already present.
  rig.host.newMachineClockHz = 3546900;
  ASSERT_EQ(rig.deck.InsertTape(Source(file, "a.wav")), Status::ok);
  EXPECT_EQ(rig.deck.GetBlocks()[0].Payload<B::WAVBlock>().tStatesPerSample, 79u);
  // Read for the machine present, then a machine of another clock made for
  // it before it goes in.
  TapeImage image;
  ASSERT_EQ(rig.deck.ReadImage(Source(file, "a.wav"), image), Status::ok);
  EXPECT_EQ(image.blocks[0].Payload<B::WAVBlock>().tStatesPerSample, 79u);
  ASSERT_NE(rig.host.CreateMachineWithPeripherals(Model::spectrum_128k), nullptr);
  // The image was read with 79 T-states for a sample. Placing it must work the value out again
  // from the current machine, so the new machine has to exist before this call.
  rig.deck.PlaceImage(std::move(image));
  EXPECT_EQ(rig.deck.GetBlocks()[0].Payload<B::WAVBlock>().tStatesPerSample, 80u);
}

TEST(WavReader, SubChunkLayoutsThatReadAlike) {
  const Bytes samples{0x10, 0x90, 0x20, 0xA0, 0x30, 0xB0, 0x40, 0xC0};
  // Two more zero bytes make the body 18 bytes long, which must read like the 16-byte form.
  Bytes extended = FmtBody(1, 1, 44100, 8);
  extended.insert(extended.end(), {0, 0});
  const Bytes adtl = Builder().str("adtl").str("labl").u32(4).u32(1).b;
  const Bytes usual = Mono8(samples);
  // The "other LIST" entry must stay last, because the log check after the loop takes
  // files.back(). In the odd chunk case, a reader that ignored the pad byte would look for "fmt "
  // one byte too early.
  const std::vector<std::pair<const char*, Bytes>> files = {
      {"usual order", usual},
      {"data first", Riff({Chunk("data", samples), Fmt(1, 1, 44100, 8)})},
      {"ChunkSize the whole file", Riff({Fmt(1, 1, 44100, 8), Chunk("data", samples)},
                                         static_cast<uint32_t>(usual.size()))},
      {"odd chunk padded", Riff({Chunk("odd ", {1, 2, 3}), Fmt(1, 1, 44100, 8), Chunk("data", samples)})},
      {"fmt of 18 bytes", Riff({Chunk("fmt ", extended), Chunk("data", samples)})},
      {"a later data wins", Riff({Fmt(1, 1, 44100, 8), Chunk("data", {1, 2}), Chunk("data", samples)})},
      {"other LIST", Riff({Fmt(1, 1, 44100, 8), Chunk("LIST", adtl), Chunk("data", samples)})},
  };
  for (const auto& [what, file] : files) {
    SCOPED_TRACE(what);
    auto p = ParseWith(FileType::wav, file);
    ASSERT_EQ(p->status, Status::ok);
    ASSERT_EQ(p->size(), 1u);
    EXPECT_EQ(p->list[0].Payload<B::WAVBlock>().samples, samples);
  }
  EXPECT_TRUE(ParseWith(FileType::wav, files.back().second)->Logged("[WAVC] Skipping LIST sub-block \"adtl\""));
}

TEST(WavReader, InfoTextsAreReportedInAFixedOrder) {
  // The items are deliberately not in the order of the report: the comment comes first here and
  // last in the notes.
  Builder info;
  info.str("INFO");
  info.str("ICMT").u32(1).str("c").u8(0);  // odd length, padded
  info.str("INAM").u32(2).str("n").u8(0);  // not kept
  info.str("IART").u32(4).str("Me").u8(0).u8(0x81);
  info.str("ISFT").u32(6).str("Hello").u8(0);
  // A second item with the same id replaces the first, so the report says Tool and not Hello.
  info.str("ISFT").u32(4).str("Tool");
  info.str("ICOP").u32(2).str("(c");
  auto p = ParseWith(FileType::wav, Riff({Fmt(1, 1, 44100, 8), Chunk("LIST", info.b), Chunk("data", {1})}));
  ASSERT_EQ(p->status, Status::ok);
  EXPECT_EQ(p->notes.notes, (std::vector<std::string>{"WAV file is 1 channel, 8-bit PCM, sampled at 44100 Hz",
                                                      "    Creator: Tool", "     Artist: Me??",
                                                      "  Copyright: (c", "    Comment: c"}));
  // Without the second ISFT the first one survives, and its terminating NUL shows up as a '?'.
  auto one = ParseWith(FileType::wav, Riff({Fmt(1, 1, 44100, 8),
                                            Chunk("LIST", Builder().str("INFO").str("ISFT").u32(6).str("Hello").u8(0).b),
                                            Chunk("data", {1})}));
  EXPECT_TRUE(one->Logged("[WAVC]     Creator: Hello?"));
}

// Every format ends as 8-bit offset binary: bit 7, the level, is set while
// the signal is at or above zero, whatever the encoding; two channels are
// averaged as signed numbers.
TEST(WavReader, SamplesOfEveryEncodingShareOnePolarity) {
  struct Case {
    const char* what;
    unsigned format, channels, bits;
    Bytes data;
    Bytes samples;
  };
  // A 16-bit sample keeps its high byte with bit 7 flipped: -1 is 0xFFFF and becomes 0x7F. Stereo
  // is averaged before that cut, rounding down: (-1, 2) gives 0 and so 0x80, where averaging the
  // high bytes -1 and 0 would give 0x7F. For A-law, +688 times 8 is 0x1580, whose high byte 0x15
  // becomes 0x95. Bytes that do not fill a whole frame at the end are dropped.
  const std::vector<Case> cases = {
      {"8-bit mono", 1, 1, 8, {0x80, 0x7F, 0x00, 0xFF}, {0x80, 0x7F, 0x00, 0xFF}},
      {"16-bit mono: -32768, 32767, 0, -1, odd byte", 1, 1, 16,
       {0x00, 0x80, 0xFF, 0x7F, 0x00, 0x00, 0xFF, 0xFF, 0x12}, {0x00, 0xFF, 0x80, 0x7F}},
      {"8-bit stereo, odd byte dropped", 1, 2, 8, {0x00, 0xFF, 0xFF, 0xFF, 0x40}, {0x7F, 0xFF}},
      {"16-bit stereo: (-1, 2) (1, -3) (min, min) (max, max), 3 bytes over", 1, 2, 16,
       {0xFF, 0xFF, 0x02, 0x00, 0x01, 0x00, 0xFD, 0xFF, 0x00, 0x80, 0x00, 0x80, 0xFF, 0x7F, 0xFF, 0x7F, 1, 2, 3},
       {0x80, 0x7F, 0x00, 0xFF}},
      {"A-law: +1 -1 +4032 -4032 +688 -688", 6, 1, 8, {0xD5, 0x55, 0xAA, 0x2A, 0x80, 0x00},
       {0x80, 0x7F, 0xFE, 0x02, 0x95, 0x6A}},
      {"A-law stereo: (+1, -4032) (+4032, -1)", 6, 2, 8, {0xD5, 0x2A, 0xAA, 0x55}, {0x41, 0xBE}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto p = ParseWith(FileType::wav, Riff({Fmt(c.format, c.channels, 44100, c.bits), Chunk("data", c.data)}));
    ASSERT_EQ(p->status, Status::ok);
    const auto& wav = p->list[0].Payload<B::WAVBlock>();
    EXPECT_EQ(wav.samples, c.samples);
    EXPECT_EQ(wav.formatText, c.format == 6 ? "A-law" : "PCM");
  }
}

// tape2wav's recording of a tape and sox's copies of it in other encodings
// give the same levels sample for sample; the extensible format is refused.
TEST(WavReader, RecordingsInEveryEncodingGiveTheSameLevels) {
  VELV_REQUIRE_TOOL("tape2wav");
  VELV_REQUIRE_TOOL("sox");
  const auto recordings = wavtest::SierpinskyRecordings();
  ASSERT_EQ(recordings.size(), 5u);
  // Filled by the first recording and compared with the later ones. Being empty is also what marks
  // the first pass.
  std::vector<bool> reference;
  for (const auto& r : recordings) {
    SCOPED_TRACE(r.what);
    const auto raw = velvtest::ReadFileBytes(r.path);
    auto p = ParseWith(FileType::wav, Bytes(raw.begin(), raw.end()));
    ASSERT_EQ(p->status, Status::ok);
    const auto& wav = p->list[0].Payload<B::WAVBlock>();
    EXPECT_EQ(wav.sampleRate, 44100u);
    std::vector<bool> levels;
    levels.reserve(wav.samples.size());
    // Compares the side of the midpoint and not the byte, since a change of encoding may alter the
    // amplitude a little without moving the level.
    for (uint8_t s : wav.samples) levels.push_back(s >= 0x80);
    if (reference.empty()) {
      reference = levels;
      // More than 11 seconds at 44100 Hz. This also ensures the reference is not empty, without
      // which the next recording would become the reference and nothing would be compared.
      ASSERT_GT(reference.size(), 44100u * 11);
      continue;
    }
    ASSERT_EQ(levels.size(), reference.size());
    EXPECT_TRUE(levels == reference);
  }

  const std::string extensible = (velvtest::MakeTempDir("wav") / "e24.wav").string();
  // At 24 bits sox writes the extensible header, whose format tag is 65534, so the refusal is also
  // tried on a file that was not built by hand.
  ASSERT_EQ(velvtest::RunCommand("sox -V1 '" + recordings[0].path + "' -b 24 '" + extensible + "'"), 0);
  const auto raw = velvtest::ReadFileBytes(extensible);
  auto p = ParseWith(FileType::wav, Bytes(raw.begin(), raw.end()));
  EXPECT_EQ(p->status, Status::unsupported);
  EXPECT_TRUE(p->Logged("[WAVC] Only PCM and A-law audio formats supported (actual audio format = 65534)"));
}

// LOAD "" on the 48K from tape2wav's recording lands the program as the TAP
// file holds it (the other encodings: the long tests).
TEST(WavReader, TheRecordingLoadsOnThe48K) {
  VELV_REQUIRE_TOOL("tape2wav");
  VELV_REQUIRE_TOOL("sox");
  const auto recordings = wavtest::SierpinskyRecordings();
  // Must stop the test when the list is empty, because the next line indexes it.
  ASSERT_FALSE(recordings.empty());
  wavtest::ExpectLoads(recordings[0].path);
}

}  // namespace
