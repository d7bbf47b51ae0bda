// The listing commands of the console program: BASIC, variables, system
// variables, tape blocks, Microdrive cartridges, and the reference listings
// of script functions, constants, directives and the stored log.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "console_log.h"
#include "console_output.h"
#include "console_reference.h"
#include "core/database/config.h"
#include "core/database/config_serialiser.h"
#include "core/database/trevix3.h"
#include "run_velvcon.h"

namespace fs = std::filesystem;
using velvcontest::Contains;
using velvcontest::RunVelvcon;
using velvcontest::Tape;
using velvcontest::StoreSetting;

namespace {

// Splits on newlines only. A closing newline adds no empty last element, but blank lines in
// between are kept: "a\n\nb\n" gives "a", "" and "b", and empty text gives no lines. The checks on
// line counts rely on this.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Splits on white space, so punctuation stays attached to a word. Because this is a set,
// count(name) is 1 however often the name is printed: it proves that the name stands as a whole
// word, not that it is listed once.
std::set<std::string> Words(const std::string& text) {
  std::set<std::string> words;
  std::istringstream in(text);
  for (std::string word; in >> word;) words.insert(word);
  return words;
}

// Counts the tabs plus one. "KSTATE\t23552\t8\t" has three tabs and so four fields, the last one
// empty; an empty line still counts as one field.
size_t Fields(const std::string& line) {
  size_t n = 1;
  for (char c : line) n += c == '\t';
  return n;
}

// The first line that begins with the text; empty when none.
std::string LineStarting(const std::string& output, const std::string& start) {
  for (const auto& line : Lines(output)) {
    // Searching backwards from position 0 can match only at position 0, so this is a prefix test.
    // The tests below use the same form on whole outputs, comparing the result with 0.
    if (line.rfind(start, 0) == 0) return line;
  }
  return {};
}

TEST(VelvconListings, BasicOfATapeAndOfMemory) {
  const fs::path tape = Tape("sierpinsky.tap");
  VELV_REQUIRE_FILE(tape);
  const fs::path dir = velvtest::MakeTempDir("listbasic");
  // A snapshot taken after the tape loaded holds the program and the tape.
  auto run = RunVelvcon({"--quiet", "--machine", "48k", "--playtape", "--save", "prog.szx",
                         tape.string()},
                        dir);
  ASSERT_EQ(run.status, 0) << run.output;

  run = RunVelvcon({"--quiet", "--listbasic", "prog.szx"}, dir);
  ASSERT_EQ(run.status, 0) << run.output;
  // These offsets are the bounds for the searches below. Each search starts at one section's
  // heading and must hit before its end marker, which ties the line to that section.
  const auto tapeStart = run.output.find("--- START OF TAPE (ZX Spectrum 48k) ---\n");
  const auto tapeEnd = run.output.find("--- END OF TAPE (ZX Spectrum 48k) ---\n");
  const auto memoryStart = run.output.find("--- Start ZX Spectrum 48k BASIC In Memory ---\n");
  const auto memoryEnd = run.output.find("--- End ZX Spectrum 48k BASIC In Memory ---\n");
  ASSERT_NE(tapeStart, std::string::npos) << run.output;
  ASSERT_NE(memoryStart, std::string::npos) << run.output;
  EXPECT_LT(tapeStart, tapeEnd);
  // An end marker that was not found would be npos, the largest value of its type, and would fail
  // here.
  EXPECT_LT(tapeEnd, memoryStart);
  EXPECT_LT(memoryStart, memoryEnd);
  const std::string line = "   1 LET ancho=130\n";
  // A missing line fails as well as a late one: find then returns npos, which is less than no
  // offset.
  EXPECT_LT(run.output.find(line, tapeStart), tapeEnd) << run.output;
  EXPECT_LT(run.output.find(line, memoryStart), memoryEnd) << run.output;
  // The memory section holds the variables as well as the program. The newlines on both sides make
  // this a whole line, so the LET statement checked above can't satisfy it.
  EXPECT_LT(run.output.find("\nancho=130\n", memoryStart), memoryEnd) << run.output;

  run = RunVelvcon({"--quiet", "--listbasicvars", "prog.szx"}, dir);
  ASSERT_EQ(run.status, 0) << run.output;
  // With only the variables asked for, the output has to begin with them, with no section heading
  // before.
  EXPECT_EQ(run.output.rfind("ancho=130\nalto=160\n", 0), 0u) << run.output;

  // Both asked for: both listed, the program first.
  run = RunVelvcon({"--quiet", "--listbasicvars", "--listbasic", "prog.szx"}, dir);
  ASSERT_EQ(run.status, 0) << run.output;
  // The program section prints ancho=130 itself, as checked above. Searching from its end marker
  // makes sure that the match comes from the separate variables listing and that this follows the
  // program.
  const auto programEnd = run.output.find("--- End ZX Spectrum 48k BASIC In Memory ---\n");
  ASSERT_NE(programEnd, std::string::npos) << run.output;
  EXPECT_NE(run.output.find("ancho=130\nalto=160\n", programEnd), std::string::npos) << run.output;
}

TEST(VelvconListings, VariablesOfAnInvalidAreaGoToStandardErrorOnly) {
  const fs::path dir = velvtest::MakeTempDir("listvars");
  // A machine that has not run its ROM has no variables area yet.
  const std::string command = "cd " + velvcontest::Quote(dir.string()) + " && XDG_CONFIG_HOME=" +
                              velvcontest::Quote(velvtest::MakeTempDir("config").string()) + " " +
                              velvcontest::Quote(VELVCON_PATH) +
                              " --quiet --machine 48k --listbasicvars 2>err.txt";
  std::string out;
  // The shell changes to dir first, so the relative err.txt lands there. Standard error is
  // redirected to that file, which leaves only standard output in out.
  const int status = velvtest::RunCommand(command, &out);
  EXPECT_EQ(status, 1) << out;
  // Nothing may reach standard output on failure, so that a caller who pipes the listing onwards
  // never takes an error text for data.
  EXPECT_EQ(out, "");
  std::ifstream err(dir / "err.txt");
  std::stringstream text;
  text << err.rdbuf();
  EXPECT_EQ(text.str().rfind("Unable to list BASIC variables: ", 0), 0u) << text.str();
  // Said plainly: nothing is there to list yet, and how to get it.
  EXPECT_NE(text.str().find("nothing is loaded and the machine has not run, so its ROM has not set up "
                            "BASIC yet: give --timeout to run it before the listing"),
            std::string::npos)
      << text.str();
}

// With nothing loaded and a time to run, a listing of memory shows the
// machine after the run: its ROM has set up BASIC by then.
TEST(VelvconListings, WithNothingLoadedMemoryIsListedAfterTheRun) {
  const fs::path dir = velvtest::MakeTempDir("listafter");
  velvcontest::RunHow how;
  // The errors then come back in their own field instead of mixed into the output, so that a clean
  // run can be checked for an empty error text and a failed one for how its message begins.
  how.errorsApart = true;
  auto vars = velvcontest::RunVelvconHow(how, {"--quiet", "--machine", "48k", "--timeout", "3", "--listbasicvars"}, dir);
  EXPECT_EQ(vars.status, 0) << vars.output << vars.errors;
  EXPECT_EQ(vars.errors, "");
  // The ROM's frame counter has counted the run's frames.
  auto sys = RunVelvcon({"--quiet", "--machine", "48k", "--timeout", "3", "--hex=false", "--listsysvars=true"}, dir);
  ASSERT_EQ(sys.status, 0) << sys.output;
  const std::string frames = LineStarting(sys.output, "FRAMES\t");
  ASSERT_FALSE(frames.empty()) << sys.output;
  // Makes sure that the value column exists before the four reads below. The columns used are
  // name, address, size and value, in that order.
  ASSERT_GE(Fields(frames), 4u) << frames;
  std::istringstream columns(frames);
  std::string name, address, size, value;
  std::getline(columns, name, '\t');
  std::getline(columns, address, '\t');
  std::getline(columns, size, '\t');
  std::getline(columns, value, '\t');
  // stol reads decimal here, which is why the run was given --hex=false: a value starting with "$"
  // would make it throw.
  EXPECT_GT(std::stol(value), 20) << frames;

  // The program in memory likewise; without the run there is nothing to
  // list, and the run fails saying why.
  auto basic = RunVelvcon({"--quiet", "--machine", "48k", "--timeout", "3", "--listbasic"}, dir);
  EXPECT_EQ(basic.status, 0) << basic.output;
  EXPECT_TRUE(Contains(basic.output, "--- Start ZX Spectrum 48k BASIC In Memory ---\n")) << basic.output;
  // The same request as the one before, less --timeout. That option alone decides between a
  // listing and the failure.
  auto before = velvcontest::RunVelvconHow(how, {"--quiet", "--machine", "48k", "--listbasic"}, dir);
  EXPECT_EQ(before.status, 1) << before.output << before.errors;
  EXPECT_EQ(before.errors.rfind("Unable to list BASIC: ", 0), 0u) << before.errors;
  EXPECT_TRUE(Contains(before.errors, "nothing is loaded and the machine has not run")) << before.errors;
}

// The listings come before the playback: with --playtape the variables
// listing says so, instead of a bare "Bad parameter".
TEST(VelvconListings, VariablesBeforeThePlayedTapeSayWhy) {
  const fs::path tape = velvcontest::Tape("sierpinsky.tap");
  VELV_REQUIRE_FILE(tape);
  velvcontest::RunHow how;
  how.errorsApart = true;
  auto run = velvcontest::RunVelvconHow(
      how, {"--quiet", "--machine", "48k", "--playtape", "--listbasicvars", tape.string()},
      velvtest::MakeTempDir("listvars"));
  EXPECT_EQ(run.status, 1) << run.output << run.errors;
  // The whole error text is compared, not just its start, so any change of wording or an extra
  // message fails here.
  EXPECT_EQ(run.errors,
            "Unable to list BASIC variables: Bad parameter (the listing comes before --playtape "
            "runs the tape, so it shows the memory as it was before the tape played)\n");
}

TEST(VelvconListings, SystemVariablesWithAndWithoutValuesAndHex) {
  const fs::path dir = velvtest::MakeTempDir("sysvars");
  // One way of asking for the listing: the options added to the common ones, the number of
  // tab-separated fields each row must have, and how the first row begins.
  struct Case {
    std::vector<std::string> args;
    size_t fields;
    std::string start;
  };
  // Asking for values adds one column, from 4 to 5. The hex option changes only how numbers are
  // written: address 23552 is $5C00, and size 8 is $0008. The last case also requires TRUE in
  // capitals to be accepted.
  const Case cases[] = {
      {{"--hex=false", "--listsysvars"}, 4, "KSTATE\t23552\t8\t"},
      {{"--hex", "--listsysvars"}, 4, "KSTATE\t$5C00\t$0008\t"},
      {{"--hex", "--listsysvars=true"}, 5, "KSTATE\t$5C00\t$0008\t$"},
      {{"--hex=false", "--listsysvars=TRUE"}, 5, "KSTATE\t23552\t8\t"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {"--quiet", "--machine", "48k"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    auto run = RunVelvcon(args, dir);
    ASSERT_EQ(run.status, 0) << run.output;
    const auto lines = Lines(run.output);
    // Guards the two checks below: front() needs at least one line, and the loop over the rows
    // would pass without checking anything if there were none.
    ASSERT_GT(lines.size(), 20u) << run.output;
    EXPECT_EQ(lines.front().rfind(c.start, 0), 0u) << lines.front();
    for (const auto& line : lines) EXPECT_EQ(Fields(line), c.fields) << line;
  }
}

TEST(VelvconListings, TapeBlocks) {
  const fs::path dir = velvtest::MakeTempDir("listtape");
  auto run = RunVelvcon({"--quiet", "--listtape", Tape("sierpinsky.tap").string()}, dir);
  ASSERT_EQ(run.status, 0) << run.output;
  // The two sizes agree: the program has 461 bytes, and its data block adds a flag byte and a
  // checksum byte, which makes 463.
  EXPECT_EQ(run.output,
            "The tape image contains 2 blocks\n"
            "  1: Program \"sierpinsky\" (size 461) \n"
            "  2: [463 bytes of data]\n"
            "End of tape\n");

  // No tape is named this time, so the listing has to fail with its own message instead of
  // printing an empty list.
  run = RunVelvcon({"--quiet", "--machine", "48k", "--listtape"}, dir);
  EXPECT_EQ(run.status, 1) << run.output;
  EXPECT_EQ(run.output, "Unable to dump tape blocks - no tape loaded\n");
}

// Tapes with blocks the format leaves open (an empty direct recording, a
// loop end with no loop start, a group end with no group start) and a PZX
// tape: velvcon lists what tzxlist lists, numbering a PZX tape's header 0 as
// tzxlist does and the blocks after it from 1.
TEST(VelvconListings, OddTapesAreListedAsTzxlistListsThem) {
  VELV_REQUIRE_TOOL("tzxlist");
  const fs::path dir = velvtest::MakeTempDir("oddtapes");
  // Low byte first, as both tape formats store their numbers. The cast keeps the lowest 8 bits:
  // 0x8C97 becomes 0x97, 0x8C.
  const auto le16 = [](unsigned v) { return std::vector<unsigned char>{static_cast<unsigned char>(v), static_cast<unsigned char>(v >> 8)}; };
  const auto le32 = [](uint32_t v) {
    return std::vector<unsigned char>{static_cast<unsigned char>(v), static_cast<unsigned char>(v >> 8),
                                      static_cast<unsigned char>(v >> 16), static_cast<unsigned char>(v >> 24)};
  };
  const auto append = [](std::vector<unsigned char>& to, const std::vector<unsigned char>& bytes) {
    to.insert(to.end(), bytes.begin(), bytes.end());
  };
  // A standard block of a code header and its data, as a saver makes them.
  std::vector<unsigned char> standard;
  std::vector<unsigned char> tap;
  // Flag 0 marks a header and type 3 a code file. Then come the name, padded to ten characters,
  // the length 1, the start address 0x8000 and a last parameter, each number with its low byte
  // first.
  velvcontest::AddBlock(tap, {0, 3, 'c', 'o', 'd', 'e', ' ', ' ', ' ', ' ', ' ', ' ', 1, 0, 0, 0x80, 0, 0x80});
  // Flag 0xFF marks data. The single byte after it matches the length of 1 given in the header.
  velvcontest::AddBlock(tap, {0xFF, 0x42});
  // Walks the blocks in tap. Each is a two-byte length and then that many bytes, so the next one
  // starts 2 + n further on.
  for (std::size_t at = 0; at < tap.size();) {
    const std::size_t n = tap[at] | tap[at + 1] << 8;
    // Block type 0x10 is a standard speed block, and 0x03E8 is its pause of 1000 ms.
    append(standard, {0x10, 0xE8, 0x03});
    // The length goes along with the bytes, because a TZX standard block has the same two-byte
    // length in front of its data as a TAP block.
    append(standard, std::vector<unsigned char>(tap.begin() + at, tap.begin() + at + 2 + n));
    at += 2 + n;
  }
  // The TZX signature with its end-of-text byte, then the format version, 1.20.
  std::vector<unsigned char> tzx = {'Z', 'X', 'T', 'a', 'p', 'e', '!', 0x1A, 1, 20};
  append(tzx, {0x15, 79, 0, 0xBC, 2, 8, 0, 0, 0});  // no samples, a pause of 700 ms
  append(tzx, {0x25});                              // a loop end, no loop start
  append(tzx, {0x22});                              // a group end, no group start
  append(tzx, standard);
  velvtest::WriteFileBytes(dir / "odd.tzx", tzx);

  std::vector<unsigned char> pzx;
  // Every PZX block is a four-letter tag, the size of the body in four bytes, and the body.
  // Copying from tag to tag + 4 leaves out the string's closing zero.
  const auto chunk = [&](const char* tag, const std::vector<unsigned char>& body) {
    append(pzx, std::vector<unsigned char>(tag, tag + 4));
    append(pzx, le32(static_cast<uint32_t>(body.size())));
    append(pzx, body);
  };
  chunk("PZXT", {1, 0, 'T', 'a', 'p', 'e', 0});
  // Bit 15 marks a repeat count, so this reads as 3223 pulses of the length that follows, 2168
  // clock cycles: the pilot tone. The 667 and 735 after it are the two sync pulses.
  std::vector<unsigned char> pulses = le16(0x8000 | 3223);
  append(pulses, le16(2168));
  append(pulses, le16(667));
  append(pulses, le16(735));
  chunk("PULS", pulses);
  // The top bit sets the starting signal level and the rest counts bits: 24, for the three bytes
  // appended last. If those bytes change, this count has to change with them.
  std::vector<unsigned char> data = le32(0x80000000u | 24);
  append(data, le16(945));
  // The number of pulses for a 0 bit and for a 1 bit. The loop below then writes two of 855 for a
  // 0 and two of 1710 for a 1.
  append(data, {2, 2});
  for (unsigned pulse : {855, 855, 1710, 1710}) append(data, le16(pulse));
  // A flag byte, one data byte and the checksum, which is the exclusive or of the other two: 0xFF
  // ^ 0x12 = 0xED.
  append(data, {0xFF, 0x12, 0xED});
  chunk("DATA", data);
  // A pause in clock cycles: 3500000 is one second at 3.5 MHz.
  chunk("PAUS", le32(3500000));
  velvtest::WriteFileBytes(dir / "tape.pzx", pzx);

  struct Case {
    const char* file;
    uint64_t first;  // the number of our first block
  } cases[] = {{"odd.tzx", 1}, {"tape.pzx", 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    std::string listing;
    ASSERT_EQ(velvtest::RunCommand("tzxlist " + (dir / c.file).string() + " 2>&1", &listing), 0);
    // A complaint from tzxlist about a handmade file would make it useless as the reference, so
    // the test stops here.
    ASSERT_EQ(listing.find("error"), std::string::npos) << listing;
    uint64_t blocks = 0;
    // Counts tzxlist's block headings. The step of one moves off the heading just found; without
    // it the search would find the same one for ever.
    for (std::size_t at = 0; (at = listing.find("--= Block #", at)) != std::string::npos; ++at) ++blocks;
    ASSERT_GT(blocks, 2u) << listing;
    auto run = RunVelvcon({"--quiet", "--noloadconfig", "--listtape", c.file}, dir);
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_TRUE(Contains(run.output, "The tape image contains " + std::to_string(blocks) + " blocks\n"))
        << run.output;
    const auto lines = Lines(run.output);
    std::vector<std::string> numbers;
    for (const auto& line : lines) {
      // Block rows have a number three characters wide and then a colon, as in "  1: ". The
      // opening and closing lines have a space in that place and are passed over. The size test
      // comes first, so that line[3] exists.
      if (line.size() > 4 && line[3] == ':') numbers.push_back(line.substr(0, 3));
    }
    // Has to stop the test on a mismatch, because the loop below indexes numbers up to blocks.
    ASSERT_EQ(numbers.size(), blocks) << run.output;
    for (uint64_t k = 0; k < blocks; ++k) {
      char expected[8];
      // Pads to the width of the number column: for the PZX tape, k = 0 gives "  0" and k = 1
      // gives "  1".
      std::snprintf(expected, sizeof expected, "%3u", static_cast<unsigned>(c.first + k));
      EXPECT_EQ(numbers[k], expected) << run.output;
    }
    if (c.first == 0) {
      // The header is tzxlist's block 0, the pulses its block 1.
      EXPECT_TRUE(Contains(listing, "--= Block #1 =--\n  Block type 0x101 (Pulse Sequence)")) << listing;
      EXPECT_TRUE(Contains(run.output, "  0: [PZXT Tape]\n  1: [PULS ")) << run.output;
    }
  }
}

TEST(VelvconListings, MicrodriveCartridges) {
  const fs::path source = velvtest::SharedPath("testdata/microdrives/testmicrodrive.mdr");
  VELV_REQUIRE_FILE(source);
  const fs::path dir = velvtest::MakeTempDir("listmdr");
  // The runs work on a copy, which leaves the shared cartridge untouched and lets them name it
  // relative to dir.
  fs::copy_file(source, dir / "cart.mdr");

  auto run = RunVelvcon({"--quiet", "--listmdrvcart", "cart.mdr"}, dir);
  ASSERT_EQ(run.status, 0) << run.output;
  EXPECT_EQ(run.output,
            "Cartridge name: TEST, contains 1 files.\n"
            "Filename: test         Type: Program      Size:    107  Autorun LINE: 1      "
            "Load Address: n/a\n");

  // Three failures, each with its own message: an empty unit with the interface attached, a unit
  // number that does not exist, and no interface at all.
  run = RunVelvcon({"--machine", "48k", "--peripheral", "zx_if1", "--listmdrvcart=2"}, dir);
  EXPECT_EQ(run.status, 1) << run.output;
  EXPECT_TRUE(Contains(run.output, "[CLIM] No cartridge present in Microdrive #2\n")) << run.output;
  run = RunVelvcon({"--machine", "48k", "--peripheral", "zx_if1", "--chkmdrvcart=0"}, dir);
  EXPECT_EQ(run.status, 1) << run.output;
  EXPECT_TRUE(Contains(run.output, "[CLI ] No Microdrive unit: #0\n")) << run.output;
  run = RunVelvcon({"--machine", "48k", "--peripheral", "none", "--listmdrvcart"}, dir);
  EXPECT_EQ(run.status, 1) << run.output;
  EXPECT_TRUE(Contains(run.output, "[CLI ] No Interface 1 present\n")) << run.output;
  EXPECT_FALSE(Contains(run.output, "Cartridge name")) << run.output;

  // The cartridge in unit 1 has its BASIC listed; an empty unit has none.
  run = RunVelvcon({"--quiet", "--listbasic", "cart.mdr"}, dir);
  ASSERT_EQ(run.status, 0) << run.output;
  EXPECT_EQ(run.output.rfind("--- START OF MICRODRIVE CART 'TEST' IN UNIT 1 ---\n"
                             "--- PROGRAM FILE 'test' AUTOSTART LINE 1 ---\n"
                             "   1 PRINT \"RUN PROGRAM OK\"\n",
                             0),
            0u)
      << run.output;
  run = RunVelvcon({"--quiet", "--machine", "48k", "--peripheral", "zx_if1", "--listbasic"}, dir);
  EXPECT_FALSE(Contains(run.output, "MICRODRIVE")) << run.output;

  run = RunVelvcon({"--chkmdrvcart", "cart.mdr"}, dir);
  ASSERT_EQ(run.status, 0) << run.output;
  EXPECT_TRUE(Contains(run.output, "[MDRV] Microdrive unit #1 cartridge checked. 0 issues found."))
      << run.output;
}

TEST(VelvconListings, ReferenceListingsInColumns) {
  const fs::path dir = velvtest::MakeTempDir("reference");
  // Alone, the listing is the whole run.
  auto run = RunVelvcon({"--listlua"}, dir);
  ASSERT_EQ(run.status, 0) << run.output;
  EXPECT_EQ(run.output.rfind("Lua extension functions supplied by Velvane:\n\n"
                             "Functions in the velv table: (",
                             0),
            0u)
      << run.output;
  EXPECT_FALSE(Contains(run.output, "Creating")) << run.output;
  // Rows have to fit a terminal 80 characters wide.
  for (const auto& line : Lines(run.output)) EXPECT_LE(line.size(), 80u) << line;
  for (const char* name : {"add_breakpoint", "get_tape_block", "pause"}) {
    EXPECT_EQ(Words(run.output).count(name), 1u) << name;
  }
  // Several names share each row.
  EXPECT_GT(Lines(LineStarting(run.output, "add_breakpoint")).size(), 0u);
  // "add_breakpoint" is 14 characters long, so anything other than a space from position 20 on
  // belongs to another name in the same row. An empty line, returned when no row starts with the
  // name, fails too.
  EXPECT_NE(LineStarting(run.output, "add_breakpoint").find_first_not_of(' ', 20),
            std::string::npos);

  // With more to do, the rest of the run follows it: here a load that fails.
  auto more = RunVelvcon({"--listlua", "--load", "missing.tap"}, dir);
  EXPECT_EQ(more.status, 1) << more.output;
  EXPECT_EQ(more.output.rfind("Lua extension functions supplied by Velvane:\n\n", 0), 0u) << more.output;
  EXPECT_TRUE(Contains(more.output, "[HOST] Unable to load missing.tap (Not found)")) << more.output;

  run = RunVelvcon({"--listconstants"}, dir);
  ASSERT_EQ(run.status, 0) << run.output;
  size_t headings = 0;
  // Each comparison adds 0 or 1. A heading is a line with "velv." at its very start.
  for (const auto& line : Lines(run.output)) headings += line.rfind("velv.", 0) == 0;
  // This total is exact, so a table added to or removed from the listing needs a new number here.
  EXPECT_EQ(headings, 14u) << run.output;
  EXPECT_FALSE(LineStarting(run.output, "velv.peripheral: (").empty()) << run.output;

  run = RunVelvcon({"--listdirectives"}, dir);
  ASSERT_EQ(run.status, 0) << run.output;
  EXPECT_EQ(run.output.rfind("Assembler Directives: (", 0), 0u) << run.output;
  for (const char* name : {"ORG", "INCBIN", "DEFINE"}) EXPECT_EQ(Words(run.output).count(name), 1u) << name;
}

// The stored log in date order; the colour is set again only when the
// severity changes.
TEST(VelvconListings, DatabaseLogColoursChangeWithTheSeverity) {
  const fs::path dir = velvtest::MakeTempDir("dblog");
  Trevix3 db;
  db.SetStorageMode(Trevix3::kStorageFile);
  db.SetDatabasePath(dir / "log.sqlite");
  ASSERT_TRUE(db.OpenDatabase());
  db.SetOpen(true);
  {
    // The emitter lives only in this inner scope and is gone before the log is read back.
    auto emitter = AddDatabaseLogEmitter(db);
    emitter->Emit(0, "2026-01-01 10:00:00", "first");
    emitter->Emit(0, "2026-01-01 10:00:01", "second");
    emitter->Emit(2, "2026-01-01 10:00:02", "third");
    emitter->Emit(0, "2026-01-01 10:00:03", "fourth");
  }
  std::ostringstream captured;
  // Redirects std::cout into captured. The old buffer has to be put back before captured is
  // destroyed, or std::cout would be left pointing at a dead buffer. No check that could leave the
  // test early stands in between.
  auto* before = std::cout.rdbuf(captured.rdbuf());
  // The colour switch outlives this test, so its present state is kept and restored after the
  // dump.
  const bool colours = console::ColoursEnabled();
  console::SetColoursEnabled(true);
  DumpDBLogEntries(db);
  console::SetColoursEnabled(colours);
  std::cout.rdbuf(before);
  // Severity 0 gives code 93 and severity 2 gives code 91. The second entry has the severity of
  // the first and so no code of its own; the fourth changes back and needs one. A reset closes the
  // listing.
  EXPECT_EQ(captured.str(),
            "\x1b[93m2026-01-01 10:00:00 first\n2026-01-01 10:00:01 second\n"
            "\x1b[91m2026-01-01 10:00:02 third\n"
            "\x1b[93m2026-01-01 10:00:03 fourth\n\x1b[0m");
}

TEST(VelvconListings, DatabaseLogOfARun) {
  const fs::path dir = velvtest::MakeTempDir("dblogrun");
  const fs::path config = velvtest::MakeTempDir("config");
  // A fatal failure inside the helper only returns from the helper; this wrapper makes it end the
  // test as well.
  ASSERT_NO_FATAL_FAILURE(StoreSetting(config, "LogToDatabase", true));
  // Meant to fail: without an Interface 1 the run leaves a known warning in the log. The config
  // directory is passed to every run here, so that the next one finds what this one stored.
  auto run = RunVelvcon({"--machine", "48k", "--peripheral", "none", "--listmdrvcart"}, dir, config);
  ASSERT_EQ(run.status, 1) << run.output;
  run = RunVelvcon({"--listdblog", "--quiet"}, dir, config);
  ASSERT_EQ(run.status, 0) << run.output;
  const auto created = run.output.find(" [CLI ] Creating ZX Spectrum 48k\n");
  const auto warning = run.output.find(" [CLI ] No Interface 1 present\n");
  ASSERT_NE(created, std::string::npos) << run.output;
  EXPECT_LT(created, warning) << run.output;

  // The same config directory as before, but with --noloadconfig the entries of the first run must
  // not show up.
  run = RunVelvcon({"--listdblog", "--noloadconfig", "--quiet"}, dir, config);
  EXPECT_FALSE(Contains(run.output, "Creating ZX Spectrum 48k")) << run.output;
}

}  // namespace
