// The sound of hand-made programs, recorded by --recaudio, against the
// figures of the hardware: the beeper's pitch from the ROM's BEEP loop, the
// AY's from its clock, the number of samples an emulated second makes, and
// silence once the speaker or the tape rests.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "run_velvcon.h"

namespace fs = std::filesystem;
using velvcontest::RunVelvcon;

namespace {

// The samples of a 16-bit mono WAV file (its "data" chunk); empty when the
// file has none.
std::vector<int16_t> WavSamples(const fs::path& path) {
  const std::vector<unsigned char> bytes = velvtest::ReadFileBytes(path);
  std::size_t at = 12;
  while (at + 8 <= bytes.size()) {
    uint32_t size = 0;
    std::memcpy(&size, &bytes[at + 4], 4);
    if (std::memcmp(&bytes[at], "data", 4) == 0) {
      const std::size_t count = std::min<std::size_t>(size, bytes.size() - at - 8) / 2;
      std::vector<int16_t> samples(count);
      std::memcpy(samples.data(), &bytes[at + 8], count * 2);
      return samples;
    }
    at += 8 + size + (size & 1u);
  }
  return {};
}

// The longest stretch of rises less than `gap` samples apart (a tone;
// clicks are single rises), as its first and last rise and their count,
// five rises in from either end. A rise is a square wave's edge through 0:
// steep, and at least 20 samples after the last (neither the slow return of
// an offset to 0 nor the filter's ringing at an edge counts).
struct Tone {
  std::size_t first = 0, last = 0, rises = 0;
  double Hz() const { return rises > 1 ? (rises - 1) * 44100.0 / static_cast<double>(last - first) : 0; }
};
Tone LongestTone(const std::vector<int16_t>& s, std::size_t gap = 400) {
  std::vector<std::size_t> rises;
  for (std::size_t i = 1; i < s.size(); ++i) {
    if (s[i - 1] < 0 && s[i] >= 0 && s[i] - s[i - 1] > 200 && (rises.empty() || i - rises.back() >= 20)) {
      rises.push_back(i);
    }
  }
  std::size_t bestFrom = 0, bestCount = 0;
  for (std::size_t k = 0, from = 0; k < rises.size(); ++k) {
    if (k > 0 && rises[k] - rises[k - 1] > gap) from = k;
    if (k - from + 1 > bestCount) {
      bestCount = k - from + 1;
      bestFrom = from;
    }
  }
  if (bestCount <= 10) return {};
  return Tone{rises[bestFrom + 5], rises[bestFrom + bestCount - 6], bestCount - 10};
}

// A tape of one BASIC program that runs from line 10: each line's text in
// tokens as the ROM stores them (numbers are given in their 5-byte form by
// the caller's bytes).
std::vector<unsigned char> BasicTape(const std::vector<std::vector<unsigned char>>& lines) {
  std::vector<unsigned char> program;
  uint16_t number = 10;
  for (const auto& line : lines) {
    const uint16_t length = static_cast<uint16_t>(line.size() + 1);
    program.insert(program.end(), {static_cast<unsigned char>(number >> 8),
                                   static_cast<unsigned char>(number & 0xFF),
                                   static_cast<unsigned char>(length & 0xFF),
                                   static_cast<unsigned char>(length >> 8)});
    program.insert(program.end(), line.begin(), line.end());
    program.push_back(0x0D);
    number = static_cast<uint16_t>(number + 10);
  }
  const auto block = [](unsigned char flag, const std::vector<unsigned char>& data) {
    std::vector<unsigned char> b = {0, 0, flag};
    b.insert(b.end(), data.begin(), data.end());
    unsigned char check = 0;
    for (std::size_t i = 2; i < b.size(); ++i) check ^= b[i];
    b.push_back(check);
    const std::size_t length = b.size() - 2;
    b[0] = static_cast<unsigned char>(length & 0xFF);
    b[1] = static_cast<unsigned char>(length >> 8);
    return b;
  };
  const uint16_t size = static_cast<uint16_t>(program.size());
  std::vector<unsigned char> header = {0, 't', 'o', 'n', 'e', ' ', ' ', ' ', ' ', ' ', ' '};
  header.insert(header.end(), {static_cast<unsigned char>(size & 0xFF), static_cast<unsigned char>(size >> 8),
                               10, 0, static_cast<unsigned char>(size & 0xFF),
                               static_cast<unsigned char>(size >> 8)});
  std::vector<unsigned char> tape = block(0x00, header);
  const std::vector<unsigned char> data = block(0xFF, program);
  tape.insert(tape.end(), data.begin(), data.end());
  return tape;
}

// A small whole number as the ROM writes it in a line: its digits, then
// 0x0E and the 5-byte integer form.
std::vector<unsigned char> Number(const std::string& digits, uint16_t value) {
  std::vector<unsigned char> n(digits.begin(), digits.end());
  n.insert(n.end(), {0x0E, 0, 0, static_cast<unsigned char>(value & 0xFF),
                     static_cast<unsigned char>(value >> 8), 0});
  return n;
}

std::vector<unsigned char> Join(std::initializer_list<std::vector<unsigned char>> parts) {
  std::vector<unsigned char> all;
  for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

constexpr unsigned char kBeep = 0xD7, kOut = 0xDF, kPause = 0xF2;

// The 48K runs a program that sounds the speaker and then waits (PAUSE 0):
// the BEEP comes out at the ROM loop's 440.23 Hz, and whether the speaker
// was left high or low, 0.2 s after it rests the output is silence, not a
// held level.
TEST(VelvconSound, TheSpeakerKeepsItsPitchAndReturnsToSilence) {
  VELV_REQUIRE_SHARED();
  struct Case {
    const char* name;
    std::vector<unsigned char> line;
    double hz;  // 0: no tone
  };
  const std::vector<unsigned char> pause = Join({{':', kPause}, Number("0", 0)});
  const Case cases[] = {
      {"BEEP 1,9", Join({{kBeep}, Number("1", 1), {','}, Number("9", 9), pause}), 440.23},
      {"OUT 254,16", Join({{kOut}, Number("254", 254), {','}, Number("16", 16), pause}), 0},
      {"BEEP 1,0 then OUT 254,16",
       Join({{kBeep}, Number("1", 1), {','}, Number("0", 0), {':', kOut}, Number("254", 254), {','},
             Number("16", 16), pause}),
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path dir = velvtest::MakeTempDir("speaker");
    velvtest::WriteFileBytes(dir / "t.tap", BasicTape({c.line}));
    const auto record = [&dir](const char* wav) {
      const auto run = RunVelvcon({"--machine", "48k", "--prescript", "velv.throttle(false)",
                                   "--load", "t.tap", std::string("--recaudio=") + wav,
                                   "--timeout", "6"},
                                  dir);
      EXPECT_EQ(run.status, 0) << run.output;
      return WavSamples(dir / wav);
    };
    const std::vector<int16_t> s = record("v.wav");
    ASSERT_GT(s.size(), 5u * 44100u);
    if (c.hz != 0) {
      const Tone tone = LongestTone(s);
      ASSERT_GT(tone.rises, 400u);
      EXPECT_NEAR(tone.Hz(), c.hz, c.hz * 1e-4);
      // Each run starts from its own power-on RAM; the emulated run is the
      // same: the same samples, the tone at the same place.
      EXPECT_TRUE(record("again.wav") == s) << "a second run sounded otherwise";
    }
    // The speaker's last move: the last sample whose level differs from the
    // one before by more than the offset blocker's decay ever does.
    std::size_t lastMove = 0;
    for (std::size_t i = 1; i < s.size(); ++i) {
      if (std::abs(s[i] - s[i - 1]) > 100) lastMove = i;
    }
    ASSERT_GT(lastMove, 0u) << "the speaker never moved";
    ASSERT_LT(lastMove + 44100u, s.size()) << "the speaker moved until the end";
    for (std::size_t i = lastMove + 8820; i < s.size(); ++i) {
      ASSERT_EQ(s[i], 0) << (i - lastMove) << " samples after the speaker's last move";
    }
  }
}

// The speakers without the Spectrum's filter, the 48K's with the filter
// switched off and the Jupiter Ace's (OUT turns it on, IN off): a program
// plays half a second of a note and leaves the speaker on. The note swings
// about 0, and a quarter of a second after the speaker's last move the
// output is silence to the end, not the level the speaker holds.
TEST(VelvconSound, TheUnfilteredSpeakersReturnToSilence) {
  VELV_REQUIRE_SHARED();
  // DI; LD HL,256; 256 times on, LD B,255: DJNZ $, off, the same wait; then
  // on, and JR $. The speaker goes on with OUT (0xFE),A and off with `off`.
  const auto program = [](std::vector<unsigned char> on, std::vector<unsigned char> off) {
    std::vector<unsigned char> code = {0xF3, 0x21, 0x00, 0x01};
    const std::vector<unsigned char> wait = {0x06, 0xFF, 0x10, 0xFE};
    std::vector<unsigned char> loop = on;
    loop.insert(loop.end(), wait.begin(), wait.end());
    loop.insert(loop.end(), off.begin(), off.end());
    loop.insert(loop.end(), wait.begin(), wait.end());
    loop.insert(loop.end(), {0x2B, 0x7C, 0xB5, 0x20, static_cast<unsigned char>(-(static_cast<int>(loop.size()) + 5))});
    code.insert(code.end(), loop.begin(), loop.end());
    code.insert(code.end(), on.begin(), on.end());
    code.insert(code.end(), {0x18, 0xFE});
    return code;
  };
  struct Case {
    const char* machine;
    std::vector<unsigned char> code;
    uint16_t at;
  };
  const Case cases[] = {
      // LD A,16: OUT (0xFE),A / XOR A: OUT (0xFE),A
      {"48k", program({0x3E, 0x10, 0xD3, 0xFE}, {0xAF, 0xD3, 0xFE}), 0x8000},
      // OUT (0xFE),A / IN A,(0xFE)
      {"ace", program({0xD3, 0xFE}, {0xDB, 0xFE}), 0x3E00},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.machine);
    const fs::path dir = velvtest::MakeTempDir("speakerheld");
    const fs::path config = velvtest::MakeTempDir("config");
    ASSERT_EQ(RunVelvcon({"--machine", c.machine, "--quiet", "--timeout", "-1"}, dir, config).status, 0);
    ASSERT_NO_FATAL_FAILURE(velvcontest::StoreSetting(config, "FilteredBeeper", false));
    std::string table;
    for (unsigned char b : c.code) table += std::to_string(b) + ",";
    const std::string script =
        "local function frames(n)\n"
        "  local s = velv.get_num_frames_executed()\n"
        "  repeat velv.sleep(0.01) until velv.get_num_frames_executed() >= s + n\n"
        "end\n"
        "frames(100)\n"
        "local code = {" + table + "}\n"
        "for i, b in ipairs(code) do velv.poke(" + std::to_string(c.at - 1) + " + i, b) end\n"
        "velv.set_z80_register('pc', " + std::to_string(c.at) + ")\n"
        "frames(150)\n";
    const auto run = RunVelvcon({"--machine", c.machine, "--prescript", "velv.throttle(false)", "--postscript",
                                 script, "--recaudio=s.wav"},
                                dir, config);
    ASSERT_EQ(run.status, 0) << run.output;
    const std::vector<int16_t> s = WavSamples(dir / "s.wav");
    ASSERT_GT(s.size(), 4u * 44100u);
    std::size_t lastMove = 0;
    for (std::size_t i = 1; i < s.size(); ++i) {
      if (std::abs(s[i] - s[i - 1]) > 100) lastMove = i;
    }
    ASSERT_GT(lastMove, 2u * 44100u) << "the note was not played";
    ASSERT_LT(lastMove + 44100u, s.size()) << "the speaker moved until the end";
    EXPECT_LT(*std::min_element(s.begin(), s.begin() + static_cast<std::ptrdiff_t>(lastMove)), -1000)
        << "the note does not swing about 0";
    for (std::size_t i = lastMove + 11025; i < s.size(); ++i) {
      ASSERT_EQ(s[i], 0) << (i - lastMove) << " samples after the speaker's last move";
    }
  }
}

// The 128K's own AY plays tone A at period 256: clock / 4096, 432.93 Hz at
// its 1.77328 MHz (within 0.01 % of the 432.96 Hz of a 1.7734 MHz chip).
TEST(VelvconSound, TheAYKeepsItsPitch) {
  VELV_REQUIRE_SHARED();
  const fs::path dir = velvtest::MakeTempDir("ay");
  // Early in the start-up: R7 = 62 (tone A only), R0 = 0, R1 = 1, R8 = 15,
  // then JR $.
  const std::string script =
      "velv.sleep(0.2)\n"
      "local code = {0x01,0xFD,0xFF, 0x3E,7, 0xED,0x79, 0x06,0xBF, 0x3E,62, 0xED,0x79,\n"
      " 0x06,0xFF, 0x3E,0, 0xED,0x79, 0x06,0xBF, 0x3E,0, 0xED,0x79,\n"
      " 0x06,0xFF, 0x3E,1, 0xED,0x79, 0x06,0xBF, 0x3E,1, 0xED,0x79,\n"
      " 0x06,0xFF, 0x3E,8, 0xED,0x79, 0x06,0xBF, 0x3E,15, 0xED,0x79, 0x18,0xFE}\n"
      "for i, b in ipairs(code) do velv.poke(0x7FFF + i, b) end\n"
      "velv.set_z80_register('pc', 0x8000)\n"
      "velv.sleep(3)\n";
  const auto run = RunVelvcon({"--machine", "128k", "--prescript", "velv.throttle(false)",
                               "--postscript", script, "--recaudio=a.wav"},
                              dir);
  ASSERT_EQ(run.status, 0) << run.output;
  // The output's coupling centres the chip's square wave on 0.
  const std::vector<int16_t> s = WavSamples(dir / "a.wav");
  const Tone tone = LongestTone(s, 200);
  ASSERT_GT(tone.rises, 1000u);
  EXPECT_NEAR(tone.Hz(), 1773280.0 / 4096.0, 432.93 * 5e-5);
  EXPECT_NEAR(tone.Hz(), 432.96, 432.96 * 1e-4);
}

// The AY through the machine's AC-coupled output, on the 128K: its mixer
// off with the three volumes up (a held level, as a program leaves it or as
// samples played through the volume registers hold it) steps the output and
// falls back to silence; a BEEP on top of it, and one with the three tones
// at full volume, keep within the 16 bits unclipped; and with the level
// held once the program has stopped, the output ends in silence.
TEST(VelvconSound, TheAYsHeldLevelReturnsToSilenceAndLeavesTheMixItsHeadroom) {
  VELV_REQUIRE_SHARED();
  std::vector<unsigned char> code;
  const auto ay = [&code](unsigned char reg, unsigned char value) {
    // LD BC,0xFFFD; LD A,reg; OUT (C),A; LD B,0xBF; LD A,value; OUT (C),A
    code.insert(code.end(), {0x01, 0xFD, 0xFF, 0x3E, reg, 0xED, 0x79, 0x06, 0xBF, 0x3E, value, 0xED, 0x79});
  };
  // EI; LD B,frames; HALT; DJNZ -3
  const auto wait = [&code](unsigned char frames) { code.insert(code.end(), {0xFB, 0x06, frames, 0x76, 0x10, 0xFD}); };
  // DI; LD HL,512; then 512 times the speaker up and down, 3,370 T-states
  // each way (about 520 Hz, a second); EI.
  const auto beep = [&code] {
    code.insert(code.end(), {0xF3, 0x21, 0x00, 0x02, 0x3E, 0x10, 0xD3, 0xFE, 0x06, 0xFF, 0x10, 0xFE, 0xAF, 0xD3,
                             0xFE, 0x06, 0xFF, 0x10, 0xFE, 0x2B, 0x7C, 0xB5, 0x20, 0xEC, 0xFB});
  };
  ay(7, 0x3F);
  for (unsigned char r = 8; r <= 10; ++r) ay(r, 15);
  wait(50);
  beep();
  // Tones of periods 256, 128 and 384 on A, B and C.
  for (const auto& [reg, value] : {std::pair<unsigned char, unsigned char>{0, 0}, {1, 1}, {2, 128}, {3, 0}, {4, 128}, {5, 1}}) {
    ay(reg, value);
  }
  ay(7, 0x38);
  beep();
  ay(7, 0x3F);
  code.insert(code.end(), {0x18, 0xFE});  // JR $, the level held
  std::string table;
  for (unsigned char b : code) table += std::to_string(b) + ",";
  const std::string script =
      "local function frames(n)\n"
      "  local s = velv.get_num_frames_executed()\n"
      "  repeat velv.sleep(0.01) until velv.get_num_frames_executed() >= s + n\n"
      "end\n"
      "frames(100)\n"  // the menu, interrupts on
      "local code = {" + table + "}\n"
      "for i, b in ipairs(code) do velv.poke(0x7FFF + i, b) end\n"
      "velv.set_z80_register('pc', 0x8000)\n"
      "frames(300)\n";
  const fs::path dir = velvtest::MakeTempDir("ayheld");
  const auto run = RunVelvcon({"--machine", "128k", "--prescript", "velv.throttle(false)", "--postscript", script,
                               "--recaudio=a.wav"},
                              dir);
  ASSERT_EQ(run.status, 0) << run.output;
  const std::vector<int16_t> s = WavSamples(dir / "a.wav");
  ASSERT_GT(s.size(), 5u * 44100u);
  // The step: the three full channels at once.
  const auto step = std::find_if(s.begin(), s.end(), [](int16_t v) { return v > 10000; });
  ASSERT_NE(step, s.end());
  const std::size_t held = static_cast<std::size_t>(step - s.begin());
  EXPECT_GE(*std::max_element(step, step + 10), 18000);
  // Silence from half a second after it until the speaker starts, a second
  // after it.
  for (std::size_t i = held + 22050; i < held + 40000; ++i) ASSERT_EQ(s[i], 0) << i - held;
  const auto [lo, hi] = std::minmax_element(s.begin(), s.end());
  EXPECT_LT(*hi, 30000);
  EXPECT_GT(*lo, -30000);
  // The speaker's and the tones' last move, then silence.
  std::size_t lastMove = 0;
  for (std::size_t i = 1; i < s.size(); ++i) {
    if (std::abs(s[i] - s[i - 1]) > 100) lastMove = i;
  }
  ASSERT_GT(lastMove, held + 2 * 44100);
  ASSERT_LT(lastMove + 44100u, s.size()) << "the sound went on to the end";
  for (std::size_t i = lastMove + 22050; i < s.size(); ++i) ASSERT_EQ(s[i], 0) << i - lastMove;
}

// Each frame has its share of 44100 samples a second of the machine's
// clock: 500 frames of the 48K (10 emulated seconds less 16 ms) are
// 440294 samples, not 441000; of the 128K 440813.
TEST(VelvconSound, AnEmulatedSecondHas44100Samples) {
  VELV_REQUIRE_SHARED();
  struct Case {
    const char* machine;
    uint64_t frameLength, clockHz;
  } cases[] = {{"48k", 69888, 3500000}, {"128k", 70908, 3546900}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.machine);
    const fs::path dir = velvtest::MakeTempDir("rate");
    const auto run = RunVelvcon({"--machine", c.machine, "--prescript", "velv.throttle(false)",
                                 "--recaudio=r.wav", "--timeout", "-500"},
                                dir);
    ASSERT_EQ(run.status, 0) << run.output;
    const uint64_t expected = 500 * c.frameLength * 44100 / c.clockHz;
    EXPECT_EQ(WavSamples(dir / "r.wav").size(), expected);
  }
}

// The tape's sound (flash loading off, the speaker off): centred on
// silence, at plus or minus half its level of 1638 (20 %), silent while
// the deck waits, and silent again once the tape has ended.
TEST(VelvconSound, TheTapesSoundIsCentredAndEndsInSilence) {
  VELV_REQUIRE_SHARED();
  const fs::path dir = velvtest::MakeTempDir("tapenoise");
  const fs::path config = velvtest::MakeTempDir("config");
  ASSERT_EQ(RunVelvcon({"--machine", "48k", "--quiet", "--timeout", "-1"}, dir, config).status, 0);
  ASSERT_NO_FATAL_FAILURE(velvcontest::StoreSetting(config, "TapeFlashLoad", false));
  ASSERT_NO_FATAL_FAILURE(velvcontest::StoreSetting(config, "EmulateBeeper", false));
  velvtest::WriteFileBytes(dir / "t.tap", BasicTape({Join({{kPause}, Number("0", 0)})}));
  const auto run = RunVelvcon({"--machine", "48k", "--prescript", "velv.throttle(false)", "--load",
                               "t.tap", "--recaudio=t.wav", "--timeout", "16"},
                              dir, config);
  ASSERT_EQ(run.status, 0) << run.output;
  const std::vector<int16_t> s = WavSamples(dir / "t.wav");
  ASSERT_GT(s.size(), 15u * 44100u);
  const auto [lo, hi] = std::minmax_element(s.begin(), s.end());
  EXPECT_EQ(*hi, 819);
  EXPECT_EQ(*lo, -819);
  // The pilot tone of the header: as much above 0 as below.
  const Tone pilot = LongestTone(s, 200);
  ASSERT_GT(pilot.rises, 2000u);
  double sum = 0;
  for (std::size_t i = pilot.first; i < pilot.last; ++i) sum += s[i];
  EXPECT_LT(std::abs(sum / static_cast<double>(pilot.last - pilot.first)), 50.0);
  // Before the tape starts and after it ends, silence: the deck starting
  // from its low level (the machine typing LOAD "" and the tape waiting for
  // the ROM) makes no click.
  const auto first = std::find_if(s.begin(), s.end(), [](int16_t v) { return v != 0; });
  ASSERT_NE(first, s.end());
  EXPECT_GT(first - s.begin(), 44100) << "a sound before the tape played: " << *first;
  std::size_t lastEdge = 0;
  for (std::size_t i = 1; i < s.size(); ++i) {
    if (std::abs(s[i] - s[i - 1]) > 400) lastEdge = i;
  }
  ASSERT_LT(lastEdge + 44100u, s.size()) << "the tape did not end";
  for (std::size_t i = lastEdge + 2 * 882; i < s.size(); ++i) ASSERT_EQ(s[i], 0) << i;
}

}  // namespace
