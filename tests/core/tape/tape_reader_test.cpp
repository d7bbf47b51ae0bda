// The reader the deck makes for each file type.

#include <gtest/gtest.h>

#include <functional>

#include "core/tape/cassette_tape.h"
#include "core/tape/cassette_tape_csw.h"
#include "core/tape/cassette_tape_pzx.h"
#include "core/tape/cassette_tape_tap.h"
#include "core/tape/cassette_tape_tzx.h"
#include "core/tape/cassette_tape_wav.h"
#include "core/tape/cassette_tape_zx8x.h"
#include "tape_test_support.h"

using namespace tapetest;

namespace {

// The cast asks for the run-time class, and dynamic_cast of a null pointer gives null, so a type
// for which no reader was made counts as false instead of crashing.
template <class Reader>
bool Is(const CassetteTape* tape) {
  return dynamic_cast<const Reader*>(tape) != nullptr;
}

TEST(CreateCassetteTape, EachTapeTypeGetsItsFormatsReaderAndNoOtherTypeOne) {
  const std::pair<FileType, std::function<bool(const CassetteTape*)>> readers[] = {
      {FileType::tap, Is<CassetteTapeTAP>}, {FileType::csw, Is<CassetteTapeCSW>},
      {FileType::tzx, Is<CassetteTapeTZX>}, {FileType::pzx, Is<CassetteTapePZX>},
      {FileType::wav, Is<CassetteTapeWAV>}, {FileType::e80, Is<CassetteTape80>},
      {FileType::o, Is<CassetteTape80>},    {FileType::e81, Is<CassetteTape81>},
      {FileType::p, Is<CassetteTape81>},    {FileType::p81, Is<CassetteTape81>},
  };
  // Walking the program's whole type table, not the list above, makes the test catch additions: a
  // new type of class tape with no row in readers leaves listed false and fails the last check of
  // the loop.
  for (const FileTypeInfo& info : kFileTypes) {
    TapeBlockList list;
    auto tape = CreateCassetteTape(info.type, list, Source({}, "x"));
    bool listed = false;
    for (const auto& [type, is] : readers) {
      if (type != info.type) continue;
      listed = true;
      EXPECT_TRUE(tape && is(tape.get())) << info.extension;
    }
    if (!listed) {
      EXPECT_EQ(tape, nullptr) << info.extension;
    }
    EXPECT_EQ(listed, info.fileClass == FileClass::tape) << info.extension;
  }
  TapeBlockList list;
  // No reader is made for none either, a value checked by itself whatever the table holds.
  EXPECT_EQ(CreateCassetteTape(FileType::none, list, Source({}, "x")), nullptr);
}

}  // namespace
