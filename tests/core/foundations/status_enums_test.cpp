/*
 * Pins the texts that the status, model, ROM, RAM page, joystick and controller enums are turned
 * into, and the way back from a model name to its model. Most tests walk a table of raw integers
 * and cast them to the enum, which lets them reach values that have no enumerator and check the
 * fallback text. The last two tests cover the equality and hash of PageDescriptor and the way
 * memview splits text into lines.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/foundations/status.h"

namespace {

TEST(StatusToString, TextsAndOutOfRange) {
  struct Case {
    int32_t value;
    const char* text;
  } cases[] = {
      {0, "Ok"},
      {3, "Could not open file"},
      {12, "Can't create machine"},
      {16, "General rzx generation error"},
      {19, "No machine available"},
      {28, "Object is locked"},
      {29, "Object is read-only"},
      {41, "Unknown target"},
      {74, "Local label prohibited"},
      {75, "Unknown break type"},
      {1000, "Status out of range (1000)"},
      // A negative value is out of range too, shown as unsigned.
      {-1, "Status out of range (4294967295)"},
  };
  // The raw value goes into the failure message, since the text alone wouldn't tell which row
  // failed.
  for (const auto& c : cases) {
    EXPECT_EQ(StatusToString(static_cast<Status>(c.value)), c.text) << c.value;
  }
  EXPECT_EQ(StatusToString(Status::compression_error), "Compression error");
  // The first value past the last code.
  EXPECT_EQ(StatusToString(static_cast<Status>(kStatusCount)),
            "Status out of range (" + std::to_string(kStatusCount) + ")");
}

// The windowed program's message boxes word many codes differently.
TEST(StatusToDialogText, OwnWordingAndOutOfRange) {
  // Unlike StatusToString, the fallback here is a bare "Unknown" without the number, both just
  // past the last code and for negative values.
  struct Case {
    int32_t value;
    const char* text;
  } cases[] = {
      {0, "OK"},
      {3, "Unable to open file"},
      {4, "Incomplete"},
      {36, "No Media"},
      {40, "Target_unsupported"},
      {75, "Unknown break type"},
      {kStatusCount, "Unknown"},
      {-1, "Unknown"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(StatusToDialogText(static_cast<Status>(c.value)), c.text) << c.value;
  }
}

// Relies on the codes running from 0 to kStatusCount - 1 without gaps. A code added without a text
// shows up here as the out-of-range fallback, and a copied text as a duplicate of an earlier one.
TEST(StatusToString, EveryValueHasItsOwnNonEmptyText) {
  std::vector<std::string> seen;
  for (int32_t v = 0; v < kStatusCount; ++v) {
    const std::string text = StatusToString(static_cast<Status>(v));
    EXPECT_FALSE(text.empty()) << v;
    EXPECT_EQ(text.find("Status out of range"), std::string::npos) << v;
    // Compares with every earlier text, so each pair of codes is checked once.
    for (const auto& s : seen) EXPECT_NE(s, text) << v;
    seen.push_back(text);
  }
}

TEST(ModelNames, DisplayAndShortNames) {
  struct Case {
    int32_t value;
    const char* display;
    const char* shortName;
  } cases[] = {
      {0, "ZX Spectrum 16k", "16k"},
      {1, "ZX Spectrum 48k", "48k"},
      {2, "ZX Spectrum 128", "128k"},
      {3, "ZX Spectrum +2", "+2"},
      {4, "ZX Spectrum +2A", "+2A"},
      {5, "ZX Spectrum +3", "+3"},
      {6, "ZX80", "ZX80"},
      {7, "ZX81", "ZX81"},
      {8, "Jupiter ACE", "ACE"},
      {9, "<none>", "<none>"},
      {10, "<unknown Model>", "<unknown Model>"},
      {-1, "<unknown Model>", "<unknown Model>"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ModelToString(static_cast<Model>(c.value)), c.display) << c.value;
    EXPECT_EQ(ModelToShortName(static_cast<Model>(c.value)), c.shortName) << c.value;
  }
}

// A name that isn't recognised gives Model::none. The display name is not accepted either, so "ZX
// Spectrum 48k" fails where "48K" succeeds.
TEST(ModelFromName, AcceptedNamesIgnoringCase) {
  struct Case {
    const char* name;
    Model model;
  } cases[] = {
      {"16k", Model::spectrum_16k},
      {"48K", Model::spectrum_48k},
      {"ZXSpectrum128", Model::spectrum_128k},
      {"plus2", Model::spectrum_plus2},
      {"+2", Model::spectrum_plus2},
      {"PLUS2A", Model::spectrum_plus2A},
      {"+2A", Model::spectrum_plus2A},
      {"zxspectrumplus2a", Model::spectrum_plus2A},
      {"ZxSpectrumPlus2A", Model::spectrum_plus2A},
      {"+3", Model::spectrum_plus3},
      {"Zx80", Model::zx80},
      {"zx81", Model::zx81},
      {"ace", Model::ace},
      {"ACE", Model::ace},
      {"jupiterace", Model::ace},
      {"JUPITERACE", Model::ace},
      // Whole-name comparison only.
      {"48k ", Model::none},
      {"48", Model::none},
      {"", Model::none},
      {"plus", Model::none},
      {"ZXSPECTRUMPLUS2AX", Model::none},
      {"ZX Spectrum 48k", Model::none},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ModelFromName(c.name), c.model) << '"' << c.name << '"';
  }
  // An empty view, whether made by default or from a null pointer, must give none without being
  // read.
  EXPECT_EQ(ModelFromName(memview()), Model::none);
  EXPECT_EQ(ModelFromName(memview(static_cast<const char*>(nullptr))), Model::none);
  // Only the given length is compared, whatever follows in memory.
  const char text[] = "ace-and-more";
  // The view covers just "ace" in a longer array, so a comparison that ran on to the terminating
  // NUL would fail here.
  EXPECT_EQ(ModelFromName(memview(text, 3)), Model::ace);
}

// GetModelNameList gives one "name = display name" entry for each of the 9 models, in enum order.
// GetAllModelNames gives 9 short names followed by 9 long ones, each half in the same order.
TEST(ModelNames, Lists) {
  const std::vector<std::string> list = GetModelNameList();
  ASSERT_EQ(list.size(), 9u);
  EXPECT_EQ(list[0], "16k = ZX Spectrum 16k");
  EXPECT_EQ(list[2], "128k = ZX Spectrum 128");
  EXPECT_EQ(list[4], "plus2a = ZX Spectrum +2A");
  EXPECT_EQ(list[8], "ace = Jupiter ACE");

  const std::vector<std::string> all = GetAllModelNames();
  ASSERT_EQ(all.size(), 18u);
  EXPECT_EQ(all[0], "16k");
  EXPECT_EQ(all[8], "ace");
  EXPECT_EQ(all[9], "ZXSPECTRUM16");
  EXPECT_EQ(all[13], "ZXSPECTRUMPLUS2A");
  EXPECT_EQ(all[17], "JUPITERACE");
  // Every listed name leads back to its model.
  for (size_t i = 0; i < all.size(); ++i) {
    // Both halves follow the enum, so the index modulo 9 is the model: entry 13,
    // "ZXSPECTRUMPLUS2A", gives 13 % 9 = 4, the +2A, just as entry 4 does.
    EXPECT_EQ(ModelFromName(all[i]), static_cast<Model>(i % 9)) << all[i];
  }
}

// Values without a name are shown in hexadecimal after a "$", so 21 becomes $15 and 254 becomes
// $FE. 255 is no such case: it has the text "None".
TEST(ROMAndRAMTexts, NamesTagsAndFallbacks) {
  struct Case {
    int value;
    const char* longName;
    const char* tag;
  } roms[] = {
      {0, "ZX Spectrum 48K", " SPEC"},
      {1, "ZX Spectrum 128 ROM 0", "128R0"},
      {4, "ZX Spectrum +2 ROM 1", " +2R1"},
      {12, "ZX Spectrum +3 ROM 3", " +3R3"},
      {13, "Jupiter ACE", "  ACE"},
      {15, "Currah uSource", " USRC"},
      {19, "Spec-Mate", "SPCMT"},
      {20, "Snapshot placeholder", "SNPPH"},
      {21, "ROM # out of range ($15)", "ROM$15"},
      {254, "ROM # out of range ($FE)", "ROM$FE"},
      {255, "None", " NONE"},
  };
  for (const auto& c : roms) {
    const auto rom = static_cast<ROMType>(c.value);
    EXPECT_EQ(ROMTypeToString(rom), c.longName) << c.value;
    EXPECT_EQ(ROMTypeToShortString(rom), c.tag) << c.value;
  }
  // Every real tag is five characters, so that they line up in columns.
  for (int v = 0; v < kROMTypeCount; ++v) {
    // Shorter tags are padded on the left, as in "  ACE". The fallback "ROM$15" has six
    // characters, which is why the loop ends at kROMTypeCount.
    EXPECT_EQ(ROMTypeToShortString(static_cast<ROMType>(v)).size(), 5u) << v;
  }

  // Uses the same row type as the ROM table. The number in a fallback has two digits at least, so
  // 10 is shown as $0A and not $A.
  Case pages[] = {
      {0, "RAM Page 0", "RAM00"},
      {7, "RAM Page 7", "RAM07"},
      {8, "Multiface RAM", "RAMMF"},
      {9, "Chroma RAM", "RAMCH"},
      {10, "RAM # out of range ($0A)", "RAM$0A"},
      {255, "None", " NONE"},
  };
  for (const auto& c : pages) {
    const auto page = static_cast<RAMPage>(c.value);
    EXPECT_EQ(RAMPageToString(page), c.longName) << c.value;
    EXPECT_EQ(RAMPageToShortString(page), c.tag) << c.value;
  }
}

// These fallbacks print the number in decimal and as unsigned 32 bits, so a controller value of -1
// reads 4294967295, the same as the joystick value 0xFFFFFFFF.
TEST(JoystickAndControllerTexts, NamesAndFallbacks) {
  EXPECT_EQ(EmulatedJoystickToString(EmulatedJoystick::none), "None");
  EXPECT_EQ(EmulatedJoystickToString(EmulatedJoystick::cursor), "Cursor / AGF / Protek");
  EXPECT_EQ(EmulatedJoystickToString(EmulatedJoystick::kempston_55), "Kempston '55' Interface");
  EXPECT_EQ(EmulatedJoystickToString(EmulatedJoystick::zebra),
            "Zebra Systems Ltd. Joystick Interface");
  EXPECT_EQ(EmulatedJoystickToString(static_cast<EmulatedJoystick>(13)),
            "<Unknown EmulatedJoystick type #13>");
  EXPECT_EQ(EmulatedJoystickToString(static_cast<EmulatedJoystick>(0xFFFFFFFFu)),
            "<Unknown EmulatedJoystick type #4294967295>");

  EXPECT_EQ(ControllerTypeToString(ControllerType::keyboard), "Keyboard");
  EXPECT_EQ(ControllerTypeToString(ControllerType::controller_2), "Controller 2");
  EXPECT_EQ(ControllerTypeToString(static_cast<ControllerType>(3)),
            "<Unknown ControllerType type #3>");
  EXPECT_EQ(ControllerTypeToString(static_cast<ControllerType>(-1)),
            "<Unknown ControllerType type #4294967295>");
}

TEST(PageDescriptor, DefaultsAndKeyEquality) {
  // A fresh descriptor has "any" for both page and ROM, and that value is what the two Is...Set
  // methods report as not set.
  PageDescriptor d;
  EXPECT_EQ(d.address, 0);
  EXPECT_EQ(d.ramPage, RAMPage::any);
  EXPECT_EQ(d.rom, ROMType::any);
  EXPECT_FALSE(d.IsRAMPageSet());
  EXPECT_FALSE(d.IsROMSet());

  // The two keys differ only in the RAM page, so the checks below fail if equality or the hash
  // leaves the page out.
  const PageDescriptor a{0xC000, RAMPage::page_5, ROMType::any};
  const PageDescriptor b{0xC000, RAMPage::page_7, ROMType::any};
  EXPECT_TRUE(a.IsRAMPageSet());
  EXPECT_NE(a, b);
  // The extra parentheses are needed because the preprocessor would otherwise split the braced
  // list at its commas into more macro arguments.
  EXPECT_EQ(a, (PageDescriptor{0xC000, RAMPage::page_5, ROMType::any}));
  // A hash may give equal results for different keys in general; this holds for these two values
  // and shows that the page takes part in it.
  EXPECT_NE(std::hash<PageDescriptor>()(a), std::hash<PageDescriptor>()(b));
}

TEST(MemviewForEachLine, LineEnds) {
  // CR, LF and CRLF each end one line, and an empty line between two ends is kept. A line end
  // closes a line and doesn't open another, so "a\n" gives one line and the empty text gives none.
  struct Case {
    std::string text;
    std::vector<std::string> lines;
  } cases[] = {
      {"a\r\n\r\nb", {"a", "", "b"}},
      {"a\n", {"a"}},
      {"a\rb\nc\r\n", {"a", "b", "c"}},
      {"\n\n", {"", ""}},
      {"a\n\r", {"a", ""}},  // LF then CR: two line ends, not one pair
      {"", {}},
  };
  for (const auto& c : cases) {
    std::vector<std::string> lines;
    size_t expectedIndex = 0;
    // The callback returns true to go on to the next line. The index it gets counts from 0 and
    // includes empty lines.
    memview(c.text).ForEachLine([&](memview line, size_t index) {
      EXPECT_EQ(index, expectedIndex++);
      lines.emplace_back(line.str());
      return true;
    });
    // PrintToString shows CR and LF as escapes, which keeps a failure message readable.
    EXPECT_EQ(lines, c.lines) << testing::PrintToString(c.text);
  }

  int calls = 0;
  // A null pointer gives no lines even with a length of 5, so the length must not be trusted
  // alone. The comma expression counts the call and returns true.
  memview(static_cast<const uint8_t*>(nullptr), 5).ForEachLine([&](memview, size_t) { return ++calls, true; });
  EXPECT_EQ(calls, 0);
  // Goes on from calls == 0: the first line makes it 1 and returns true, the second makes it 2 and
  // returns false, so "z" is never visited.
  memview("x\ny\nz").ForEachLine([&](memview, size_t) { return ++calls < 2; });
  EXPECT_EQ(calls, 2);
}

}  // namespace
