// The BASIC listing record: its text form, which the file preview and the
// console show, and the stored-name field the scripts see.

#include <gtest/gtest.h>

#include <string>

#include "core/machine/basic_program_listing.h"

TEST(BasicProgramListing, TextFormShowsWhatIsAskedFor) {
  BasicProgramListing listing;
  // The machine name ends up in the START and END lines, while the path goes to tapeName and does
  // not appear in the expected text.
  listing.SetTitle("ZX Spectrum 48k", "/tapes/game.tap");
  EXPECT_EQ(listing.tapeName, "/tapes/game.tap");

  BasicProgramBlock loader;
  loader.programTitle = "--- PROGRAM ---";
  loader.programLines = {{10, "10 PRINT 1"}, {20, "20 GO TO 10"}};
  loader.variablesTitle = "--- VARIABLES ---";
  loader.variableLines = {{"a", "5"}, {"b$", "\"x\""}};
  BasicProgramBlock array;  // variables only, without a heading
  array.variableLines = {{"c", "1"}};
  BasicProgramBlock empty;
  // A heading needs lines below it: this block has a title but no lines, so even with both flags
  // on nothing of it is printed.
  empty.programTitle = "--- NEVER SHOWN ---";
  listing.entries = {loader, array, empty};

  EXPECT_EQ(listing.ToText(true, true),
            "--- START OF TAPE (ZX Spectrum 48k) ---\n"
            "--- PROGRAM ---\n10 PRINT 1\n20 GO TO 10\n"
            "--- VARIABLES ---\na=5\nb$=\"x\"\n"
            "c=1\n"
            "--- END OF TAPE (ZX Spectrum 48k) ---\n");
  // The first flag selects program lines, the second variables. With variables off, the array
  // block adds nothing, not even a blank line.
  EXPECT_EQ(listing.ToText(true, false),
            "--- START OF TAPE (ZX Spectrum 48k) ---\n"
            "--- PROGRAM ---\n10 PRINT 1\n20 GO TO 10\n"
            "--- END OF TAPE (ZX Spectrum 48k) ---\n");
  EXPECT_EQ(listing.ToText(false, false),
            "--- START OF TAPE (ZX Spectrum 48k) ---\n--- END OF TAPE (ZX Spectrum 48k) ---\n");
  // Without SetTitle both frame lines are empty, which leaves just their two newlines.
  EXPECT_EQ(BasicProgramListing().ToText(true, true), "\n\n");
}

TEST(BasicProgramListing, RawNameFieldIsAlwaysTenBytes) {
  BasicProgramBlock block;
  EXPECT_EQ(block.RawNameField(), std::string(10, '\0'));
  block.rawName = "ABC";
  // Short names are padded with NUL bytes, not spaces. The explicit length 10 is needed because a
  // std::string built from the bare literal would stop at the first NUL, after "ABC".
  EXPECT_EQ(block.RawNameField(), std::string("ABC\0\0\0\0\0\0\0", 10));
  block.rawName = std::string("loader \0\x7f ", 10);
  EXPECT_EQ(block.RawNameField(), block.rawName);
  // Eleven characters: the field keeps the first ten and drops the final "s".
  block.rawName = "elevenbytes";
  EXPECT_EQ(block.RawNameField(), "elevenbyte");
}
