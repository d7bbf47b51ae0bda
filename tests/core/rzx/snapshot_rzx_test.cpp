// The RZX reader: the block walk, playback of frames into a 48K machine,
// the sync checks, and damaged or hostile files.

#include <gtest/gtest.h>

#include <zip.h>

#include "core/rzx/snapshot_rzx.h"
#include "rzx_test_support.h"

namespace {

using namespace rzxtest;

// Plays hand-built recordings on a 48K host and compares what the machine stored, the messages and
// the final state with what the file held. SetUp captures a machine about to run the port-reading
// loop as szx, and most files embed it, so their playback starts with HL at kStore. Load writes a
// file and hands it to the host, UpdateNow or PlayOut then runs the frames, and Stored reads back
// the port values. Messages empties the host's queue, so a second call doesn't see the same
// messages again.
class RZXReaderTest : public hosttest::HostTest {
 protected:
  void SetUp() override {
    HostTest::SetUp();
    Machine& m = Make48K();
    SetUpLoop(m);
    szx = CaptureSZX(*host);
    dir = velvtest::MakeTempDir("rzx");
  }

  // Writes the file and loads it into the host, running.
  Status Load(const Bytes& file, const std::string& name = "test.rzx") {
    path = dir / name;
    velvtest::WriteFileBytes(path, file);
    // Messages left over from an earlier load are thrown away, so those a test reads belong to
    // this file.
    while (host->PopMessageForUser(message)) {
    }
    const Status s = host->LoadFile(path, false);
    host->SetPaused(false);
    return s;
  }
  // Null when the host has no snapshot reader or one of another kind, so a test that lets a load
  // fail has to check it before use.
  SnapshotRZX* Reader() { return dynamic_cast<SnapshotRZX*>(host->Media().GetSnapshotReader()); }
  // The loop stores each port value at HL and steps HL on, so the bytes from kStore are the values
  // in the order they were read.
  Bytes Stored(size_t n) {
    Bytes out;
    for (size_t i = 0; i < n; ++i) out.push_back(host->GetMachine()->ReadByte(static_cast<uint16_t>(kStore + i)));
    return out;
  }
  std::vector<MessageForUser> Messages() {
    std::vector<MessageForUser> out;
    while (host->PopMessageForUser(message)) out.push_back(message);
    return out;
  }

  Bytes szx;
  std::filesystem::path dir;
  std::filesystem::path path;
  MessageForUser message;
};

TEST_F(RZXReaderTest, PlaysFramesToTheEnd) {
  // 3 + 2 + 2 + 0 values make the 7 bytes checked below. The third frame equals the second, so
  // with repeats on it can be written as a repeat code and must still deliver 4, 5 again; the last
  // frame reads nothing.
  const RZXFrameList frames = {LoopFrame({1, 2, 3}), LoopFrame({4, 5}), LoopFrame({4, 5}),
                               LoopFrame({})};
  for (bool compress : {false, true}) {
    SCOPED_TRACE(compress);
    const Bytes file = Join({Header(), CreatorBlock("Someone 1.0"), SnapshotBlock("szx", szx, compress),
                             InputBlock(frames, compress, true)});
    ASSERT_EQ(Load(file), Status::ok);
    ASSERT_NE(Reader(), nullptr);
    EXPECT_TRUE(host->Media().IsPlayingRecording());
    EXPECT_EQ(Reader()->GetPartNumber(), 1);
    EXPECT_EQ(Reader()->GetCreator(), "Someone 1.0");
    PlayOut(*host);
    EXPECT_FALSE(host->Media().IsPlayingRecording());
    EXPECT_TRUE(Reader()->GetPlaybackSucceeded());
    EXPECT_EQ(Reader()->GetProgressPercent(), 100);
    EXPECT_EQ(Stored(7), (Bytes{1, 2, 3, 4, 5, 4, 5}));
    const auto messages = Messages();
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages.back().text, "Recording playback successful: test.rzx");
    EXPECT_EQ(messages.back().style, MessageStyle::success);
  }
}

TEST_F(RZXReaderTest, TwoPartsPlayInOneGo) {
  const Bytes file = Join({Header(), SnapshotBlock("szx", szx, true), InputBlock({LoopFrame({9})}),
                           SnapshotBlock("szx", szx, false), InputBlock({LoopFrame({7, 8})})});
  ASSERT_EQ(Load(file), Status::ok);
  host->UpdateNow();
  // The first part's only frame has run, but the part number moves on only with the next frame,
  // which brings in the second snapshot.
  EXPECT_EQ(Reader()->GetPartNumber(), 1);
  EXPECT_EQ(Stored(1), Bytes{9});
  host->UpdateNow();  // the second snapshot replaces the machine
  EXPECT_EQ(Reader()->GetPartNumber(), 2);
  // The new snapshot puts HL back to kStore, so 7 overwrites the 9 of the first part.
  EXPECT_EQ(Stored(2), (Bytes{7, 8}));
  PlayOut(*host);
  EXPECT_TRUE(Reader()->GetPlaybackSucceeded());
}

// Editing one frame's IN count: one read too many, or one value left unread.
TEST_F(RZXReaderTest, LostSyncStopsPlaybackAtTheNextFrame) {
  struct Case {
    const char* what;
    int delta;
    std::string text;
  };
  // delta changes the recorded count of 3 while the loop still reads 3 times: with 2 the third
  // read finds no value, with 4 one value is left over.
  const Case cases[] = {
      {"over-read", -1,
       "%) at port read #3 (only expected 2)\nPort being read: $03FE. T-States: "},
      {"under-read", +1,
       "%)\nThere were 1 unread inputs (only 3 out of 4 were read)."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const RZXFrameList frames = {LoopFrame({1}), LoopFrame({2, 3, 4}), LoopFrame({5}), LoopFrame({6})};
    Bytes file = Join({Header(), SnapshotBlock("szx", szx, false), InputBlock(frames)});
    // The second frame's IN count: after the first frame's 4 + 1 bytes.
    const size_t input = file.size() - (5 + 7 + 5 + 5) - 18;
    // A frame is a fetch count and an IN count of 2 bytes each, then its values: 5, 7, 5 and 5
    // bytes here, behind an 18-byte block header. 18 + 5 + 2 skips the header, the first frame and
    // the second one's fetch count.
    const size_t count = input + 18 + 5 + 2;
    ASSERT_EQ(file[count], 3);
    file[count] = static_cast<uint8_t>(3 + c.delta);
    // Keep the progress figure simple: the block holds exactly the frames.
    ASSERT_EQ(Load(file), Status::ok);
    host->UpdateNow();
    host->UpdateNow();
    EXPECT_TRUE(host->Media().IsPlayingRecording()) << "stops only at the next frame";
    const auto messages = Messages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].style, MessageStyle::error);
    const std::string head = c.delta < 0 ? "RZX playback lost sync during frame 1 ("
                                         : "RZX playback lost sync at the end of frame 1 (";
    // rfind from position 0 is a prefix test; the percentage after the head is left out of the
    // comparison.
    EXPECT_EQ(messages[0].text.rfind(head, 0), 0u) << messages[0].text;
    EXPECT_NE(messages[0].text.find(c.text), std::string::npos) << messages[0].text;
    host->UpdateNow();
    EXPECT_FALSE(host->Media().IsPlayingRecording());
    EXPECT_FALSE(Reader()->GetPlaybackSucceeded());
    // A playback that broke off reports 0, not how far it got.
    EXPECT_EQ(Reader()->GetProgressPercent(), 0);
  }
}

TEST_F(RZXReaderTest, LoadOutcomes) {
  // A 48K SNA is a 27-byte header and 49152 bytes of RAM, 49179 in all, and PC is popped from the
  // stack, so SP = 0x8000 points into RAM the file supplies.
  Bytes sna(49179, 0);
  sna[19] = 1;     // interrupt mode... any bytes decode as a 48K SNA
  sna[23] = 0x00;  // SP low
  sna[24] = 0x80;  // SP high
  // playing and finished are compared straight after the load, before a frame has been run, so
  // finished is false in every row.
  struct Case {
    const char* what;
    Bytes file;
    Status status;
    bool playing;
    bool finished;
  };
  // A block's length counts its id and the length field, so 5 is a bare header. At the end of the
  // file that just leaves nothing to play, while 6 bytes of the same type are malformed. A length
  // of 0 would never move the walk on.
  const Case cases[] = {
      {"nine bytes", Bytes{'R', 'Z', 'X', '!', 0, 13, 0, 0, 0}, Status::malformed, false, false},
      {"no signature", Bytes{'R', 'Z', 'Y', '!', 0, 13, 0, 0, 0, 0}, Status::malformed, false, false},
      // No input recording block: nothing to play, so no recording.
      {"header only", Header(), Status::incomplete_rzx, false, false},
      {"header of 5 bytes at the end", Join({Header(), Bytes{0x30, 5, 0, 0, 0}}), Status::incomplete_rzx, false,
       false},
      {"snapshot only", Join({Header(), SnapshotBlock("szx", szx, true)}), Status::incomplete_rzx, false, false},
      {"frames before any snapshot", Join({Header(), InputBlock({LoopFrame({1})})}),
       Status::incomplete_rzx, false, false},
      {"nested rzx", Join({Header(), SnapshotBlock("rzx", szx, false)}), Status::nested_rzx, false, false},
      {"unnamed 49179 bytes", Join({Header(), SnapshotBlock("", sna, true), InputBlock({LoopFrame({})})}),
       Status::ok, true, false},
      {"unknown type", Join({Header(), SnapshotBlock("xyz", szx, false)}), Status::malformed, false, false},
      {"block of length zero", Join({Header(), SnapshotBlock("szx", szx, false), Bytes{0x12, 0, 0, 0, 0, 0}}),
       Status::malformed, false, false},
      {"block past the end", Join({Header(), Bytes{0x12, 0xFF, 0, 0, 0, 0, 0}}), Status::malformed, false, false},
      {"unknown block skipped",
       Join({Header(), Bytes{0x42, 6, 0, 0, 0, 0}, SnapshotBlock("szx", szx, false), InputBlock({LoopFrame({})})}),
       Status::ok, true, false},
      {"small creator", Join({Header(), Bytes{0x10, 6, 0, 0, 0, 0}}), Status::malformed, false, false},
      {"small snapshot block", Join({Header(), Bytes{0x30, 6, 0, 0, 0, 0}}), Status::malformed, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Load(c.file), c.status);
    if (Reader() == nullptr) {
      EXPECT_NE(c.status, Status::ok);
      continue;
    }
    EXPECT_EQ(host->Media().IsPlayingRecording(), c.playing);
    EXPECT_EQ(Reader()->GetPlaybackSucceeded(), c.finished);
    bool success = false;
    for (const auto& m : Messages()) success |= m.text.rfind("Recording playback successful", 0) == 0;
    EXPECT_EQ(success, c.finished);
  }
}

TEST_F(RZXReaderTest, DamagedBlockAfterFramesIsAFailure) {
  const Bytes file = Join({Header(), SnapshotBlock("szx", szx, false), InputBlock({LoopFrame({1, 2})}),
                           Bytes{0x80, 0, 0, 0, 0, 0, 0}});
  // The load succeeds because the first part is whole; the block of length 0 behind it costs the
  // recording its success, not its frames.
  ASSERT_EQ(Load(file), Status::ok);
  PlayOut(*host);
  EXPECT_FALSE(Reader()->GetPlaybackSucceeded());
  EXPECT_EQ(Stored(2), (Bytes{1, 2})) << "the frames before it were played";
  for (const auto& m : Messages()) EXPECT_EQ(m.text.find("successful"), std::string::npos);
}

TEST_F(RZXReaderTest, ValuesCutShortStopPlayback) {
  Bytes file = Join({Header(), SnapshotBlock("szx", szx, false), InputBlock({LoopFrame({1}), LoopFrame({1, 2, 3})})});
  file.resize(file.size() - 2);  // the last frame loses two values
  // The block held 18 + 5 + 7 = 30 bytes and now holds 28. Its length, which follows the id byte,
  // has to shrink too, or the block would run past the end of the file instead of ending within a
  // frame's values.
  Set32(file, file.size() - 28 + 1, 28);
  ASSERT_EQ(Load(file), Status::ok);
  PlayOut(*host);
  EXPECT_FALSE(host->Media().IsPlayingRecording());
  EXPECT_FALSE(Reader()->GetPlaybackSucceeded());
  EXPECT_EQ(Stored(1), Bytes{1});
}

TEST_F(RZXReaderTest, MoreFramesThanDeclaredWarnOnce) {
  // Two frames are declared and four supplied: the frames beyond the second bring one warning
  // between them and still play to a successful end.
  const Bytes file = Join({Header(), SnapshotBlock("szx", szx, false),
                           InputBlock({LoopFrame({1}), LoopFrame({2}), LoopFrame({3}), LoopFrame({4})}, false, false, 2)});
  ASSERT_EQ(Load(file), Status::ok);
  PlayOut(*host);
  EXPECT_EQ(Stored(4), (Bytes{1, 2, 3, 4}));
  int warnings = 0;
  for (const auto& m : Messages()) {
    if (m.style == MessageStyle::warning) {
      ++warnings;
      EXPECT_EQ(m.text, "Unexpected RZX frame read (already read 2 of 2 input frames)");
    }
  }
  EXPECT_EQ(warnings, 1);
  EXPECT_TRUE(Reader()->GetPlaybackSucceeded());
}

TEST_F(RZXReaderTest, CreatorVersionDecidesPostEIRule) {
  // The numeric version is 2.0 in every case, so only the name's text can tell 2.0.3, where the
  // rule is honoured, from 2.0.4, where it isn't.
  const std::pair<const char*, bool> cases[] = {
      {"Velvane 2.0.3", true}, {"Velvane 2.0.0", true}, {"Velvane 2.0.4", false},
      {"Velvane 2.1.0", false}, {"Other 2.0.3", false}};
  for (const auto& [creator, honour] : cases) {
    SCOPED_TRACE(creator);
    ASSERT_EQ(Load(Join({Header(), CreatorBlock(creator, 2, 0), SnapshotBlock("szx", szx, false),
                         InputBlock({LoopFrame({1})})})),
              Status::ok);
    EXPECT_EQ(Reader()->GetHonourPostEI(), honour);
  }
}

TEST_F(RZXReaderTest, RepeatFirstFrameHasNoValues) {
  // A repeat code in the very first frame: no values, so a read loses sync.
  Bytes file = Join({Header(), SnapshotBlock("szx", szx, false), InputBlock({LoopFrame({1})})});
  // The last five bytes are the only frame: fetch count, IN count, one value. These two lines set
  // the IN count to 0xFFFF, the repeat code.
  file[file.size() - 3] = 0xFF;
  file[file.size() - 2] = 0xFF;
  // A frame without its value is 4 bytes, so the block shrinks to 22. The offset still reckons
  // with 5, so this has to come before pop_back.
  Set32(file, file.size() - 18 - 5 + 1, 18 + 4);
  file.pop_back();
  ASSERT_EQ(Load(file), Status::ok);
  host->UpdateNow();
  const auto messages = Messages();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].text.rfind("RZX playback lost sync during frame 0 (100%) at port read #1 (only expected 0)", 0), 0u)
      << messages[0].text;
}

// The descriptor's own path is never used, only its file name beside the
// recording.
TEST_F(RZXReaderTest, ExternalSnapshotsComeFromTheRecordingsFolder) {
  velvtest::WriteFileBytes(dir / "snap.szx", szx);
  // The test puts only.szx here and not beside the recording, so a reader that followed the
  // descriptor's path would find it and return ok instead of not_found.
  const std::filesystem::path elsewhere = velvtest::MakeTempDir("elsewhere");
  velvtest::WriteFileBytes(elsewhere / "only.szx", szx);
  struct Case {
    std::string descriptor;
    Status status;
  };
  const Case cases[] = {
      {"snap.szx", Status::ok},
      {"../snap.szx", Status::ok},
      {"/no/such/folder/snap.szx", Status::ok},
      {"C:\\games\\snap.szx", Status::ok},
      {(elsewhere / "only.szx").string(), Status::not_found},
      {"../" + elsewhere.filename().string() + "/only.szx", Status::not_found},
      {"..", Status::bad_param},
      {"", Status::malformed},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.descriptor);
    EXPECT_EQ(Load(Join({Header(), ExternalSnapshotBlock(c.descriptor), InputBlock({LoopFrame({1})})})),
              c.status);
    if (c.status == Status::ok) {
      PlayOut(*host);
      EXPECT_EQ(Stored(1), Bytes{1});
    }
  }
}

// Returns void because the ASSERT macros need it; a failure ends only this function, and the
// caller goes on. Each member is closed before the next is opened, and zipClose writes the central
// directory that readers find the members by.
void WriteZip(const std::filesystem::path& path,
              const std::vector<std::pair<std::string, Bytes>>& members) {
  zipFile zip = zipOpen64(path.string().c_str(), APPEND_STATUS_CREATE);
  ASSERT_NE(zip, nullptr);
  for (const auto& [name, bytes] : members) {
    zip_fileinfo info{};
    ASSERT_EQ(zipOpenNewFileInZip64(zip, name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                                    1, 0),
              ZIP_OK);
    ASSERT_EQ(zipWriteInFileInZip(zip, bytes.data(), static_cast<unsigned>(bytes.size())), ZIP_OK);
    ASSERT_EQ(zipCloseFileInZip(zip), ZIP_OK);
  }
  ASSERT_EQ(zipClose(zip, nullptr), ZIP_OK);
}

// A recording inside an archive plays; its external snapshot is looked for
// in the same archive first.
TEST_F(RZXReaderTest, RecordingsInsideArchives) {
  const Bytes embedded = Join({Header(), SnapshotBlock("szx", szx, true), InputBlock({LoopFrame({4, 2})})});
  const Bytes external = Join({Header(), ExternalSnapshotBlock("C:\\games\\snap.szx"), InputBlock({LoopFrame({4, 2})})});
  const auto zip1 = dir / "one.zip";
  WriteZip(zip1, {{"game.rzx", embedded}});
  const auto zip2 = dir / "two.zip";
  WriteZip(zip2, {{"game.rzx", external}, {"snap.szx", szx}});
  for (const auto& zip : {zip1, zip2}) {
    SCOPED_TRACE(zip.string());
    ASSERT_EQ(host->LoadFile(zip, false), Status::ok);
    host->SetPaused(false);
    PlayOut(*host);
    ASSERT_NE(Reader(), nullptr);
    EXPECT_TRUE(Reader()->GetPlaybackSucceeded());
    EXPECT_EQ(Stored(2), (Bytes{4, 2}));
  }
}

// Every prefix and many byte-flipped copies of a small recording load and
// play without harm.
TEST_F(RZXReaderTest, DamagedCopiesAreHarmless) {
  Bytes small(49179, 0);
  small[24] = 0x80;
  for (bool compress : {false, true}) {
    const Bytes file = Join({Header(), CreatorBlock("X", 1, 0, "<a>b</a>"), SnapshotBlock("sna", small, compress),
                             InputBlock({LoopFrame({1, 2}), LoopFrame({2, 1}), LoopFrame({2, 1})}, compress, true)});
    // The step is 1 for lengths below 100 or within 100 bytes of the end and 997 otherwise, which
    // keeps the uncompressed file of about 49 KB to some 150 loads.
    for (size_t n = 0; n <= file.size(); n += (n < 100 || n + 100 > file.size()) ? 1 : 997) {
      (void)Load(Bytes(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(n)));
      PlayOut(*host, 8);
    }
    // A fixed seed gives the same 300 copies on every run, so a failing one can be found again.
    uint32_t seed = 12345;
    for (int i = 0; i < 300; ++i) {
      Bytes copy = file;
      seed = seed * 1103515245 + 12345;
      // Two copies in three are hit in the first 120 bytes, which take in the file header, the
      // creator block and the snapshot block's header (10 + 37 + 17 = 64); every third is hit in
      // the last 40, near or inside the input block.
      size_t at = (seed >> 8) % 120;
      if (i % 3 == 0) at = file.size() - 1 - at % 40;
      copy[at] ^= static_cast<uint8_t>(1u << (seed % 8));
      (void)Load(copy);
      PlayOut(*host, 8);
    }
  }
}

}  // namespace
