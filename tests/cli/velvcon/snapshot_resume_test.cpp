// A snapshot saved from a running program and loaded into a fresh run of the
// console program runs on as the original run did: the same memory and
// registers a hundred frames later, for every machine and format, as far as
// the format holds the state the program depends on.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "core/database/config.h"
#include "core/database/config_serialiser.h"
#include "core/database/trevix3.h"
#include "run_velvcon.h"

namespace fs = std::filesystem;
using velvcontest::RunVelvcon;

namespace {

using Bytes = std::vector<uint8_t>;

// Both programs start at 0x8000 with the same set-up: their own stack, bank 3
// paged in at 0xC000 on the 128K (port 7FFD is not decoded on the 48K), IM 2
// through the vector at 0xBEFF (0x8040, placed by the script), and bit 7 of R
// set, which R's counting never changes.
const Bytes kSetUp = {
    0xF3,              // DI
    0x31, 0xF0, 0xBF,  // LD SP,0xBFF0
    0x01, 0xFD, 0x7F,  // LD BC,0x7FFD
    0x3E, 0x13,        // LD A,0x13
    0xED, 0x79,        // OUT (C),A
    0x3E, 0xBE,        // LD A,0xBE
    0xED, 0x47,        // LD I,A
    0xED, 0x5E,        // IM 2
    0x3E, 0x80,        // LD A,0x80
    0xED, 0x4F,        // LD R,A
    0x21, 0x00, 0xC0,  // LD HL,0xC000
};

// Runs freely between interrupts, counting its rounds in DE and noting R and
// IFF2 (the flags of LD A,I). The interrupt stores R, the round count and
// the two notes at 0xC000 on, then sets EAR and MIC from the count and
// stores what port FE reads (bit 6 follows MIC too on an issue 2 board).
// Every byte depends on the exact T-state at which each interrupt comes, and
// nothing touches contended memory or ports while the screen is drawn: there
// the ULA's delays would put a program that started a T-state late back in
// step.
Bytes FreeRunning() {
  Bytes code = kSetUp;
  const Bytes rest = {
      0x22, 0x02, 0x90,  // LD (0x9002),HL    the interrupt's store pointer
      0x11, 0x00, 0x00,  // LD DE,0
      0xFB,              // EI
      0x13,              // loop: INC DE
      0xED, 0x5F,        // LD A,R
      0x32, 0x00, 0x90,  // LD (0x9000),A
      0xED, 0x57,        // LD A,I
      0xF5,              // PUSH AF
      0xC1,              // POP BC
      0x79,              // LD A,C
      0x32, 0x01, 0x90,  // LD (0x9001),A
      0x18, 0xF0,        // JR loop
  };
  code.insert(code.end(), rest.begin(), rest.end());
  code.resize(0x40, 0);
  const Bytes handler = {
      0xF5,              // PUSH AF
      0xE5,              // PUSH HL
      0x2A, 0x02, 0x90,  // LD HL,(0x9002)
      0xED, 0x5F,        // LD A,R
      0x77, 0x23,        // LD (HL),A: INC HL
      0x73, 0x23,        // LD (HL),E: INC HL
      0x72, 0x23,        // LD (HL),D: INC HL
      0x3A, 0x00, 0x90,  // LD A,(0x9000)
      0x77, 0x23,        // LD (HL),A: INC HL
      0x3A, 0x01, 0x90,  // LD A,(0x9001)
      0x77, 0x23,        // LD (HL),A: INC HL
      0x7B,              // LD A,E
      0xE6, 0x1A,        // AND 0x1A
      0xD3, 0xFE,        // OUT (0xFE),A
      0xDB, 0xFE,        // IN A,(0xFE)
      0x77, 0x23,        // LD (HL),A: INC HL
      0x22, 0x02, 0x90,  // LD (0x9002),HL
      0xE1,              // POP HL
      0xF1,              // POP AF
      0xFB,              // EI
      0xED, 0x4D,        // RETI
  };
  code.insert(code.end(), handler.begin(), handler.end());
  return code;
}

// Waits at a HALT for each interrupt, then stores bit 7 of R, the flags of
// LD A,I and a port FE read after setting EAR and MIC from the interrupt
// count. Nothing it stores depends on where in the frame it runs (R's low
// bits count the HALT's cycles, so only bit 7 is kept): what a .sna, which
// holds no position in the frame, can resume exactly.
Bytes Halting() {
  Bytes code = kSetUp;
  const Bytes rest = {
      0xFB,              // EI
      0x76,              // loop: HALT
      0xED, 0x5F,        // LD A,R
      0xE6, 0x80,        // AND 0x80
      0x77, 0x23,        // LD (HL),A: INC HL
      0xED, 0x57,        // LD A,I
      0xF5,              // PUSH AF
      0xC1,              // POP BC
      0x71, 0x23,        // LD (HL),C: INC HL
      0x3A, 0x04, 0x90,  // LD A,(0x9004)
      0xE6, 0x1A,        // AND 0x1A
      0xD3, 0xFE,        // OUT (0xFE),A
      0xDB, 0xFE,        // IN A,(0xFE)
      0x77, 0x23,        // LD (HL),A: INC HL
      0x18, 0xE6,        // JR loop
  };
  code.insert(code.end(), rest.begin(), rest.end());
  code.resize(0x40, 0);
  const Bytes handler = {
      0xF5,              // PUSH AF
      0x3A, 0x04, 0x90,  // LD A,(0x9004)
      0x3C,              // INC A
      0x32, 0x04, 0x90,  // LD (0x9004),A
      0xF1,              // POP AF
      0xFB,              // EI
      0xED, 0x4D,        // RETI
  };
  code.insert(code.end(), handler.begin(), handler.end());
  return code;
}

constexpr int kFramesOn = 100;

// The script's helpers: waiting whole frames, and printing the memory from
// 0x4000 in lines of 64 bytes, the registers and the position in the frame.
const char* kHelpers =
    "velv.throttle(false)\n"
    "function wait(n)\n"
    "  local start = velv.get_num_frames_executed()\n"
    "  repeat velv.sleep(0) until velv.get_num_frames_executed() >= start + n\n"
    "end\n"
    "function dump()\n"
    "  for a = 16384, 65535, 64 do\n"
    "    local t = {}\n"
    "    for k = 0, 63 do t[#t + 1] = string.format('%02X', velv.peek(a + k)) end\n"
    "    print('mem', string.format('%04X', a), table.concat(t))\n"
    "  end\n"
    "  local r = {}\n"
    "  for _, name in ipairs({'pc', 'sp', 'af', 'bc', 'de', 'hl'}) do\n"
    "    r[#r + 1] = name .. '=' .. velv.get_z80_register(name)\n"
    "  end\n"
    "  print('cpu', table.concat(r, ' '))\n"
    "  print('frame', velv.get_frame_tstates())\n"
    "end\n";

// Starts the program on the booted machine, lets it run 50 frames, saves it
// in each format and runs on.
std::string OriginalScript(const Bytes& code, const std::vector<std::string>& files) {
  std::ostringstream s;
  s << kHelpers << "wait(20)\n"
    << "velv.poke_m(0x8000";
  for (uint8_t b : code) s << ", " << int{b};
  s << ")\n"
    << "velv.poke_m(0xBEFF, 0x40, 0x80)\n"
    << "velv.set_z80_register('pc', 0x8000)\n"
    << "wait(50)\n";
  for (const std::string& file : files) s << "print('saved', velv.save('" << file << "'))\n";
  s << "wait(" << kFramesOn << ")\n"
    << "dump()\n";
  return s.str();
}

// The printed lines of a run by their kind: "mem" (one per 64 bytes, with
// their address), "cpu" and "frame".
std::map<std::string, std::string> Dumped(const std::string& output) {
  std::map<std::string, std::string> lines;
  std::istringstream in(output);
  std::string line;
  const std::string tag = "[LUA ] ";
  while (std::getline(in, line)) {
    if (line.rfind(tag, 0) != 0) continue;
    const auto tab = line.find('\t', tag.size());
    if (tab == std::string::npos) continue;
    const std::string kind = line.substr(tag.size(), tab - tag.size());
    const std::string rest = line.substr(tab + 1);
    if (kind == "mem") {
      lines["mem " + rest.substr(0, 4)] = rest.substr(5);
    } else if (kind == "cpu" || kind == "frame") {
      lines[kind] = rest;
    }
  }
  return lines;
}

// A configuration folder whose settings have an issue 2 keyboard.
fs::path Issue2Settings(const fs::path& dir) {
  fs::path config = velvtest::MakeTempDir("config");
  EXPECT_EQ(RunVelvcon({"--machine", "48k", "--timeout", "-1"}, dir, config).status, 0);
  Trevix3 db;
  db.SetStorageMode(Trevix3::kStorageFile);
  db.SetDatabasePath(config / "Harrowmere" / "Velvane.sqlite");
  EXPECT_TRUE(db.OpenDatabase());
  db.SetOpen(true);
  ConfigSerialiser serialiser(Config::Get(), &db.GetDatabase());
  EXPECT_TRUE(serialiser.WriteKey("Issue2", true));
  return config;
}

TEST(VelvconSnapshotResume, ALoadedSnapshotRunsOnLikeTheOriginal) {
  const auto dir = velvtest::MakeTempDir("resume");
  // The free-running program's original has an issue 2 keyboard and its
  // loaded copies the factory issue 3: the .szx and .z80 say which board
  // the program ran on. The .sna has no place for that, nor for the
  // position in the frame, so it resumes the halting program, with the same
  // board in both runs.
  const fs::path issue2 = Issue2Settings(dir);
  struct Case {
    const char* machine;
    const char* file;     // saved by the original run
    const char* loaded;   // the file the fresh run loads
    bool keepsPosition;   // the format holds the T-state within the frame
  };
  // "lib.z80" is libspectrum's own .z80 of the same machine, made from the
  // .szx by its snapconv: a file of another program resumes here at the
  // T-state it holds.
  const Case cases[] = {
      {"48k", "run.szx", "run.szx", true},  {"48k", "run.z80", "run.z80", true},
      {"48k", "run.szx", "lib.z80", true},  {"48k", "run.sna", "run.sna", false},
      {"128k", "run.szx", "run.szx", true}, {"128k", "run.z80", "run.z80", true},
      {"128k", "run.szx", "lib.z80", true}, {"128k", "run.sna", "run.sna", false},
  };
  std::map<std::string, std::map<std::string, std::string>> originals;
  for (const char* machine : {"48k", "128k"}) {
    for (const bool halting : {false, true}) {
      const std::string key = std::string(machine) + (halting ? "_halting" : "_free");
      SCOPED_TRACE(key);
      const std::vector<std::string> files =
          halting ? std::vector<std::string>{"run.sna"}
                  : std::vector<std::string>{"run.szx", "run.z80"};
      const fs::path runDir = dir / key;
      fs::create_directories(runDir);
      velvtest::WriteFileText(runDir / "original.lua",
                              OriginalScript(halting ? Halting() : FreeRunning(), files));
      const auto run = RunVelvcon({"--machine", machine, "--timeout", "-20000", "--postscript",
                                   "velv.load('original.lua')"},
                                  runDir, halting ? fs::path() : issue2);
      ASSERT_EQ(run.status, 0) << run.output;
      std::size_t saved = 0;
      for (auto at = run.output.find("[LUA ] saved\t0\n"); at != std::string::npos;
           at = run.output.find("[LUA ] saved\t0\n", at + 1)) {
        ++saved;
      }
      ASSERT_EQ(saved, files.size()) << run.output;
      originals[key] = Dumped(run.output);
      ASSERT_EQ(originals[key].size(), 768u + 2) << run.output;
    }
  }

  for (const Case& c : cases) {
    const bool halting = std::string(c.file) == "run.sna";
    const std::string key = std::string(c.machine) + (halting ? "_halting" : "_free");
    SCOPED_TRACE(key + " " + c.loaded);
    const fs::path runDir = dir / key;
    if (std::string(c.loaded) == "lib.z80") {
      if (!velvtest::HaveTool("snapconv")) {
        if (velvtest::UnderCI()) ADD_FAILURE() << "test oracle missing: snapconv";
        continue;
      }
      std::string out;
      ASSERT_EQ(velvtest::RunCommand("cd " + velvcontest::Quote(runDir.string()) +
                                         " && snapconv run.szx lib.z80 2>&1",
                                     &out),
                0)
          << out;
    }
    velvtest::WriteFileText(runDir / "resumed.lua", std::string(kHelpers) + "wait(" +
                                                        std::to_string(kFramesOn) + ")\ndump()\n");
    const auto run = RunVelvcon(
        {"--load", c.loaded, "--timeout", "-20000", "--postscript", "velv.load('resumed.lua')"},
        runDir);
    ASSERT_EQ(run.status, 0) << run.output;
    auto resumed = Dumped(run.output);
    auto original = originals[key];
    ASSERT_EQ(resumed.size(), original.size()) << run.output;
    if (!c.keepsPosition) {
      original.erase("frame");
      resumed.erase("frame");
    }
    std::string differences;
    int count = 0;
    for (const auto& [what, text] : original) {
      if (resumed[what] == text) continue;
      if (++count <= 4) differences += "\n" + what + "\n  " + text + "\n  " + resumed[what];
    }
    EXPECT_EQ(count, 0) << differences;
  }
}

}  // namespace
