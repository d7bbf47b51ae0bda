// Whole runs of the console program whose end is known to the last register:
// each machine runs its ROM and a program for a fixed time, unthrottled, and
// --state must show the processor, every RAM page's digest and (for the
// ZX81 and ZX80) the picture exactly as recorded from the processor before
// its run loop was made faster. A 48K loads a tape edge by edge (the ROM's
// loader timing every edge in contended and uncontended memory); the others
// load by the flash loader or type nothing and run their ROMs.

#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "core/foundations/file_utils.h"

#include "run_velvcon.h"

namespace fs = std::filesystem;
using velvcontest::RunVelvcon;
using velvcontest::StoreSetting;

namespace {

// The lines of --state that hold the end state: the RAM pages' digests and
// the processor's registers and lines.
std::string EndState(const std::string& output) {
  static const std::vector<std::string> kKept = {
      "[USER]   T-States", "[USER]   PC :", "[USER]   AF :",    "[USER]   AF':",
      "[USER]   IM:",      "[USER]   Halted", "[USER]   INT line", "[USER]   NMI line",
      "[USER]   RAM"};
  std::istringstream in(output);
  std::string line;
  std::string kept;
  while (std::getline(in, line)) {
    for (const std::string& start : kKept) {
      // "RAM00: <digest>", not "RAM Top", nor the map's "RAM00=RAM Page 0".
      if (line.rfind(start, 0) == 0 &&
          (start != "[USER]   RAM" || (std::isdigit(static_cast<unsigned char>(line[start.size()])) &&
                                     line.find(": ") != std::string::npos))) {
        kept += line.substr(9) + "\n";
        break;
      }
    }
  }
  return kept;
}

// The SHA-1 of the first frame of a GIF as RGB bytes, through ffmpeg.
std::string PictureDigest(const fs::path& gif) {
  const fs::path raw = gif.parent_path() / "frame.rgb";
  velvtest::RunCommand("ffmpeg -v error -y -i " + velvcontest::Quote(gif.string()) +
                       " -frames:v 1 -f rawvideo -pix_fmt rgb24 " + velvcontest::Quote(raw.string()));
  std::string digest;
  if (utils::FileSHA1(raw, digest) != Status::ok) return "no picture";
  return digest;
}

struct KnownRun {
  const char* name;
  std::vector<std::string> args;
  bool edgeLoading;     // flash loading switched off in the settings
  const char* picture;  // digest of the saved picture, or nullptr
  const char* state;
};

const KnownRun kRuns[] = {
    {"48K loading a tape edge by edge",
     {"--machine", "48k", "--playtape", "--timeout", "-20000", "tapes/explodingplanets.tzx"},
     true,
     nullptr,
     R"(RAM00: a4de54a53500e6aceec57ddb27aa31041ae6b796 (16384 bytes)
RAM02: f6225d5ac0cec978b9218fa7744e27383bf4ea7a (16384 bytes)
RAM05: 07a9bbae89cb1a243a15badc03c556fd7f2401f3 (16384 bytes)
T-States: 4
PC : $16DF, SP : $FF46, WZ : $16DB
AF : $2F38, BC : $003A, DE : $8357, HL : $279B
AF': $0145, BC': $0100, DE': $00F4, HL': $FFFF
IM: $01, I: $3F, R: $67, IFF1: $01, IFF2: $01
Halted: false, Post-EI: false, Last Instruction Set Flags: false
INT line: low, interrupt pending: true
NMI line: high, NMI pending: false
)"},
    {"128K running a program",
     {"--machine", "128k", "--timeout", "-1500", "tapes/memoedit_v4-128k.tap"},
     false,
     nullptr,
     R"(RAM00: 6d556585120899ff94a1ba67b3cb55c7eaf1465e (16384 bytes)
RAM01: 897256b6709e1a4da9daba92b6bde39ccfccd8c1 (16384 bytes)
RAM02: 897256b6709e1a4da9daba92b6bde39ccfccd8c1 (16384 bytes)
RAM03: 897256b6709e1a4da9daba92b6bde39ccfccd8c1 (16384 bytes)
RAM04: 897256b6709e1a4da9daba92b6bde39ccfccd8c1 (16384 bytes)
RAM05: 407ec44f303d43d8ef6510114cdff3fd6ead05c1 (16384 bytes)
RAM06: 897256b6709e1a4da9daba92b6bde39ccfccd8c1 (16384 bytes)
RAM07: 61c65697570a4f68c3de893079a8bcf88a288090 (16384 bytes)
T-States: 10
PC : $15E8, SP : $FF4A, WZ : $15E6
AF : $005C, BC : $1421, DE : $5CB9, HL : $2758
AF': $0044, BC': $174B, DE': $0006, HL': $107F
IM: $01, I: $3F, R: $3B, IFF1: $01, IFF2: $01
Halted: false, Post-EI: false, Last Instruction Set Flags: false
INT line: low, interrupt pending: true
NMI line: high, NMI pending: false
)"},
    {"+3 running a game",
     {"--machine", "plus3", "--timeout", "-1500", "tapes/fightjump.tzx"},
     false,
     nullptr,
     R"(RAM00: 9d1a8edbaeac7440e2a1c9f7b4c07065c2e20ba1 (16384 bytes)
RAM01: 0d8a152439148dc48530275c96b9281a22b25637 (16384 bytes)
RAM02: fd80b1516986b77ea85d7f73c71a1be7ad9a68ea (16384 bytes)
RAM03: 73a29306087087b1a6b0edda31621f24089e0391 (16384 bytes)
RAM04: 73a29306087087b1a6b0edda31621f24089e0391 (16384 bytes)
RAM05: 5d5717a37a51d95e33587e9c5ed81a52490dc378 (16384 bytes)
RAM06: 73a29306087087b1a6b0edda31621f24089e0391 (16384 bytes)
RAM07: dc8e75014bdbbcd440500543f2ffea7305a7e563 (16384 bytes)
T-States: 6
PC : $3391, SP : $FF3C, WZ : $338C
AF : $7020, BC : $0D21, DE : $32D7, HL : $2770
AF': $782C, BC': $077F, DE': $7F81, HL': $7F7C
IM: $01, I: $00, R: $4D, IFF1: $01, IFF2: $01
Halted: false, Post-EI: false, Last Instruction Set Flags: false
INT line: low, interrupt pending: true
NMI line: high, NMI pending: false
)"},
    // Keyboard assist types the LOAD "" key by key as the ROM takes each:
    // the program starts six frames sooner than when every key was held a
    // fixed count. The NMIs come on the horizontal sync, one every 207
    // T-states, so the ROM's picture lasts 64,167 T-states (it lasted 66,179
    // when each NMI came 207 T-states after the last was taken): the ROM's
    // counts and the point where the run ends differ from that recording,
    // the picture does not.
    {"ZX81 running a program",
     {"--machine", "zx81", "--timeout", "-1000", "--savegif=screen.gif", "zx81/printtrap_test.p"},
     false,
     "71920d86ee856d22e2ee57293fc60ad824c4c4eb",
     R"(RAM00: 66f86e82e6ae7a38aadc457c1b6a2f13c316c0b2 (16384 bytes)
T-States: 6
PC : $0066, SP : $7FFC, WZ : $0066
AF : $1C54, BC : $FFF6, DE : $211C, HL : $403B
AF': $EDA9, BC': $011E, DE': $1C2B, HL': $FFFF
IM: $01, I: $1E, R: $D4, IFF1: $00, IFF2: $00
Halted: false, Post-EI: false, Last Instruction Set Flags: false
INT line: high, interrupt pending: false
NMI line: high, NMI pending: false
)"},
    {"Jupiter Ace waiting for a key",
     {"--machine", "ace", "--timeout", "-300"},
     false,
     nullptr,
     R"(RAM00: 80c8d3c20f56a3f2addad5396dcae536283baa7d (19456 bytes)
T-States: 5
PC : $059B, SP : $7FFE, WZ : $059B
AF : $0054, BC : $0000, DE : $26E2, HL : $3C28
AF': $2060, BC': $FFFF, DE': $FFFF, HL': $FFFF
IM: $01, I: $00, R: $6F, IFF1: $01, IFF2: $01
Halted: false, Post-EI: false, Last Instruction Set Flags: false
INT line: high, interrupt pending: false
NMI line: high, NMI pending: false
)"},
    // The ZX80's picture is the one recorded one line lower: its cursor's
    // row is the 24th after the ROM's top margin, rows 184 to 191 where its
    // lines put it (placed from the first interrupt's line, it was drawn a
    // line higher).
    {"ZX80 waiting for a key",
     {"--machine", "zx80", "--timeout", "-300", "--savegif=screen.gif"},
     false,
     "4726bba466bf9f51bc7b7b9060bac26adc782589",
     R"(RAM00: d4386454d67f33c6d0da562268a4242d6762902d (16384 bytes)
T-States: 3
PC : $C02E, SP : $7FFA, WZ : $0041
AF : $DD02, BC : $1603, DE : $C02F, HL : $C02E
AF': $FFFF, BC': $0000, DE': $D8F0, HL': $402B
IM: $01, I: $0E, R: $E7, IFF1: $01, IFF2: $01
Halted: true, Post-EI: false, Last Instruction Set Flags: false
INT line: high, interrupt pending: false
NMI line: high, NMI pending: false
)"},
};

TEST(VelvconKnownRuns, EndExactlyAsRecorded) {
  VELV_REQUIRE_SHARED();
  VELV_REQUIRE_TOOL("ffmpeg");
  for (const KnownRun& known : kRuns) {
    SCOPED_TRACE(known.name);
    auto dir = velvtest::MakeTempDir("known");
    auto config = velvtest::MakeTempDir("config");
    if (known.edgeLoading) {
      ASSERT_EQ(RunVelvcon({"--machine", "48k", "--quiet", "--timeout", "-1"}, dir, config).status, 0);
      ASSERT_NO_FATAL_FAILURE(StoreSetting(config, "TapeFlashLoad", false));
    }
    std::vector<std::string> args = {"--quiet", "--state", "--prescript", "velv.throttle(false)"};
    for (const std::string& a : known.args) {
      args.push_back(a.find('/') != std::string::npos && a[0] != '-'
                         ? velvtest::SharedPath("testdata/" + a).string()
                         : a);
    }
    auto run = RunVelvcon(args, dir, config);
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(EndState(run.output), known.state) << run.output;
    if (known.picture) {
      EXPECT_EQ(PictureDigest(dir / "screen.gif"), known.picture);
    }
  }
}

}  // namespace
