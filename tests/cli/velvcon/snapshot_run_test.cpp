// A damaged snapshot given to the console program ends the run with a
// failure and the reader's line, instead of running zeroed memory.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "core/snapshot/formats/szx_blocks.h"
#include "run_velvcon.h"

namespace fs = std::filesystem;
using velvcontest::Contains;
using velvcontest::RunVelvcon;
using velvcontest::StoreSetting;

namespace {

TEST(VelvconSnapshot, AVersion1Z80ThatExpandsShortIsRefused) {
  auto dir = velvtest::MakeTempDir("snapshot");
  // A compressed version 1 dump of three runs: 765 of its 49152 bytes.
  std::vector<unsigned char> file(30, 0);
  file[6] = 0x34;    // PC: version 1
  file[12] = 0x20;   // compressed
  for (int k = 0; k < 3; ++k) file.insert(file.end(), {0xED, 0xED, 0xFF, 0x11});
  file.insert(file.end(), {0x00, 0xED, 0xED, 0x00});
  velvtest::WriteFileBytes(dir / "short.z80", file);
  auto run = RunVelvcon({"--state", "short.z80"}, dir);
  EXPECT_NE(run.status, 0) << run.output;
  EXPECT_TRUE(Contains(run.output, "[Z80R] There was a problem decompressing the V1 RAM"))
      << run.output;
  EXPECT_FALSE(Contains(run.output, "RAM05:")) << run.output;  // no machine state dumped
}

TEST(VelvconSnapshot, AnSZXShortOfRAMIsRefused) {
  auto dir = velvtest::MakeTempDir("snapshot");
  // A 48K file with nothing after its header, and one without RAM page 0.
  std::vector<uint8_t> none = EncodeSZXHeader({1, 5, 1, 0});
  std::vector<uint8_t> noPage0 = none;
  std::vector<uint8_t> scratch;
  const std::vector<uint8_t> page(kSZXPageSize, 0x55);
  for (uint8_t number : {5, 2}) {
    const auto block = EncodeSZXRAMPage(number, page.data(), true, scratch);
    noPage0.insert(noPage0.end(), block.begin(), block.end());
  }
  velvtest::WriteFileBytes(dir / "none.szx", none);
  velvtest::WriteFileBytes(dir / "nopage0.szx", noPage0);
  const struct {
    const char* file;
    const char* line;
  } cases[] = {{"none.szx", "[SZXR] The snapshot holds no RAM pages"},
               {"nopage0.szx", "[SZXR] RAM page #0 is missing"}};
  for (const auto& c : cases) {
    auto run = RunVelvcon({"--state", c.file}, dir);
    EXPECT_NE(run.status, 0) << c.file << "\n" << run.output;
    EXPECT_TRUE(Contains(run.output, c.line)) << c.file << "\n" << run.output;
    EXPECT_FALSE(Contains(run.output, "RAM05:")) << c.file << "\n" << run.output;
  }
}

// A 48K SZX whose keyboard block asks for a Kempston joystick on the
// keyboard: a wish the file may only grant when the user lets files override
// the controllers (off by default), so only then does the interface come.
TEST(VelvconSnapshot, AKeyboardJoystickInAnSZXNeedsControllerOverrides) {
  auto block = [](const char* id, const std::vector<uint8_t>& body) {
    std::vector<uint8_t> b(id, id + 4);
    const auto n = static_cast<uint32_t>(body.size());
    for (int k = 0; k < 4; ++k) b.push_back(static_cast<uint8_t>(n >> (8 * k)));
    b.insert(b.end(), body.begin(), body.end());
    return b;
  };
  std::vector<uint8_t> file = {'Z', 'X', 'S', 'T', 1, 4, 1, 0};  // 48K
  const auto keyb = block("KEYB", {0, 0, 0, 0, 0});  // issue 3; joystick type 0, Kempston
  file.insert(file.end(), keyb.begin(), keyb.end());
  for (uint8_t page : {5, 2, 0}) {
    std::vector<uint8_t> body = {0, 0, page};  // stored as it is
    body.resize(3 + kSZXPageSize, 0);
    const auto ramp = block("RAMP", body);
    file.insert(file.end(), ramp.begin(), ramp.end());
  }
  auto dir = velvtest::MakeTempDir("snapshot");
  velvtest::WriteFileBytes(dir / "keyb.szx", file);
  const std::string probe =
      "print('kempston', velv.is_peripheral_attached(velv.peripheral.kempston_joystick))";

  for (const bool overrides : {false, true}) {
    SCOPED_TRACE(overrides);
    auto config = velvtest::MakeTempDir("config");
    ASSERT_EQ(RunVelvcon({"--machine", "48k", "--state"}, dir, config).status, 0);
    ASSERT_NO_FATAL_FAILURE(StoreSetting(config, "AllowControllerOverrides", overrides));
    auto run = RunVelvcon({"--machine", "48k", "--load", "keyb.szx", "--postscript", probe}, dir,
                          config);
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_TRUE(Contains(run.output, "[SZXR] Keyboard type 0 -> Kempston Interface")) << run.output;
    EXPECT_TRUE(Contains(run.output, std::string("[LUA ] kempston\t") +
                                         (overrides ? "true" : "false")))
        << run.output;
  }
}

// A snapshot naming a keyboard joystick writes it into the keyboard's
// profile when the settings allow it; --readonly leaves the profile alone.
TEST(VelvconSnapshot, ReadOnlyLeavesTheControllerSettingsAlone) {
  auto dir = velvtest::MakeTempDir("snapshot");
  auto config = velvtest::MakeTempDir("config");
  ASSERT_EQ(RunVelvcon({"--machine", "48k", "--state"}, dir, config).status, 0);
  ASSERT_NO_FATAL_FAILURE(StoreSetting(config, "AllowControllerOverrides", true));
  // A 48K snapshot whose keyboard type is the cursor joystick.
  std::vector<uint8_t> file = EncodeSZXHeader({1, 4, 1, 0});
  const std::vector<uint8_t> keyboard = EncodeSZXKeyboard(false, 2);
  file.insert(file.end(), keyboard.begin(), keyboard.end());
  std::vector<uint8_t> scratch;
  const std::vector<uint8_t> page(kSZXPageSize, 0);
  for (uint8_t number : {0, 2, 5}) {
    const auto block = EncodeSZXRAMPage(number, page.data(), false, scratch);
    file.insert(file.end(), block.begin(), block.end());
  }
  velvtest::WriteFileBytes(dir / "joy.szx", file);
  velvtest::WriteFileText(dir / "joy.lua",
                          "print('loaded ' .. velv.load('joy.szx'))\nvelv.dump_profiles()\n");
  for (const bool readOnly : {false, true}) {
    SCOPED_TRACE(readOnly ? "--readonly" : "writing");
    std::vector<std::string> args = {"--machine", "48k", "joy.lua"};
    if (readOnly) args.push_back("--readonly");
    auto run = RunVelvcon(args, dir, config);
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_TRUE(Contains(run.output, "[LUA ] loaded 0")) << run.output;
    EXPECT_EQ(Contains(run.output, "Emulated Joystick: Cursor / AGF / Protek"), !readOnly)
        << run.output;
  }
}

// A tape of a BASIC loader (LOAD "" CODE: RANDOMIZE USR entry) and a
// machine-code loop at 32767 that stores R and what port 254 reads, over and
// over, from 49152 on. Entered at 32767 it runs with interrupts off (a DI
// first); at 32768 the ROM's interrupts go on.
std::vector<uint8_t> StoringLoopTape(uint16_t entry) {
  using Bytes = std::vector<uint8_t>;
  auto block = [](Bytes& tap, const Bytes& bytes) {
    uint8_t sum = 0;
    for (uint8_t b : bytes) sum ^= b;
    const auto length = static_cast<uint16_t>(bytes.size() + 1);
    tap.push_back(static_cast<uint8_t>(length));
    tap.push_back(static_cast<uint8_t>(length >> 8));
    tap.insert(tap.end(), bytes.begin(), bytes.end());
    tap.push_back(sum);
  };
  auto file = [&](Bytes& tap, uint8_t type, const std::string& name, const Bytes& data,
                  uint16_t param1, uint16_t param2) {
    Bytes header = {0, type};
    std::string padded = name;
    padded.resize(10, ' ');
    header.insert(header.end(), padded.begin(), padded.end());
    for (uint16_t word : {static_cast<uint16_t>(data.size()), param1, param2}) {
      header.push_back(static_cast<uint8_t>(word));
      header.push_back(static_cast<uint8_t>(word >> 8));
    }
    block(tap, header);
    Bytes body = {0xFF};
    body.insert(body.end(), data.begin(), data.end());
    block(tap, body);
  };
  const std::string digits = std::to_string(entry);
  Bytes line = {0xEF, '"', '"', 0xAF, ':', 0xF9, 0xC0};  // LOAD "" CODE : RANDOMIZE USR
  line.insert(line.end(), digits.begin(), digits.end());
  line.insert(line.end(), {0x0E, 0, 0, static_cast<uint8_t>(entry), static_cast<uint8_t>(entry >> 8),
                           0, 0x0D});
  Bytes program = {0, 10, static_cast<uint8_t>(line.size()), 0};
  program.insert(program.end(), line.begin(), line.end());
  const Bytes code = {0xF3,              // DI
                      0x21, 0x00, 0xC0,  // LD HL,49152
                      0xED, 0x5F,        // loop: LD A,R
                      0x77, 0x23,        // LD (HL),A: INC HL
                      0xDB, 0xFE,        // IN A,(254)
                      0x77, 0x23,        // LD (HL),A: INC HL
                      0x7C, 0xFE, 0xE0,  // LD A,H: CP 224
                      0x20, 0xF3,        // JR NZ,loop
                      0x21, 0x00, 0xC0,  // LD HL,49152
                      0x18, 0xEE};       // JR loop
  Bytes tap;
  file(tap, 0, "loader", program, 10, static_cast<uint16_t>(program.size()));
  file(tap, 3, "loop", code, 32767, 32768);
  return tap;
}

// The loop runs; the script saves the machine, lets it run 100 frames and
// keeps its memory, loads the file and runs 100 frames again, and prints the
// addresses whose bytes differ ("address:original/loaded").
std::string CompareScript(const std::string& snapshot) {
  return "velv.throttle(false)\n"
         "local function wait(n)\n"
         "  local start = velv.get_num_frames_executed()\n"
         "  repeat velv.sleep(0) until velv.get_num_frames_executed() >= start + n\n"
         "end\n"
         "local function dump()\n"
         "  local bytes = {}\n"
         "  for a = 16384, 65535 do bytes[a] = velv.peek(a) end\n"
         "  return bytes\n"
         "end\n"
         "repeat wait(1) until velv.peek(32768) == 0x21\n"
         "wait(50)\n"
         "print('saved', velv.save('" + snapshot + "'))\n"
         "wait(100)\n"
         "local original = dump()\n"
         "print('loaded', velv.load('" + snapshot + "'))\n"
         "wait(100)\n"
         "local now, list = dump(), {}\n"
         "for a = 16384, 65535 do\n"
         "  if now[a] ~= original[a] then\n"
         "    list[#list + 1] = string.format('%d:%d/%d', a, original[a], now[a])\n"
         "  end\n"
         "end\n"
         "print('differences', #list, table.concat(list, ' ', 1, math.min(#list, 8)))\n";
}

// A .z80 or .sna saved from a running program and loaded again runs on as
// the original does: the same bytes in memory 100 frames later. The port FE
// latch matters here: the formats keep only the border, and what an issue 3
// board reads on bit 6 follows the EAR output the loop last left.
TEST(VelvconSnapshot, ASavedZ80OrSnaRunsOnLikeTheOriginal) {
  auto dir = velvtest::MakeTempDir("snapshot");
  struct Case {
    const char* file;
    uint16_t entry;
  };
  // The .z80 keeps the T-state within the frame, so the loop runs with the
  // ROM's interrupts. The .sna does not, so its loop runs with interrupts off.
  for (const Case& c : {Case{"run.z80", 32768}, Case{"run.sna", 32767}}) {
    SCOPED_TRACE(c.file);
    velvtest::WriteFileBytes(dir / "loop.tap", StoringLoopTape(c.entry));
    velvtest::WriteFileText(dir / "compare.lua", CompareScript(c.file));
    auto run = RunVelvcon({"--machine", "48k", "--timeout", "-5000", "--playtape", "--load",
                           "loop.tap", "--postscript", "velv.load('compare.lua')"},
                          dir);
    ASSERT_EQ(run.status, 0) << run.output;
    ASSERT_TRUE(Contains(run.output, "[LUA ] saved\t0\n")) << run.output;
    ASSERT_TRUE(Contains(run.output, "[LUA ] loaded\t0\n")) << run.output;
    const auto at = run.output.find("[LUA ] differences\t");
    ASSERT_NE(at, std::string::npos) << run.output;
    const std::string line = run.output.substr(at, run.output.find('\n', at) - at);
    if (std::string(c.file) == "run.z80") {
      EXPECT_EQ(line, "[LUA ] differences\t0\t") << run.output;
    } else {
      // The 48K .sna holds the program counter on the stack, in the two
      // bytes below SP, which the loader clears after taking it: the bytes
      // the original had there are not in the file.
      const auto sna = velvtest::ReadFileBytes(dir / c.file);
      ASSERT_GE(sna.size(), 27u);
      const unsigned sp = sna[23] | (sna[24] << 8);
      unsigned count = 0, first = 0, second = 0, zero1 = 1, zero2 = 1;
      ASSERT_EQ(std::sscanf(line.c_str(), "[LUA ] differences\t%u\t%u:%*u/%u %u:%*u/%u", &count,
                            &first, &zero1, &second, &zero2),
                5)
          << line;
      EXPECT_EQ(count, 2u) << line;
      EXPECT_EQ(first, sp) << line;
      EXPECT_EQ(second, sp + 1) << line;
      EXPECT_EQ(zero1, 0u) << line;
      EXPECT_EQ(zero2, 0u) << line;
    }
  }
}

// A machine waiting at a HALT (EI; HALT; INC HL; JR back: HL counts the
// interrupts) saved as .sp, .sna and .z80 runs on alike from each: the
// formats keep no halted flag, so the readers take the HALT at PC for a
// halted processor, and an interrupt returns past it. The SP file's status
// byte holds only the bits of the format's table (IFF1, IFF2, the mode).
TEST(VelvconSnapshot, AHaltedMachineRunsOnAlikeFromSPSnaAndZ80) {
  auto dir = velvtest::MakeTempDir("snapshot");
  const std::string make =
      std::string(velvcontest::kLuaPacing) +
      "frames(100)\n"
      "for i, b in ipairs({0xFB, 0x76, 0x23, 0x18, 0xFB}) do velv.poke(29999 + i, b) end\n"
      "velv.set_z80_register('hl', 0) velv.set_z80_register('pc', 30000)\n"
      "frames(10)\n"
      "print('saved', velv.save('h.sp', true), velv.save('h.sna', true), velv.save('h.z80', true))\n";
  auto run = RunVelvcon({"--machine", "48k", "--postscript", make}, dir);
  ASSERT_EQ(run.status, 0) << run.output;
  ASSERT_TRUE(Contains(run.output, "[LUA ] saved\t0\t0\t0")) << run.output;
  EXPECT_EQ(velvtest::ReadFileBytes(dir / "h.sp").at(36), 0x05) << "IFF1, IFF2, IM 1";
  std::vector<std::string> counts;
  for (const char* file : {"h.sp", "h.sna", "h.z80"}) {
    run = RunVelvcon({"--load", file, "--postscript",
                      std::string(velvcontest::kLuaPacing) +
                          "frames(100) print('count', velv.get_z80_register('hl'))"},
                     dir);
    ASSERT_EQ(run.status, 0) << run.output;
    const auto at = run.output.find("[LUA ] count\t");
    ASSERT_NE(at, std::string::npos) << run.output;
    counts.push_back(run.output.substr(at, run.output.find('\n', at) - at));
  }
  EXPECT_EQ(counts[0], counts[1]) << "the .sp against the .sna";
  EXPECT_EQ(counts[0], counts[2]) << "the .sp against the .z80";
}

// The peak resident memory of one console run, in KB, measured by GNU time;
// -1 when the run failed or the figure is missing.
long PeakMemoryOfRun(const fs::path& dir, const std::string& file) {
  const fs::path config = velvtest::MakeTempDir("config");
  std::string output;
  const int status = velvtest::RunCommand(
      "cd " + velvcontest::Quote(dir.string()) + " && XDG_CONFIG_HOME=" +
          velvcontest::Quote(config.string()) + " /usr/bin/time -f 'peak %M' " +
          velvcontest::Quote(VELVCON_PATH) + " --load " + velvcontest::Quote(file) + " 2>&1",
      &output);
  const auto at = output.rfind("peak ");
  if (status != 0 || at == std::string::npos) {
    ADD_FAILURE() << output;
    return -1;
  }
  return std::stol(output.substr(at + 5));
}

// An SLT file of 20000 levels of four bytes each (a run of 16 bytes apiece):
// its levels take memory by what they decode to, not a whole address space
// each (which came to over a gigabyte for this file of 290 KB).
TEST(VelvconSnapshot, AnSLTOfManySmallLevelsTakesMemoryByItsSize) {
  VELV_REQUIRE_TOOL("/usr/bin/time");
  auto dir = velvtest::MakeTempDir("snapshot");
  auto made = RunVelvcon({"--machine", "48k", "--save", "plain.z80"}, dir);
  ASSERT_EQ(made.status, 0) << made.output;
  std::vector<uint8_t> slt = velvtest::ReadFileBytes(dir / "plain.z80");
  ASSERT_FALSE(slt.empty());
  constexpr uint32_t kLevels = 20000;
  slt.insert(slt.end(), {0, 0, 0, 'S', 'L', 'T'});
  for (uint32_t k = 0; k < kLevels; ++k) {
    // Type 1 (a level), its number, 4 bytes of data.
    slt.insert(slt.end(), {1, 0, static_cast<uint8_t>(k), static_cast<uint8_t>(k >> 8), 4, 0, 0, 0});
  }
  slt.insert(slt.end(), 8, 0);  // the end of the table
  for (uint32_t k = 0; k < kLevels; ++k) {
    slt.insert(slt.end(), {0xED, 0xED, 16, static_cast<uint8_t>(k)});
  }
  velvtest::WriteFileBytes(dir / "levels.slt", slt);

  auto run = RunVelvcon({"--load", "levels.slt"}, dir);
  ASSERT_EQ(run.status, 0) << run.output;
  EXPECT_TRUE(Contains(run.output, "[SLTR] 20000 SLT levels loaded and decoded")) << run.output;
  const long plain = PeakMemoryOfRun(dir, "plain.z80");
  const long levels = PeakMemoryOfRun(dir, "levels.slt");
  ASSERT_GT(plain, 0);
  // The levels decode to 320 KB; allow the parse its working room.
  EXPECT_LT(levels, plain + 128 * 1024) << "plain .z80: " << plain << " KB";
}

}  // namespace
