// The auxiliary side file: breakpoints written beside a snapshot and read
// back, what a reader accepts in each element, and files that are not side
// files.

#include "core/snapshot/snapshot_auxiliary.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "core/foundations/data_source.h"
#include "core/foundations/file_utils.h"
#include "core/foundations/formatting.h"
#include "core/machine/machine.h"
#include "snapshot_test_host.h"
#include "test_support.h"

namespace {

using snaptest::HostScope;
using snaptest::LogLines;

// Goes through raw bytes so that CR LF pairs arrive unchanged; the tests below count both
// characters.
std::string ReadText(const std::filesystem::path& path) {
  const std::vector<unsigned char> bytes = velvtest::ReadFileBytes(path);
  return std::string(bytes.begin(), bytes.end());
}

// Copies the breakpoints that are not hidden, in list order. Being copies, they stay usable after
// a later load or deletion changes the machine's list.
std::vector<Breakpoint> Visible(const Machine& machine) {
  std::vector<Breakpoint> out;
  for (const Breakpoint& b : machine.Breakpoints().GetBreakpoints())
    if (!b.hidden) out.push_back(b);
  return out;
}

// A breakpoint that saving must leave out and loading must leave alone. Its address is 4660 in
// decimal, the number the round trip searches the saved text for.
Breakpoint Hidden() {
  Breakpoint b;
  b.hidden = true;
  b.address = 0x1234;
  return b;
}

// A visible breakpoint known by its text: finding "marker" after a load shows that the list was
// not replaced.
Breakpoint Marker(uint16_t address) {
  Breakpoint b;
  b.address = address;
  b.text = "marker";
  return b;
}

// A side file holding one breakpoint made of the given child elements.
std::string SideFile(const std::string& children, const std::string& model = "ZX Spectrum 48K") {
  // The children go in as raw XML, unescaped, so a case can pass comments, nested elements or
  // nothing at all. The lines end in a bare LF, unlike the writer's CR LF, so these loads also
  // show that the reader takes both.
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<SnapshotAuxiliary>\n"
         "<ProducerName>Velvane</ProducerName><Model>" + model + "</Model>\n"
         "<Breakpoints><Breakpoint>" + children + "</Breakpoint></Breakpoints>\n"
         "</SnapshotAuxiliary>\n";
}

// Gives each test a new 48K machine and a temporary directory, so breakpoints and files do not
// carry over from one test to the next.
class SideFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(scope.host.InstantiateMachine(Model::spectrum_48k), nullptr);
    dir = velvtest::MakeTempDir("aux");
  }
  // Looks the machine up in the host on each call and hands out a reference; the host keeps
  // ownership.
  Machine& machine() { return *scope.host.machine; }
  std::filesystem::path Write(const std::string& name, const std::string& text) {
    const std::filesystem::path path = dir / name;
    velvtest::WriteFileText(path, text);
    return path;
  }

  HostScope scope;
  std::filesystem::path dir;
};

TEST_F(SideFileTest, RoundTripKeepsEveryStoredField) {
  Breakpoint full;
  full.type = MachineBreakpoints::bp_memory_read | MachineBreakpoints::bp_memory_write;
  full.address = 0x8000;
  full.mask = 0xFF00;
  full.ramPage = RAMPage::page_3;
  full.rom = ROMType::zx_48k;
  full.condition = "A==3 && B<2";
  // Holds the characters that XML needs escaped, which must come back as themselves; the path
  // below adds a letter outside ASCII.
  full.text = "lives & <more> \"here\"";
  full.locusPath = "/src/game é.asm";
  // 2^32 - 1, the largest value that 32 bits hold.
  full.locusLine = 4294967295ull;
  full.snippet = 2;
  full.enabled = false;
  full.oneShot = true;
  full.hitMode = 2;
  // Differs from the default of 1 on purpose: the file does not carry this field, so the loaded
  // breakpoint must show 1 and not 9.
  full.hitParameter = 9;
  Breakpoint plain;  // RAM page and ROM any
  plain.address = 0xFFFF;
  ASSERT_NE(machine().Breakpoints().AddBreakpoint(full), 0u);
  // Added between the two visible ones, so the saved list has to skip an entry in the middle and
  // still keep the order of the others.
  ASSERT_NE(machine().Breakpoints().AddBreakpoint(Hidden()), 0u);
  ASSERT_NE(machine().Breakpoints().AddBreakpoint(plain), 0u);

  const std::filesystem::path path = GetAuxFilePath(dir / "game.z80");
  ASSERT_EQ(SnapshotAuxiliary::SaveToFile(path, machine()), Status::ok);
  const std::string text = ReadText(path);
  // Searching backwards from position 0 can match only at the very start, which makes this a test
  // of the file's opening bytes.
  EXPECT_EQ(text.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<SnapshotAuxiliary>\r\n", 0), 0u)
      << text;
  EXPECT_EQ(text.find("\n\n"), std::string::npos) << "every line ends with CR LF";
  EXPECT_NE(text.find("<ProducerName>Velvane</ProducerName>"), std::string::npos);
  EXPECT_NE(text.find("<Model>" + machine().GetModelName() + "</Model>"), std::string::npos);
  EXPECT_NE(text.find("<ram/>"), std::string::npos) << "255 is an empty element";
  EXPECT_NE(text.find("<rom/>"), std::string::npos);
  EXPECT_NE(text.find("<enabled>false</enabled>"), std::string::npos);
  // Addresses are written in decimal, so 0x1234 would show up as 4660.
  EXPECT_EQ(text.find("4660"), std::string::npos) << "hidden breakpoints are never written";
  // A line ended by LF alone would make the two counts differ.
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'),
            std::count(text.begin(), text.end(), '\r'));

  // Into a machine with breakpoints of its own: the visible ones are
  // replaced, the hidden one stays.
  HostScope other;
  ASSERT_NE(other.host.InstantiateMachine(Model::spectrum_48k), nullptr);
  Machine& target = *other.host.machine;
  ASSERT_NE(target.Breakpoints().AddBreakpoint(Marker(0x4000)), 0u);
  ASSERT_NE(target.Breakpoints().AddBreakpoint(Hidden()), 0u);
  LogLines log;
  ASSERT_EQ(SnapshotAuxiliary::LoadFromFile(path, target), Status::ok);
  EXPECT_TRUE(log.Has(0, "[SNPX] ProducerName: Velvane"));
  EXPECT_TRUE(log.Has(0, "[SNPX] ProducerVersion: " + ReleaseVersionText));

  const std::vector<Breakpoint> got = Visible(target);
  // The source's two visible breakpoints; the target's own marker at 0x4000 must be gone.
  ASSERT_EQ(got.size(), 2u);
  const Breakpoint& a = got[0];
  EXPECT_EQ(a.type, full.type);
  EXPECT_EQ(a.address, full.address);
  EXPECT_EQ(a.mask, full.mask);
  EXPECT_EQ(a.ramPage, RAMPage::page_3);
  EXPECT_EQ(a.rom, ROMType::zx_48k);
  EXPECT_EQ(a.condition, full.condition);
  EXPECT_EQ(a.text, full.text);
  EXPECT_EQ(a.locusPath, full.locusPath);
  EXPECT_EQ(a.locusLine, full.locusLine);
  EXPECT_EQ(a.snippet, 2u);
  EXPECT_FALSE(a.enabled);
  EXPECT_TRUE(a.oneShot);
  EXPECT_EQ(a.hitMode, 2);
  EXPECT_EQ(a.hitParameter, 1u) << "the hit parameter is not stored";
  EXPECT_TRUE(a.notSaved) << "restored breakpoints stay out of the stored list";
  EXPECT_EQ(got[1].address, 0xFFFF);
  EXPECT_EQ(got[1].ramPage, RAMPage::any);
  EXPECT_EQ(got[1].rom, ROMType::any);
  // Two restored breakpoints plus the target's own hidden one. The source's hidden one was never
  // in the file, so it cannot add a fourth.
  EXPECT_EQ(target.Breakpoints().GetBreakpoints().size(), 3u) << "the hidden breakpoint survives";
}

// An empty list is still a list: loading it replaces the visible breakpoints with none, where a
// file lacking the element altogether is refused as malformed.
TEST_F(SideFileTest, EmptyBreakpointListClearsTheVisibleOnes) {
  const std::filesystem::path path = dir / "empty.aux.xml";
  // Saved before any breakpoint is added, which is what makes the list element empty.
  ASSERT_EQ(SnapshotAuxiliary::SaveToFile(path, machine()), Status::ok);
  EXPECT_NE(ReadText(path).find("<Breakpoints/>"), std::string::npos) << ReadText(path);

  ASSERT_NE(machine().Breakpoints().AddBreakpoint(Marker(0x4000)), 0u);
  ASSERT_NE(machine().Breakpoints().AddBreakpoint(Hidden()), 0u);
  ASSERT_EQ(SnapshotAuxiliary::LoadFromFile(path, machine()), Status::ok);
  EXPECT_TRUE(Visible(machine()).empty());
  // What remains is the hidden breakpoint.
  EXPECT_EQ(machine().Breakpoints().GetBreakpoints().size(), 1u);
}

// Any XML that is not a side file with a breakpoint list, and any file that
// is not XML, leaves the breakpoints as they were.
TEST_F(SideFileTest, OtherDocumentsLeaveTheBreakpoints) {
  // Added once, ahead of the loop, and never renewed: it has to outlive every case in turn.
  ASSERT_NE(machine().Breakpoints().AddBreakpoint(Marker(0x4000)), 0u);
  struct Case {
    const char* what;
    std::string text;
    std::string logged;
  };
  const std::string notSide = "[SNPX] The file is not an auxiliary file with breakpoints:";
  // The first three are well-formed XML with no breakpoint list inside the side file's root; the
  // last three do not parse as a document. Both groups return the same status, and only the logged
  // message tells them apart.
  const Case cases[] = {
      {"another root", "<Other><Breakpoints/></Other>", notSide},
      {"side file root without a list",
       "<SnapshotAuxiliary><ProducerName>x</ProducerName></SnapshotAuxiliary>", notSide},
      {"list outside the root", "<Breakpoints/><SnapshotAuxiliary/>", notSide},
      {"empty file", "", "[SNPX] Unable to read the auxiliary file as an XML document (13):"},
      {"blanks only", " \r\n\t", "[SNPX] Unable to read the auxiliary file as an XML document (13):"},
      {"unclosed element", "<SnapshotAuxiliary><Breakpoints>",
       "[SNPX] Unable to read the auxiliary file as an XML document (14):"},
  };
  for (const Case& c : cases) {
    const std::filesystem::path path = Write("other.aux.xml", c.text);
    LogLines log;
    EXPECT_EQ(SnapshotAuxiliary::LoadFromFile(path, machine()), Status::malformed) << c.what;
    EXPECT_TRUE(log.Has(2, c.logged + "\"" + path.string() + "\"")) << c.what;
    const std::vector<Breakpoint> kept = Visible(machine());
    ASSERT_EQ(kept.size(), 1u) << c.what;
    EXPECT_EQ(kept[0].text, "marker") << c.what;
  }
}

// Each kind of failure has a status of its own, and a refused load must not touch the breakpoints.
TEST_F(SideFileTest, FilesThatCannotBeReadOrWritten) {
  ASSERT_NE(machine().Breakpoints().AddBreakpoint(Marker(0x4000)), 0u);
  EXPECT_EQ(SnapshotAuxiliary::LoadFromFile(dir / "missing.aux.xml", machine()), Status::not_found);
  EXPECT_EQ(SnapshotAuxiliary::LoadFromFile(dir, machine()), Status::not_a_file);

  const std::filesystem::path big = dir / "big.aux.xml";
  velvtest::WriteFileText(big, "<SnapshotAuxiliary><Breakpoints/></SnapshotAuxiliary>");
  // The content is a valid side file with an empty list, grown to one byte past the limit. Had it
  // been accepted, the marker would have been cleared, which the count below would show.
  std::filesystem::resize_file(big, SnapshotAuxiliary::kMaxFileSize + 1);
  EXPECT_EQ(SnapshotAuxiliary::LoadFromFile(big, machine()), Status::too_big);
  EXPECT_EQ(Visible(machine()).size(), 1u);

  // A path below a regular file cannot be created.
  const std::filesystem::path blocked = big / "game.aux.xml";
  LogLines log;
  EXPECT_EQ(SnapshotAuxiliary::SaveToFile(blocked, machine()), Status::error_saving_file);
  EXPECT_TRUE(log.Has(2, "[SNPX] Unable to create auxiliary file: \"" + blocked.string() + "\""));
  // On Linux this device opens normally but fails writes with "no space left", so it covers an
  // error that comes after the file was opened, unlike the path above.
  EXPECT_EQ(SnapshotAuxiliary::SaveToFile("/dev/full", machine()), Status::error_saving_file);
}

// What a reader makes of each element's text: a number is leading digits
// within the element's range, else the default stays.
TEST_F(SideFileTest, ElementTextsAsTheReaderTakesThem) {
  // One element text and its outcome. When added is false the breakpoint is dropped and check
  // stays null, since there is nothing to inspect.
  struct Case {
    const char* what;
    std::string children;
    bool added;
    std::function<bool(const Breakpoint&)> check;
  };
  // Two outcomes are kept apart. Text that gives no number in the element's range leaves the
  // default: a mask of 4294967296 stays 0xFFFF. A number that is in range is taken and then
  // validated with the rest: hit mode 4294967295 does not fall back to the default but costs the
  // whole breakpoint. The pairs 9 and 10 for ram, 20 and 21 for rom, sit on either side of the
  // upper limits.
  const Case cases[] = {
      {"address 65536 keeps 0", "<address>65536</address>", true,
       [](const Breakpoint& b) { return b.address == 0; }},
      {"ram 10 keeps any", "<ram>10</ram>", true,
       [](const Breakpoint& b) { return b.ramPage == RAMPage::any; }},
      {"rom 21 keeps any", "<rom>21</rom>", true,
       [](const Breakpoint& b) { return b.rom == ROMType::any; }},
      {"ram 9 and rom 20 taken", "<ram>9</ram><rom>20</rom>", true,
       [](const Breakpoint& b) {
         return b.ramPage == RAMPage::page_chroma && static_cast<int>(b.rom) == 20;
       }},
      {"leading digits", "<address>12abc</address>", true,
       [](const Breakpoint& b) { return b.address == 12; }},
      {"leading blank", "<address> 5</address>", true,
       [](const Breakpoint& b) { return b.address == 0; }},
      {"minus sign", "<address>-5</address>", true,
       [](const Breakpoint& b) { return b.address == 0; }},
      {"mask beyond 32 bits", "<address_mask>4294967296</address_mask>", true,
       [](const Breakpoint& b) { return b.mask == 0xFFFF; }},
      {"flags as numbers", "<enabled>0</enabled><one_shot>7</one_shot>", true,
       [](const Breakpoint& b) { return !b.enabled && b.oneShot; }},
      {"flag in another word", "<enabled>yes</enabled><one_shot>TRUE</one_shot>", true,
       [](const Breakpoint& b) { return b.enabled && !b.oneShot; }},
      {"a comment before the text", "<comment><!-- note -->hello</comment>", true,
       [](const Breakpoint& b) { return b.text == "hello"; }},
      {"an element before the text", "<comment><b/>hello</comment>", true,
       [](const Breakpoint& b) { return b.text.empty(); }},
      {"first element of a name counts", "<address>7</address><address>9</address>", true,
       [](const Breakpoint& b) { return b.address == 7; }},
      {"no children at all", "", true,
       [](const Breakpoint& b) { return b.type == 16 && b.mask == 0xFFFF && b.enabled; }},
      {"type 0 fails validation", "<type>0</type>", false, nullptr},
      {"hit mode 5 fails validation", "<hit_count_mode>5</hit_count_mode>", false, nullptr},
      {"hit mode 2^32-1 fails validation", "<hit_count_mode>4294967295</hit_count_mode>", false,
       nullptr},
      {"snippet 11 fails validation", "<snippet>11</snippet>", false, nullptr},
      {"condition type without a condition", "<type>256</type>", false, nullptr},
  };
  for (const Case& c : cases) {
    // Clears what the previous case left, so a breakpoint found after the load can only come from
    // this case's file.
    machine().Breakpoints().DeleteAllBreakpoints();
    const std::filesystem::path path = Write("case.aux.xml", SideFile(c.children));
    // The load succeeds even when the breakpoint fails validation; a rejected entry does not make
    // the file malformed.
    ASSERT_EQ(SnapshotAuxiliary::LoadFromFile(path, machine()), Status::ok) << c.what;
    const std::vector<Breakpoint> got = Visible(machine());
    ASSERT_EQ(got.size(), c.added ? 1u : 0u) << c.what;
    // Needed for the rejected cases, where got is empty and calling the null check would throw.
    if (c.added) {
      EXPECT_TRUE(c.check(got[0])) << c.what;
    }
  }
}

// The model name in the file does not decide whether it is applied: a list saved for another
// machine still lands on this 48K.
TEST_F(SideFileTest, ModelOfAnotherMachineIsAppliedAllTheSame) {
  const std::filesystem::path path =
      Write("ace.aux.xml", SideFile("<address>100</address>", "Jupiter Ace"));
  ASSERT_EQ(SnapshotAuxiliary::LoadFromFile(path, machine()), Status::ok);
  ASSERT_EQ(Visible(machine()).size(), 1u);
  EXPECT_EQ(Visible(machine())[0].address, 100);
}

// Every prefix of a real side file: either the whole breakpoint list is
// replaced or nothing changes.
TEST_F(SideFileTest, EveryPrefixOfASideFile) {
  Breakpoint b;
  b.address = 0x9000;
  b.condition = "A==1";
  ASSERT_NE(machine().Breakpoints().AddBreakpoint(b), 0u);
  const std::filesystem::path full = dir / "full.aux.xml";
  ASSERT_EQ(SnapshotAuxiliary::SaveToFile(full, machine()), Status::ok);
  const std::string text = ReadText(full);

  // The cut files are loaded into a second machine, apart from the one that the full file was
  // saved from.
  HostScope other;
  ASSERT_NE(other.host.InstantiateMachine(Model::spectrum_48k), nullptr);
  Machine& target = *other.host.machine;
  // Starts with the empty file and stops one byte short of the full text, rewriting the same file
  // each time.
  for (size_t n = 0; n < text.size(); ++n) {
    target.Breakpoints().DeleteAllBreakpoints();
    // Put back in every round, because a prefix that loads replaces it.
    ASSERT_NE(target.Breakpoints().AddBreakpoint(Marker(0x4000)), 0u);
    const std::filesystem::path path = Write("prefix.aux.xml", text.substr(0, n));
    const Status status = SnapshotAuxiliary::LoadFromFile(path, target);
    const std::vector<Breakpoint> got = Visible(target);
    // A cut document must be refused before the list is touched, so the marker is still there
    // alone.
    if (status == Status::malformed) {
      ASSERT_EQ(got.size(), 1u) << n;
      EXPECT_EQ(got[0].text, "marker") << n;
    } else {
      // Success is allowed because a cut that loses only white space after the closing root tag
      // leaves a complete document. Any status other than these two fails the test.
      ASSERT_EQ(status, Status::ok) << n;
      // The file holds one breakpoint, so two would mean that the marker stayed beside the
      // restored one, a half-done replacement.
      ASSERT_LE(got.size(), 1u) << n;
    }
  }
}

}  // namespace
