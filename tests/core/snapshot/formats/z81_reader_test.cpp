// Z81 text snapshots read: the token syntax, the memory items, every
// section's settings and the machine built from them, and bad input (a
// table of malformed files and every prefix of a small file).

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

// The log helpers of the snapshot tests rely on the data source being known.
#include "core/foundations/data_source.h"

#include "../snapshot_test_host.h"
#include "core/peripherals/colour_boards.h"
#include "core/peripherals/peripheral_registry.h"
#include "z81_test_host.h"

namespace {

using snaptest::LogLines;
using z81test::Z81Host;

// Prefix the reader's log lines carry. The load messages hold the same text without it, so checks
// on the log go through Tagged and checks on host.messages use the bare line.
constexpr const char* kTag = "[Z81R] ";

std::string Tagged(const std::string& text) { return kTag + text; }

// ---- Malformed and odd files: status and the line that says why -------------

struct BadZ81Case {
  // Shown through SCOPED_TRACE, so a failing check in the shared loop names its row.
  const char* name;
  std::string text;
  Status status;
  // Level the log line must have. In this table 0 goes with plain progress, 1 with input that is
  // ignored, assumed or clamped, and 2 with a value that is absent or refused. It is independent
  // of status: a register without a value logs at level 2, yet the load still ends with ok.
  int32_t severity;
  std::string line;  // after the tag
};

// The rows pin down which faults stop a load. A name at the end of the text with no value after it
// is tolerated in [CPU], [MACHINE] and [ZX81], but is malformed in [MEMORY], [COLOUR], [SOUND],
// [CHR$_GENERATOR] and [INTERFACES]. Unknown words and unsupported cards are reported and the load
// goes on, while an unsupported model ends it.
std::vector<BadZ81Case> BadCases() {
  // Run counts and bytes are hexadecimal, and the messages print them in decimal: *10000 is 65536,
  // and "*10 100" is a count of 16 with byte value 256. The size limit is inclusive: "*FFFF 00 7F"
  // unpacks 65535 + 1 = 65536 bytes and loads, whereas "*FFFF 00 *2 00" would reach 65537 and is
  // refused. The "byte #" in a message is the number of bytes unpacked before the faulty run,
  // hence #1 after a single 00 and #0 at the start.
  return {
      {"empty", "", Status::ok, 1, "There is no [EOF] section in the snapshot"},
      {"whitespace", " \t\r\n \n", Status::ok, 1, "There is no [EOF] section in the snapshot"},
      {"lower-case header", "[memory]\n00 01\n[EOF]", Status::ok, 1,
       "Ignoring unrecognised tag: [memory]"},
      {"value before any header", "MODEL ZX81\n[EOF]", Status::ok, 1,
       "Have seen a value outside of a tag: MODEL"},
      {"byte-order bytes before the header", "\xEF\xBB\xBF[MACHINE]\nMODEL ZX80\n[EOF]", Status::ok,
       1, "Have seen a value outside of a tag: \xEF\xBB\xBF[MACHINE]"},
      {"section twice", "[CPU]\nPC 0000\n[CPU]\nPC 0001\n[EOF]", Status::ok, 1,
       "Have already seen tag: [CPU]"},
      {"register twice", "[CPU]\nPC 0000\nPC 0001\n[EOF]", Status::ok, 1,
       "CPU value for PC has already been specified"},
      {"unknown register", "[CPU]\nQQ 12\n[EOF]", Status::ok, 1,
       "Ignoring unknown [CPU] register name: QQ"},
      {"register without value", "[CPU]\nPC", Status::ok, 2,
       "[CPU]: Expected a value after \"PC\""},
      {"model without value", "[MACHINE]\nMODEL", Status::ok, 2,
       "[MACHINE]: Expected a value after \"MODEL\""},
      {"display token without value", "[ZX81]\nLINE", Status::ok, 2,
       "[ZX81]: Expected a value after \"LINE\""},
      {"unreadable number", "[CPU]\nPC ZZ\n[EOF]", Status::ok, 1,
       "Invalid PC token value: \"ZZ\". Assuming 0."},
      {"number over 32 bits", "[CPU]\nSP 100000000\n[EOF]", Status::ok, 1,
       "Invalid SP token value: \"100000000\". Assuming 0."},
      {"byte value over 255", "[COLOUR]\nCHROMA_MODE 100\n[EOF]", Status::ok, 1,
       "Value for CHROMA_MODE is out of range. Clamping to 255."},
      {"unknown display token", "[ZX81]\nFOO 3\n[EOF]", Status::ok, 1,
       "Ignoring unrecognised [ZX81] token FOO with value 3"},
      {"three-character memory token", "[MEMORY]\nMEMRANGE 4000 7FFF\n000\n[EOF]", Status::ok, 1,
       "Ignoring [MEMORY] token 000"},
      {"unknown sound token", "[SOUND]\nVOLUME 3\n[EOF]", Status::ok, 1,
       "Ignoring unrecognised [SOUND] token VOLUME"},
      {"unsupported sound card", "[SOUND]\nTYPE AY_Board\n[EOF]", Status::ok, 1,
       "Ignoring unsupported sound card: AY_Board"},
      {"sound word as colour card", "[COLOUR]\nTYPE Zon_X\n[EOF]", Status::ok, 1,
       "Ignoring unsupported colour card: Zon_X"},
      {"unsupported character generator", "[CHR$_GENERATOR]\nTYPE dK'tronics\n[EOF]", Status::ok, 1,
       "Ignoring unsupported character generator card: dK'tronics"},
      {"unknown RAM pack", "[MEMORY]\nRAM_PACK 17K\n[EOF]", Status::ok, 1,
       "Unrecognised RAM_PACK setting of: \"17K\". Will assume 16K."},
      {"unsupported model", "[MACHINE]\nMODEL ZX82\n[EOF]", Status::unsupported_hardware, 2,
       "Unsupported [MACHINE] model of ZX82"},
      {"RAM pack without value", "[MEMORY]\nRAM_PACK", Status::malformed, 2,
       "[MEMORY]: Expected a value after \"RAM_PACK\""},
      {"8K flag without value", "[MEMORY]\n8K_RAM_PROTECTED", Status::malformed, 2,
       "[MEMORY]: Expected a value after \"8K_RAM_PROTECTED\""},
      {"range with one address", "[MEMORY]\nMEMRANGE 4000", Status::malformed, 2,
       "[MEMORY]: Expected a value after \"MEMRANGE\""},
      {"run without its byte", "[MEMORY]\nMEMRANGE 4000 7FFF\n*0010", Status::malformed, 2,
       "[MEMORY]: Expected a value after \"*0010\""},
      {"run count over 0xFFFF", "[MEMORY]\nMEMRANGE 4000 7FFF\n00 *10000 00\n[EOF]",
       Status::malformed, 2, "[MEMORY]: Invalid count value (65536) while uncompressing byte #1"},
      {"run byte over 255", "[COLOUR]\n*10 100\n[EOF]", Status::malformed, 2,
       "[COLOUR]: Invalid repeat byte value (256) while uncompressing byte #0. Count = 16"},
      {"exactly 64 KB, written over the whole map",
       "[MEMORY]\nMEMRANGE 0000 FFFF\n*FFFF 00 7F\n[EOF]", Status::ok, 0,
       "65536 bytes of memory were unpacked from the [MEMORY] section"},
      {"runs past 64 KB", "[MEMORY]\nMEMRANGE 4000 7FFF\n*FFFF 00 *2 00\n[EOF]",
       Status::unsupported, 2,
       "[MEMORY]: The unpacked memory would exceed the maximum size allowed (65536) by "
       "processing a count of 2"},
      {"byte past 64 KB", "[CHR$_GENERATOR]\n*FFFF 00 00 7F\n[EOF]", Status::unsupported, 2,
       "[CHR$_GENERATOR]: The unpacked memory would exceed the maximum size allowed (65536) by "
       "adding a byte with value 127"},
      {"card type without value", "[COLOUR]\nTYPE", Status::malformed, 2,
       "[COLOUR]: Expected a value after \"TYPE\""},
      {"sound type without value", "[SOUND]\nTYPE", Status::malformed, 2,
       "[SOUND]: Expected a value after \"TYPE\""},
      {"generator switch without value", "[CHR$_GENERATOR]\nENABLED", Status::malformed, 2,
       "[CHR$_GENERATOR]: Expected a value after \"ENABLED\""},
      {"printer without value", "[INTERFACES]\nZX_PRINTER", Status::malformed, 2,
       "[INTERFACES]: Expected a value after \"ZX_PRINTER\""},
      {"memory without range", "[MEMORY]\n00 01 02\n[EOF]", Status::malformed, 2,
       "No memory contents were loaded due to a missing [MEMORY] range start"},
      {"range value is a header", "[MEMORY]\nMEMRANGE 4000 [EOF]\n00\n", Status::ok, 1,
       "Invalid MEMRANGE token value: \"[EOF]\". Assuming 0."},
  };
}

// Each row gets its own host and log, so messages and machine counts from one row cannot satisfy
// the checks of the next. The log object is created before Load so that it is there to collect the
// lines.
TEST(Z81Reader, MalformedAndOddFilesEndWithTheirStatusAndLine) {
  for (const BadZ81Case& c : BadCases()) {
    SCOPED_TRACE(c.name);
    Z81Host host;
    LogLines log;
    EXPECT_EQ(host.Load(c.text), c.status);
    // This asks only that the line is present at that level. A file may log more than one: after
    // the byte-order bytes hide [MACHINE], its MODEL token is outside any section as well.
    EXPECT_TRUE(log.Has(c.severity, Tagged(c.line))) << c.line;
    // Every reported line is also among the load messages.
    bool listed = false;
    for (const std::string& m : host.messages) listed = listed || m == c.line;
    EXPECT_TRUE(listed);
    // A failure while the text is read says so and builds no machine.
    const bool parseFailure = c.status != Status::ok && c.status != Status::malformed;
    // Malformed alone doesn't tell when the load failed, so those rows are picked by the word
    // "Expected" in their line. The malformed rows for a bad run count, a bad run byte and an
    // absent range are not held to the two checks below. A new row with other wording would skip
    // them too.
    if (parseFailure ||
        (c.status == Status::malformed && c.line.find("Expected") != std::string::npos)) {
      EXPECT_TRUE(log.Has(2, Tagged("Error parsing line")));
      // Zero shows that the text is read to its end before a machine is requested, so a failed
      // parse leaves the host without a new one.
      EXPECT_EQ(host.instantiations, 0);
    }
  }
}

TEST(Z81Reader, UnrecognisedSectionIsReportedOnceAndSkippedToTheNextHeader) {
  Z81Host host;
  LogLines log;
  // Header names are case-sensitive, so [cpu] opens nothing and its PC and QQ are passed over in
  // silence. "[MEMORY" has no closing bracket but still counts as an unrecognised header. The real
  // [CPU] then sets PC without a complaint about a duplicate section.
  ASSERT_EQ(host.Load("[cpu]\nPC 1234 QQ 1 [MEMORY 00\n[CPU]\nPC 4321\n[EOF]\n"), Status::ok);
  // Exactly two lines proves the skipping: if QQ had been read as a register, it would have added
  // a third "Ignoring" line. The std::string conversion is needed because two C strings cannot be
  // joined with +.
  EXPECT_EQ(log.Starting(kTag + std::string("Ignoring")).size(), 2u);  // "[cpu]", "[MEMORY"
  EXPECT_EQ(host.machine->GetZ80().PC, 0x4321);
}

TEST(Z81Reader, MachineCreationFailureIsAnError) {
  Z81Host host;
  // Has to be set before Load, which is where the machine is requested.
  host.refuseMachines = true;
  LogLines log;
  EXPECT_EQ(host.Load("[MACHINE]\nMODEL ZX80\n[EOF]\n"), Status::error_creating_machine);
  // The host counts the request even though it is refused, so 1 means that the reader asked once
  // and did not retry with another model.
  EXPECT_EQ(host.instantiations, 1);
  // The streamed text shows the last log line when the check fails. The test for an empty list
  // comes first because back() on an empty vector is undefined.
  EXPECT_TRUE(log.Has(2, Tagged("Unable to create the ZX80 machine")))
      << (log.lines.empty() ? "" : log.lines.back().text);
}

// ---- Every prefix of a small file ----------------------------------------------

TEST(Z81Reader, EveryPrefixOfASmallFileEndsCleanly) {
  // The file visits each section the reader test covers, with uneven spacing, blank lines and
  // trailing spaces so that cuts also land in separators. Its memory items give 2 + 768 + 16 + 2 =
  // 788 bytes for a 2048-byte range, so a range that is not filled still has to load.
  const std::string file =
      "[MACHINE]\nMODEL ZX81\n\n[CPU]\nPC 0207    SP  7FFC\nIR 1E4D\nIM 02      IF1 01\n\n"
      "[ZX81]\nNMI 01     SYNC 00\nLINE 005\n\n"
      "[MEMORY]\nRAM_PACK 2K\nMEMRANGE 4000 47FF\n00 01 *0300 76 *10 FF 3E 02 \n\n"
      "[SOUND]\nTYPE Zon_X\n\n[COLOUR]\nTYPE Chroma\n*4000 FF \nCHROMA_MODE 30\n"
      "COLOUR_ENABLED 01\n\n[CHR$_GENERATOR]\nTYPE Quicksilva\n*0400 55 \nENABLED 00\n\n"
      "[INTERFACES]\nZX_PRINTER 01\n\n[EOF]\n";
  {
    // The whole file has to load first, otherwise refusals in the loop could come from the file
    // itself and not from the cut. The braces end this host before the loop makes its own.
    Z81Host host;
    ASSERT_EQ(host.Load(file), Status::ok);
  }
  int loaded = 0;
  int refused = 0;
  // The bound includes file.size(), so the loop runs from the empty text to the complete file.
  for (std::size_t n = 0; n <= file.size(); ++n) {
    SCOPED_TRACE(n);
    Z81Host host;
    LogLines log;
    const Status status = host.Load(file.substr(0, n));
    // Both counters are int variables, so the conditional yields the chosen variable itself and
    // the increment changes it.
    ++(status == Status::ok ? loaded : refused);
    if (status == Status::ok) {
      // Cut before "[EOF]" is complete: the missing section is reported.
      const bool hasEOF = file.substr(0, n).find("[EOF]") != std::string::npos;
      // Compared for equality so that it works both ways: the warning must appear without the
      // section and must not appear with it. [EOF] is followed by a single newline, so just the
      // last two prefixes contain it.
      EXPECT_EQ(log.Has(1, Tagged("There is no [EOF] section in the snapshot")), !hasEOF);
      ASSERT_NE(host.ZX(), nullptr);
      continue;
    }
    // A cut inside a value the reader needs; or a cut model word.
    EXPECT_TRUE(status == Status::malformed || status == Status::unsupported_hardware)
        << static_cast<int>(status);
    // One of two level 2 lines has to explain the refusal: an error while the text was read, or
    // memory items for which no range start was given.
    EXPECT_TRUE(log.Has(2, Tagged("Error parsing line")) ||
                log.Has(2, Tagged("No memory contents were loaded due to a missing [MEMORY] "
                                  "range start")));
  }
  // Most cuts fall between tokens or inside a word; a cut inside a value
  // the reader must have fails.
  EXPECT_GT(loaded, refused);
  // The comparison above would also pass with no refusals at all, so this floor makes sure that
  // the failing branch is really exercised.
  EXPECT_GT(refused, 20);
}

// ---- Seeded mutations: tricky tokens put in random places ----------------------

TEST(Z81Reader, MutatedFilesEndWithAKnownStatusAndLine) {
  // Kept as separate tokens so that an edit adds, replaces or removes a whole word and leaves its
  // neighbours readable.
  const std::vector<std::string> base = {"[MACHINE]",
                                         "MODEL",
                                         "ZX81",
                                         "[CPU]",
                                         "PC",
                                         "0207",
                                         "IR",
                                         "1E4D",
                                         "[ZX81]",
                                         "LINE",
                                         "0C8",
                                         "[MEMORY]",
                                         "RAM_PACK",
                                         "1K",
                                         "MEMRANGE",
                                         "4000",
                                         "43FF",
                                         "*0200",
                                         "76",
                                         "00",
                                         "3E",
                                         "[COLOUR]",
                                         "TYPE",
                                         "Chroma",
                                         "*4000",
                                         "FF",
                                         "CHROMA_MODE",
                                         "30",
                                         "[CHR$_GENERATOR]",
                                         "TYPE",
                                         "Quicksilva",
                                         "*0400",
                                         "55",
                                         "ENABLED",
                                         "01",
                                         "[INTERFACES]",
                                         "ZX_PRINTER",
                                         "01",
                                         "[EOF]"};
  // Words chosen to upset the reader wherever they land: counts at and over the limit, a number
  // too big for 32 bits (nine F digits are 36 bits), headers that may fall where a value is due,
  // and names that belong to another section.
  const std::vector<std::string> tricky = {
      "*FFFF",   "*10000",   "*",        "*ZZ",      "100",        "FFFFFFFFF", "[MEMORY]", "[EOF]",
      "[",       "MEMRANGE", "RAM_PACK", "TYPE",     "MODEL",      "ZX80",      "Zon_X",    "16k",
      "17K",     "IR",       "HSYNC",    "\x01\x02", "00",         "FF",        "7",        "ABC",
      "[SOUND]", "[COLOUR]", "[ZX81]",   "ENABLED",  "ZX_PRINTER", "QQQ"};
  // The fixed seed repeats the same 300 files on each run. The standard fixes the output of
  // mt19937, and plain modulo avoids the library distributions, whose results may differ between
  // implementations. Adding or reordering a draw changes the files that follow.
  std::mt19937 random(81);
  for (int round = 0; round < 300; ++round) {
    std::vector<std::string> tokens = base;
    const int edits = 1 + static_cast<int>(random() % 4);
    for (int e = 0; e < edits; ++e) {
      // The + 1 lets a token be inserted after the last one. For the other two edits that position
      // is past the end, so they test it first and then do nothing, which means a round can make
      // fewer changes than it drew.
      const std::size_t at = random() % (tokens.size() + 1);
      const std::string& pick = tricky[random() % tricky.size()];
      switch (random() % 3) {
        case 0:
          tokens.insert(tokens.begin() + static_cast<std::ptrdiff_t>(at), pick);
          break;
        case 1:
          if (at < tokens.size()) tokens[at] = pick;
          break;
        default:
          if (at < tokens.size()) tokens.erase(tokens.begin() + static_cast<std::ptrdiff_t>(at));
          break;
      }
    }
    std::string text;
    // Each token is followed by a newline or a space, so two tokens never merge, and the outcome
    // must not depend on how the words are spread over lines.
    for (const std::string& t : tokens) text += t + (random() % 2 ? "\n" : " ");
    // Prints the complete generated text on failure, which is enough to reproduce a round by
    // itself.
    SCOPED_TRACE(text);
    Z81Host host;
    LogLines log;
    const Status status = host.Load(text);
    // Only the presence of a machine is checked here, because an edit may legitimately change the
    // model, the RAM size or any other setting.
    if (status == Status::ok) {
      EXPECT_NE(host.ZX(), nullptr);
      continue;
    }
    // Unlike cuts, edits can also push the contents past 64 KB. With *FFFF in place of *0200, the
    // run gives 65535 bytes, 00 makes 65536, and 3E is one too many, which ends as unsupported.
    EXPECT_TRUE(status == Status::malformed || status == Status::unsupported ||
                status == Status::unsupported_hardware)
        << static_cast<int>(status);
    EXPECT_TRUE(log.Has(2, Tagged("Error parsing line")) ||
                log.Has(2, Tagged("No memory contents were loaded due to a missing [MEMORY] "
                                  "range start")));
  }
}

// ---- What the sections set --------------------------------------------------------

TEST(Z81Reader, WithoutMachineSectionItIsASixteenKZX81) {
  Z81Host host;
  ASSERT_EQ(host.Load("[EOF]\n"), Status::ok);
  ASSERT_NE(host.ZX(), nullptr);
  EXPECT_FALSE(host.ZX()->IsZX80Model());
  // RAM starts at 0x4000, so 16 KB ends at 0x4000 + 0x4000 - 1 = 0x7FFF.
  EXPECT_EQ(host.ZX()->GetRAMTop(), 0x7FFF);
}

TEST(Z81Reader, RamPackWords) {
  const struct {
    const char* word;
    // Expected last RAM address, 0x4000 + size - 1: 3K gives 0x4000 + 0x0C00 - 1 = 0x4BFF and 13K
    // gives 0x73FF. NONE leaves the 1 KB machine. Letter case does not matter, but a leading zero
    // does: 03K is not taken as 3K and ends at 0x7FFF, the same top as 16K.
    uint16_t top;
  } cases[] = {{"16k", 0x7FFF},  {"NONE", 0x43FF}, {"none", 0x43FF}, {"None", 0x43FF},
               {"1K", 0x43FF},   {"2K", 0x47FF},   {"3K", 0x4BFF},   {"7k", 0x5BFF},
               {"13K", 0x73FF},  {"32K", 0x7FFF},  {"48K", 0x7FFF},  {"0K", 0x7FFF},
               {"016K", 0x7FFF}, {"03K", 0x7FFF}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.word);
    Z81Host host;
    ASSERT_EQ(host.Load(std::string("[MEMORY]\nRAM_PACK ") + c.word + "\n[EOF]\n"), Status::ok);
    EXPECT_EQ(host.ZX()->GetRAMTop(), c.top);
  }
}

TEST(Z81Reader, MemoryItemsFillTheRangeInFileOrder) {
  Z81Host host;
  LogLines log;
  // Two [MEMORY] sections: their items go into one image.
  ASSERT_EQ(host.Load("[MEMORY]\nRAM_PACK 16K\nMEMRANGE 4000 7FFF\n*2000 11 *0 22 12 13\n"
                      "[MEMORY]\n*1FFE 14\n[EOF]\n"),
            Status::ok);
  // The items are laid end to end from 0x4000: *2000 covers 0x4000 to 0x5FFF, *0 adds nothing, 12
  // and 13 take 0x6000 and 0x6001, and *1FFE fills 0x6002 to 0x7FFF. That is 8192 + 0 + 2 + 8190 =
  // 16384 bytes, exactly the range. The reads below sit on the edges of these runs, where a count
  // wrong by one would show.
  Machine& m = *host.machine;
  EXPECT_EQ(m.ReadByte(0x4000), 0x11);
  EXPECT_EQ(m.ReadByte(0x5FFF), 0x11);
  EXPECT_EQ(m.ReadByte(0x6000), 0x12);
  EXPECT_EQ(m.ReadByte(0x6001), 0x13);
  EXPECT_EQ(m.ReadByte(0x6002), 0x14);
  EXPECT_EQ(m.ReadByte(0x7FFF), 0x14);
  EXPECT_TRUE(log.Has(0, Tagged("16384 bytes of memory were unpacked from the [MEMORY] section")));
  EXPECT_TRUE(log.Has(0, Tagged("16384 bytes were expected.")));
  EXPECT_TRUE(log.Has(0, Tagged("Copying 16384 bytes of memory to $4000")));
  // A repeated section is warned about but still read. The second [MEMORY] has no MEMRANGE and
  // continues under the range of the first.
  EXPECT_TRUE(log.Has(1, Tagged("Have already seen tag: [MEMORY]")));
}

TEST(Z81Reader, RangeWithoutItemsWritesNothing) {
  // A second machine loaded without a [MEMORY] section supplies the expected contents, so the test
  // need not know what fresh RAM holds. It does depend on two new machines starting with the same
  // RAM.
  Z81Host reference;
  ASSERT_EQ(reference.Load("[EOF]"), Status::ok);
  Z81Host host;
  ASSERT_EQ(host.Load("[MEMORY]\nMEMRANGE 4000 7FFF\n[EOF]"), Status::ok);
  EXPECT_EQ(host.machine->Memory().ReadMemoryBlock(0x4000, 0x4000),
            reference.machine->Memory().ReadMemoryBlock(0x4000, 0x4000));
}

TEST(Z81Reader, Registers) {
  Z81Host host;
  // The register pairs all get different values, so a value stored in the wrong register is
  // caught.
  ASSERT_EQ(host.Load("[CPU]\nPC 1234 SP 7FF0 AF 0102 BC 0304 DE 0506 HL 0708\n"
                      "AF_ 1112 BC_ 1314 DE_ 1516 HL_ 1718 IX 2122 IY 4000\n"
                      "IR 1EC5 IM 03 IF1 02 IF2 01 WZ ABCD AFF 01 HT 01 PEI 01 WT 00\n[EOF]\n"),
            Status::ok);
  const velvz80::Z80& z = host.machine->GetZ80();
  EXPECT_EQ(z.PC, 0x1234);
  EXPECT_EQ(z.SP, 0x7FF0);
  EXPECT_EQ(z.AF.W, 0x0102);
  EXPECT_EQ(z.BC.W, 0x0304);
  EXPECT_EQ(z.DE.W, 0x0506);
  EXPECT_EQ(z.HL.W, 0x0708);
  EXPECT_EQ(z.AF_.W, 0x1112);
  EXPECT_EQ(z.BC_.W, 0x1314);
  EXPECT_EQ(z.DE_.W, 0x1516);
  EXPECT_EQ(z.HL_.W, 0x1718);
  EXPECT_EQ(z.IX.W, 0x2122);
  EXPECT_EQ(z.IY.W, 0x4000);
  EXPECT_EQ(z.I, 0x1E);
  EXPECT_EQ(z.GetR(), 0xC5);
  EXPECT_EQ(z.InterruptMode, 0);  // IM 3 leaves the new machine's mode
  EXPECT_EQ(z.IFF1, 0);           // IF1 2 leaves it
  EXPECT_EQ(z.IFF2, 1);
  EXPECT_EQ(z.WZ, 0xABCD);
  EXPECT_TRUE(z.LastInstructionSetFlags);
  EXPECT_TRUE(z.Halted);
  EXPECT_TRUE(z.PostEI);
  // The Z80's wait input is active low, so WT 00, no wait, corresponds to a high line.
  EXPECT_EQ(z.WaitLine, LineState::high);
}

TEST(Z81Reader, AValueMayLookLikeAHeader) {
  Z81Host host;
  LogLines log;
  // PC takes the next token whatever it looks like, so [MEMORY] is used up as a bad number and the
  // [CPU] section stays open. Had it opened a section, 00 and 01 would be memory items without a
  // range and the load would be malformed.
  ASSERT_EQ(host.Load("[CPU]\nPC [MEMORY]\n00 01\n[EOF]\n"), Status::ok);
  EXPECT_EQ(host.machine->GetZ80().PC, 0);
  EXPECT_TRUE(log.Has(1, Tagged("Invalid PC token value: \"[MEMORY]\". Assuming 0.")));
  // "00" and "01" are register names in [CPU], not memory.
  EXPECT_TRUE(log.Has(1, Tagged("Ignoring unknown [CPU] register name: 00")));
}

TEST(Z81Reader, DisplayState) {
  {
    Z81Host host;
    ASSERT_EQ(host.Load("[ZX81]\nSYNC 0 HSYNC 1 LINE 3 ROW 00C8\nNMI 1\n[EOF]\n"), Status::ok);
    const Z81DisplayState s = host.ZX()->GetZ81DisplayState();
    // SYNC 0 is given here too, yet with HSYNC 1 vsync ends up on. The ZX80 file below has SYNC 00
    // and no HSYNC, and there it ends up off.
    EXPECT_TRUE(s.vsync);
    EXPECT_TRUE(s.nmiGenerator);
    // The value comes from ROW: 00C8 is 200, and 200 - 192 = 8. The 3 given for LINE does not show
    // up in this counter.
    EXPECT_EQ(s.lineCounter, 8u);  // 200 modulo 192, given after VSYNC cleared it
  }
  {
    // On a ZX80 the NMI generator is only a flag.
    Z81Host host;
    ASSERT_EQ(host.Load("[MACHINE]\nMODEL ZX80\n[ZX81]\nNMI 01 SYNC 00 LINE 000\n[EOF]\n"),
              Status::ok);
    EXPECT_TRUE(host.ZX()->IsZX80Model());
    EXPECT_TRUE(host.ZX()->GetZ81DisplayState().nmiGenerator);
    EXPECT_FALSE(host.ZX()->GetZ81DisplayState().vsync);
  }
}

TEST(Z81Reader, CardsAndPrinter) {
  Z81Host host;
  LogLines log;
  ASSERT_EQ(host.Load("[SOUND]\nTYPE Zon_X\n[COLOUR]\nTYPE Chroma\n*0400 07\nCHROMA_MODE 25\n"
                      "COLOUR_ENABLED 01\n[CHR$_GENERATOR]\nTYPE Quicksilva\n*0400 AA\n"
                      "ENABLED 01\n[INTERFACES]\nZX_PRINTER 01\n[EOF]\n"),
            Status::ok);
  Machine& m = *host.machine;
  EXPECT_TRUE(m.IsPeripheralAttached(static_cast<int32_t>(PeripheralId::zon_x81)));
  EXPECT_TRUE(m.IsPeripheralAttached(static_cast<int32_t>(PeripheralId::zx_printer)));
  Chroma81* chroma = GetChroma81(m);
  // An assertion, not an expectation, because the checks below dereference the pointer.
  ASSERT_NE(chroma, nullptr);
  // Colour memory of 1 KB is refused; the other settings still apply.
  EXPECT_TRUE(log.Has(1, Tagged("Unable to set Chroma's colour RAM (1024 bytes)")));
  EXPECT_EQ(chroma->GetRAM()[0], 0xFF);
  // The character generator section has no board of its own here: its 0x0400 bytes are found in
  // the Chroma's RAM, from 0x0400 to 0x07FF. The two reads check the first and last of them.
  EXPECT_EQ(chroma->GetRAM()[0x0400], 0xAA);
  EXPECT_EQ(chroma->GetRAM()[0x07FF], 0xAA);
  // CHROMA_MODE is hexadecimal like the other numbers, so 25 must arrive as 0x25 and not as
  // decimal 25.
  EXPECT_EQ(chroma->GetLastPortValue(), 0x25);
  EXPECT_TRUE(chroma->IsColourBoardOn());
  EXPECT_TRUE(chroma->IsCharacterGeneratorOn());
  EXPECT_EQ(host.ZX()->GetColourMode(), ChromaColourMode::character_code);
  // The printer's attachment was announced.
  bool announced = false;
  // Searches all recorded events, so the check does not depend on when the printer was attached
  // relative to other events.
  for (const auto& e : host.events) announced = announced || e.second == 6;
  EXPECT_TRUE(announced);
}

TEST(Z81Reader, CardSettingsWithoutACardAreDropped) {
  Z81Host host;
  LogLines log;
  // The section has a mode and 16 KB of colour memory but no TYPE, so no card is chosen.
  // ZX_PRINTER 00 likewise must not attach a printer.
  ASSERT_EQ(host.Load("[COLOUR]\nCHROMA_MODE 35\n*4000 00\n[INTERFACES]\nZX_PRINTER 00\n[EOF]\n"),
            Status::ok);
  EXPECT_EQ(GetChroma81(*host.machine), nullptr);
  EXPECT_FALSE(host.machine->IsPeripheralAttached(static_cast<int32_t>(PeripheralId::zx_printer)));
  // The settings are dropped without an attempt to apply them, so no "Unable" line may appear.
  // That line is for a card that was named and then refused.
  EXPECT_TRUE(log.Starting(kTag + std::string("Unable")).empty());
}

TEST(Z81Reader, ACardTheModelRefusesIsReported) {
  Z81Host host;
  LogLines log;
  // The ZX80 takes no Chroma 81.
  ASSERT_EQ(host.Load("[MACHINE]\nMODEL ZX80\n[COLOUR]\nTYPE Chroma\n[EOF]\n"), Status::ok);
  // The refusal is logged at level 2, but the load still ends with ok and keeps the machine. The
  // name is taken from the registry, so the expected text follows a change made there.
  EXPECT_TRUE(log.Has(2, Tagged("Unable to attach " + PeripheralName(PeripheralId::chroma_81))));
  EXPECT_EQ(GetChroma81(*host.machine), nullptr);
}

}  // namespace
