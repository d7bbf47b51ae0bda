#pragma once

// Sierpinsky's tape as WAV recordings, made in a temporary folder: tape2wav's
// 8-bit mono file at 44100 Hz and sox's copies of it in other encodings.

#include <string>
#include <vector>

#include "speccy_tape_rig.h"
#include "tape_test_support.h"
#include "test_support.h"

namespace wavtest {

struct Recording {
  std::string what;
  std::string path;
};

// The 8-bit mono recording first, then 16-bit mono, 8-bit stereo, 16-bit
// stereo with a silent right channel and A-law. Empty (with a test failure)
// when a tool fails; the caller checks for tape2wav and sox first.
inline std::vector<Recording> SierpinskyRecordings() {
  const auto dir = velvtest::MakeTempDir("wav");
  const std::string tap = velvtest::SharedPath("testdata/tapes/sierpinsky.tap").string();
  const std::string base = (dir / "mono8.wav").string();
  std::string output;
  if (velvtest::RunCommand("tape2wav '" + tap + "' '" + base + "' 2>&1", &output) != 0) {
    ADD_FAILURE() << "tape2wav: " << output;
    return {};
  }
  std::vector<Recording> out{{"8-bit mono", base}};
  struct Variant {
    const char* what;
    const char* options;  // of the output file
    const char* effects;
  };
  const Variant variants[] = {
      {"16-bit mono", "-b 16", ""},
      {"8-bit stereo", "-c 2", ""},
      {"16-bit stereo, right silent", "-b 16", "remix 1 0"},
      {"A-law", "-e a-law", ""},
  };
  int n = 0;
  for (const Variant& v : variants) {
    const std::string path = (dir / ("variant" + std::to_string(n++) + ".wav")).string();
    if (velvtest::RunCommand("sox -V1 '" + base + "' " + v.options + " '" + path + "' " + v.effects + " 2>&1",
                             &output) != 0) {
      ADD_FAILURE() << "sox " << v.what << ": " << output;
      return {};
    }
    out.push_back({v.what, path});
  }
  return out;
}

// Types LOAD "" on a booted 48K, plays the recording at normal speed and
// expects Sierpinsky's program in memory byte for byte, without an error.
inline void ExpectLoads(const std::string& path) {
  const auto tap = velvtest::ReadFileBytes(velvtest::SharedPath("testdata/tapes/sierpinsky.tap"));
  auto parsed = tapetest::ParseWith(FileType::tap, tapetest::Bytes(tap.begin(), tap.end()));
  ASSERT_EQ(parsed->size(), 2u);
  const auto& data = (*parsed)[1].Payload<CassetteBlock::TAPBlock>().data;
  const std::vector<uint8_t> expected(data.begin() + 1, data.end() - 1);

  // Nothing pauses the deck once the program runs: the whole recording plays.
  tapetest::SpeccyRig rig;
  rig.host.Settings().TapeAutoStopStart = false;
  ASSERT_EQ(rig.deck.InsertTape(std::make_shared<DataSource>(path)), Status::ok);
  ASSERT_EQ(rig.deck.GetBlocks().size(), 1u);
  ASSERT_EQ(rig.deck.GetBlocks()[0].type, CassetteBlockType::wav);
  rig.TypeLoad();
  rig.deck.Play();
  int frames = 0;
  while (rig.deck.HasBlockInPlay() && frames < 1000) {
    speccytest::RunFrame(rig.m);
    ++frames;
  }
  speccytest::RunFrames(rig.m, 20);
  EXPECT_GT(frames, 500) << "about 11.8 s of recording";
  EXPECT_EQ(rig.Program(expected.size()), expected);
  EXPECT_EQ(rig.m.ReadByte(0x5C3A), 0xFF) << "no error report";
  EXPECT_FALSE(rig.deck.HasBlockInPlay());
}

}  // namespace wavtest
