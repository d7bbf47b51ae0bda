// Jupiter Ace tapes through the console program: TZX images of the Ace's
// blocks (standard speed and the Ace's own timings) load as the same files
// in an Ace TAP do, whatever the flash-load setting, a tape that holds a
// pause and a second file waits for the ROM between them, and a recording
// of the signal (WAV) loads through the ROM's own loader.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "ace_tape_images.h"
#include "core/snapshot/formats/snapshot_ace.h"
#include "run_velvcon.h"

namespace fs = std::filesystem;
using acetape::Bytes;
using velvcontest::Contains;
using velvcontest::RunVelvcon;
using velvcontest::StoreSetting;

namespace {

// The first character row of the screen in a saved .ace snapshot (the video
// RAM's copy at 0x2400; the one at 0x2000 carries the registers).
std::string TopRow(const fs::path& snapshot) {
  const Bytes file = velvtest::ReadFileBytes(snapshot);
  std::vector<uint8_t> image;
  ace::Decompress(file.data(), file.size(), image, [](int32_t, const std::string&) {});
  if (image.size() < 0x2420) return {};
  return std::string(image.begin() + 0x2400, image.begin() + 0x2420);
}

const std::string kText = "HELLO FROM THE TAPE             ";  // a whole row

TEST(VelvconAceTape, TzxLoadsAsItsTapDoes) {
  const std::vector<acetape::File> files = {
      acetape::BytesFile("screen", 0x2400, acetape::TextBytes(kText))};
  struct Image {
    const char* name;
    Bytes bytes;
    const char* listing;  // the header's line in --listtape
  };
  const Image images[] = {
      {"screen.tap", acetape::Tap(files),
       "  1: [Jupiter ACE Tape Header. Bytes @ addr 9216: screen]\n"},
      {"standard.tzx", acetape::Tzx(files, acetape::Kind::standard),
       "  1: Jupiter ACE Bytes \"screen\" (addr 9216) (size 32) [Standard Speed Data Block. "
       "Delay =  1000ms]\n"},
      {"turbo.tzx", acetape::Tzx(files, acetape::Kind::turbo),
       "  1: Jupiter ACE Bytes \"screen\" (addr 9216) (size 32) [Turbo Speed Data Block. "
       "Length = 27. Pause 1000ms]\n"},
  };
  for (const bool flash : {true, false}) {
    auto dir = velvtest::MakeTempDir("acetape");
    auto config = velvtest::MakeTempDir("config");
    ASSERT_EQ(RunVelvcon({"--machine", "ace", "--state"}, dir, config).status, 0);
    StoreSetting(config, "TapeFlashLoad", flash);
    for (const Image& image : images) {
      SCOPED_TRACE(std::string(image.name) + (flash ? " flash" : " no flash"));
      velvtest::WriteFileBytes(dir / image.name, image.bytes);
      if (flash) {
        auto list = RunVelvcon({"--quiet", "--listtape", image.name}, dir, config);
        ASSERT_EQ(list.status, 0) << list.output;
        EXPECT_TRUE(Contains(list.output, image.listing)) << list.output;
      }
      const fs::path snapshot = dir / (std::string(image.name) + ".ace");
      auto run = RunVelvcon({"--machine", "ace", "--playtape", "--timeout", "60", "--save",
                             snapshot.string(), "--load", image.name},
                            dir, config);
      ASSERT_EQ(run.status, 0) << run.output;
      // Both blocks taken by the ROM's loader, which leaves the tape at its end.
      EXPECT_TRUE(Contains(run.output, "The tape has stopped playing at block 2.")) << run.output;
      EXPECT_EQ(TopRow(snapshot), kText) << run.output;
    }
  }
}

// A pause before the first file and a program that loads its second file
// long after the first: the tape runs through the pause when the ROM
// listens, and waits at the second header until the ROM asks for it.
TEST(VelvconAceTape, TapeWaitsForTheROMBetweenFiles) {
  const std::vector<acetape::File> files = {
      acetape::BytesFile("first", 0x5000, {'A', 'B'}),
      acetape::BytesFile("second", 0x5100, {'C', 'D'}),
  };
  Bytes tzx = acetape::TzxSignature();
  acetape::AddPause(tzx, 300);
  tzx = acetape::Tzx(files, acetape::Kind::standard, tzx);
  auto dir = velvtest::MakeTempDir("acetape");
  velvtest::WriteFileBytes(dir / "parts.tzx", tzx);
  // 400 frames (8 s) is longer than the second header and its data take to
  // play.
  velvtest::WriteFileText(
      dir / "parts.lua",
      "velv.throttle(false)\n"
      "local function await(address, value, frames)\n"
      "  local s = velv.get_num_frames_executed()\n"
      "  repeat velv.sleep(0.01) until velv.peek(address) == value or\n"
      "    velv.get_num_frames_executed() - s > frames\n"
      "end\n"
      "local function run(frames)\n"
      "  local s = velv.get_num_frames_executed()\n"
      "  repeat velv.sleep(0.01) until velv.get_num_frames_executed() - s >= frames\n"
      "end\n"
      "velv.load('parts.tzx')\n"
      "await(0x5001, 66, 1500)\n"
      "print('first ' .. velv.peek(0x5000) .. ' ' .. velv.peek(0x5001))\n"
      "run(400)\n"
      "velv.keyboard_assist('0 0 bload second')\n"
      "await(0x5101, 68, 1500)\n"
      "print('second ' .. velv.peek(0x5100) .. ' ' .. velv.peek(0x5101))\n");
  auto run = RunVelvcon({"--machine", "ace", "--timeout", "-4000", "parts.lua"}, dir);
  ASSERT_EQ(run.status, 0) << run.output;
  EXPECT_TRUE(Contains(run.output, "[LUA ] first 65 66")) << run.output;
  EXPECT_TRUE(Contains(run.output, "[LUA ] second 67 68")) << run.output;
}

// A WAV recording of a dictionary file, made by sox from the signal the
// Ace's saver plays: the ROM's loader reads it from the tape input. The file
// is `: hello ." HI" ;` as the ROM saves it after power-on. Given on the
// command line, the tape plays for the typed `load`, which finds the file
// (Dict: hello) but takes only a file of the name it is given; a script
// inserts it, types `load hello`, and the word is in the dictionary and runs.
TEST(VelvconAceTape, AWavRecordingLoadsThroughTheROMsLoader) {
  VELV_REQUIRE_TOOL("sox");
  const Bytes dictionary = {0x48, 0x45, 0x4C, 0x4C, 0xCF, 0x00, 0x00, 0x49, 0x3C, 0x05,
                            0xC3, 0x0E, 0x96, 0x13, 0x02, 0x00, 0x48, 0x49, 0xB6, 0x04};
  const std::vector<acetape::File> files = {acetape::DictionaryFile(
      "hello", dictionary, 0x3C5A, {0x4C, 0x3C, 0x4C, 0x3C, 0x4F, 0x3C, 0x65, 0x3C})};
  auto dir = velvtest::MakeTempDir("acewav");
  velvtest::WriteFileBytes(dir / "hello.raw",
                           acetape::PulsesToSamples(acetape::AceSaverPulses(files, 1625000), 44100));
  ASSERT_EQ(velvtest::RunCommand("sox -t raw -r 44100 -e signed -b 16 -c 1 " +
                                 velvcontest::Quote((dir / "hello.raw").string()) + " " +
                                 velvcontest::Quote((dir / "hello.wav").string()) + " lowpass 8000"),
            0);
  const std::string waits =
      "velv.throttle(false)\n"
      "local function frames(n)\n"
      "  local s = velv.get_num_frames_executed()\n"
      "  repeat velv.sleep(0.01) until velv.get_num_frames_executed() >= s + n\n"
      "end\n"
      "local function shows(text)\n"
      "  for _, row in ipairs(velv.get_screen_as_text()) do\n"
      "    if row:find(text, 1, true) then return true end\n"
      "  end\n"
      "  return false\n"
      "end\n";
  auto found = RunVelvcon({"--machine", "ace", "--timeout", "-1500", "--postscript",
                           waits + "repeat frames(5) until shows('Dict: hello')\nprint('found')\n",
                           "hello.wav"},
                          dir);
  ASSERT_EQ(found.status, 0) << found.output;
  EXPECT_TRUE(Contains(found.output, "[LUA ] found")) << found.output;

  velvtest::WriteFileText(dir / "load.lua",
                          waits +
                              "frames(50)\n"
                              "print('inserted', velv.insert_tape('hello.wav'))\n"
                              "velv.keyboard_assist('load hello')\n"
                              "repeat frames(1) until not velv.is_keyboard_assist_active()\n"
                              "print('playing', velv.tape_play_from_block(1))\n"
                              "repeat frames(5) until shows('Dict: hello      OK')\n"
                              "velv.keyboard_assist('hello')\n"
                              "repeat frames(5) until shows('hello HI OK')\n"
                              "print('ran')\n");
  auto run = RunVelvcon({"--machine", "ace", "--timeout", "-1500", "load.lua"}, dir);
  ASSERT_EQ(run.status, 0) << run.output;
  EXPECT_TRUE(Contains(run.output, "[LUA ] inserted\t0")) << run.output;
  EXPECT_TRUE(Contains(run.output, "[LUA ] playing\ttrue")) << run.output;
  EXPECT_TRUE(Contains(run.output, "[LUA ] ran")) << run.output;
}

}  // namespace
