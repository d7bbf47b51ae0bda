/*
 * Checks live delivery through the log hub and the emitter that captures lines. Log stamps a line
 * and passes it to the registered emitters in the order they were added, leaving out an excluded
 * kind. AddEmitter takes ownership and returns a handle, which later serves to remove the emitter
 * or to read its captured text. Capturing filters by tag when a line arrives, while the time and
 * tag are stripped only on reading. One test uses the shared hub behind Get and Destroy; the
 * others work on local objects.
 */
#include <gtest/gtest.h>
#include <gmock/gmock.h>

#include <memory>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "core/foundations/velvy_log.h"
#include "log_test_support.h"

using logtest::CountedEmitter;
using logtest::Received;
using logtest::RecordingEmitter;
using logtest::Texts;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

// The fraction is optional because a time on a whole second is written without one.
const std::regex kTimeStamp(R"(\d{4}-\d{2}-\d{2}T\d{2}:\d{2}:\d{2}(\.\d{6})?)");

// Capture has to be switched on explicitly, and an empty tag list lets every line through.
std::unique_ptr<VelvyLogEmitterNull> Capture(const std::vector<std::string>& tags = {}) {
  auto e = std::make_unique<VelvyLogEmitterNull>(tags);
  e->SetCapture(true);
  return e;
}

}  // namespace

TEST(VelvyLog, TextsOfSixCharactersOrFewerAreNeitherDeliveredNorKept) {
  VelvyLog hub;
  hub.EnableHistory();
  std::vector<Received> got;
  hub.AddEmitter(std::make_unique<RecordingEmitter>(VelvyLogEmitterType::Window, &got));
  hub.Log(0, "");
  hub.Log(0, "[AB] x");   // 6 characters
  hub.Log(1, "[AB] xy");  // 7 characters
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].text, "[AB] xy");
  EXPECT_EQ(got[0].severity, 1);
  EXPECT_TRUE(std::regex_match(got[0].time, kTimeStamp)) << got[0].time;
  // The history holds one line too, so the length rule comes before storing as well as before
  // delivery.
  EXPECT_EQ(hub.HistorySize(), 1u);
}

TEST(VelvyLog, DeliversInRegistrationOrderAndHonoursExcludedKind) {
  VelvyLog hub;
  std::vector<std::string> order;
  // The name is captured by value because the callback outlives this call; the order vector is
  // shared by reference so that all emitters add to one list.
  auto make = [&](VelvyLogEmitterType kind, std::string name) {
    return std::make_unique<RecordingEmitter>(
        kind, nullptr, [&order, name](const std::string&) { order.push_back(name); });
  };
  uint64_t a = hub.AddEmitter(make(VelvyLogEmitterType::DebugOutput, "a"));
  hub.AddEmitter(make(VelvyLogEmitterType::DB, "b"));
  hub.AddEmitter(make(VelvyLogEmitterType::Window, "c"));
  hub.Log(0, "[TEST] one");
  EXPECT_THAT(order, ElementsAre("a", "b", "c"));

  order.clear();
  hub.Log(1, "[SQLT] from the database engine", VelvyLogEmitterType::DB);
  EXPECT_THAT(order, ElementsAre("a", "c"));

  // Removing one keeps the order of the others.
  order.clear();
  EXPECT_TRUE(hub.RemoveEmitter(a));
  // A handle works once. 0 never names an emitter, as AddEmitter returns it for a refusal.
  EXPECT_FALSE(hub.RemoveEmitter(a));
  EXPECT_FALSE(hub.RemoveEmitter(0));
  std::ostringstream os;
  os << "[TEST] " << 42;
  hub.LogStream(0, os);
  EXPECT_THAT(order, ElementsAre("b", "c"));
}

TEST(VelvyLog, HundredEmittersAtMostAndHandlesAreNeverReused) {
  VelvyLog hub;
  int destroyed = 0;
  std::vector<uint64_t> handles;
  for (size_t i = 0; i < VelvyLog::kMaxEmitters; ++i) {
    uint64_t h = hub.AddEmitter(std::make_unique<CountedEmitter>(&destroyed));
    ASSERT_NE(h, 0u);
    if (!handles.empty()) {
      EXPECT_GT(h, handles.back());
    }
    handles.push_back(h);
  }
  // Ownership has already moved into the call, so a refused emitter is destroyed there and the
  // counter goes from 0 to 1.
  EXPECT_EQ(hub.AddEmitter(std::make_unique<CountedEmitter>(&destroyed)), 0u);
  EXPECT_EQ(destroyed, 1) << "a refused emitter is destroyed";
  EXPECT_EQ(hub.EmitterCount(), 100u);

  EXPECT_TRUE(hub.RemoveEmitter(handles[37]));
  EXPECT_EQ(destroyed, 2);
  uint64_t next = hub.AddEmitter(std::make_unique<CountedEmitter>(&destroyed));
  // The freed place is filled under a new, higher handle, so an old handle kept by a caller cannot
  // reach the newcomer.
  EXPECT_GT(next, handles.back());
  EXPECT_EQ(hub.AddEmitter(nullptr), 0u);
}

TEST(VelvyLog, DestroyingTheHubDestroysItsEmittersAndGetMakesAFreshOne) {
  // Declared outside the block because the emitters still count into it while the hub is being
  // destroyed.
  int destroyed = 0;
  {
    VelvyLog hub;
    hub.AddEmitter(std::make_unique<CountedEmitter>(&destroyed));
    hub.AddEmitter(std::make_unique<CountedEmitter>(&destroyed));
  }
  EXPECT_EQ(destroyed, 2);

  VelvyLog& first = VelvyLog::Get();
  first.AddEmitter(std::make_unique<CountedEmitter>(&destroyed));
  // The reference obtained above is dangling from here on; the shared hub has to be fetched again
  // through Get.
  VelvyLog::Destroy();
  EXPECT_EQ(destroyed, 3);
  EXPECT_EQ(VelvyLog::Get().EmitterCount(), 0u);
}

// The filter takes the four characters after the opening bracket.
TEST(VelvyLogCapture, TagFilter) {
  struct Case {
    std::vector<std::string> tags;
    std::set<std::string> filter;
    std::vector<std::string> accepted;
    std::vector<std::string> refused;
  };
  // Tags are padded with blanks to four characters, so "FDC" becomes "FDC ". Empty tags and those
  // that are too long are dropped, and a filter left empty accepts everything, even lines without
  // a tag. "[FDC] short tag" is refused because its four characters are "FDC]", not "FDC ".
  const std::vector<Case> cases = {
      {{"FDC", "TIMR"},
       {"FDC ", "TIMR"},
       {"[FDC ] seek", "[TIMR] step took 1ms."},
       {"[FDCX] seek", "[HOST] hello", "[FDC] short tag"}},
      {{"", "TOOLONG"}, {}, {"[HOST] hello", "no tag at all"}, {}},
      {{}, {}, {"[ANY ] line"}, {}},
      {{"A"}, {"A   "}, {"[A   ] padded"}, {"[AB  ] other"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.tags));
    VelvyLog hub;
    auto e = Capture(c.tags);
    EXPECT_EQ(e->GetKind(), VelvyLogEmitterType::Capture);
    EXPECT_EQ(e->GetTagFilter(), c.filter);
    uint64_t h = hub.AddEmitter(std::move(e));
    // The refused lines go in first, so one that slipped through would upset both the count and
    // the positions checked below.
    for (const auto& t : c.refused) hub.Log(0, t);
    for (const auto& t : c.accepted) hub.Log(0, t);
    auto lines = hub.GetCapturedText(h, true, true, false);
    ASSERT_EQ(lines.size(), c.accepted.size());
    for (size_t i = 0; i < lines.size(); ++i) {
      // The time stamp contains no blank, so the first blank in the line separates it from the
      // text.
      auto blank = lines[i].find(' ');
      ASSERT_NE(blank, std::string::npos);
      EXPECT_TRUE(std::regex_match(lines[i].substr(0, blank), kTimeStamp)) << lines[i];
      EXPECT_EQ(lines[i].substr(blank + 1), c.accepted[i]);
    }
  }
}

TEST(VelvyLogCapture, CaptureIsOffUntilSwitchedOn) {
  VelvyLog hub;
  uint64_t h = hub.AddEmitter(std::make_unique<VelvyLogEmitterNull>(std::vector<std::string>{}));
  hub.Log(0, "[TEST] not captured");
  EXPECT_THAT(hub.GetCapturedText(h, true, true, false), IsEmpty());
  // An unknown handle gives an empty list, just like an emitter that captured nothing.
  EXPECT_THAT(hub.GetCapturedText(h + 1000, true, true, false), IsEmpty());
}

TEST(VelvyLogCapture, ReadingCapturedLines) {
  struct Case {
    bool keepTime, keepTag;
    std::vector<std::string> expected;
  };
  const std::string t = "2026-01-02T03:04:05.000006";
  const std::vector<std::string> captured = {
      t + " [HOST] message", t + " no bracket here", t + " [X]", t + " [HOST] ",
      t + " [ABCD]x"};
  // Read in full, lines come back unchanged. As soon as the time or the tag is left out, a line
  // needs a '[' with at least seven characters from there on, otherwise it is skipped: "no bracket
  // here" and "[X]" vanish. "[ABCD]x" has exactly seven, so without its tag nothing remains of it.
  const std::vector<Case> cases = {
      {true, true, captured},
      // The seven characters from '[' go with the tag, whatever they are.
      {false, false, {"message", "", ""}},
      {true, false, {t + " message", t + " ", t + " "}},
      {false, true, {"[HOST] message", "[HOST] ", "[ABCD]x"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.keepTime << c.keepTag);
    // Fed directly instead of through a hub, so the test can choose the time and use texts as
    // short as "[X]", which a hub would not deliver.
    VelvyLogEmitterNull e;
    e.SetCapture(true);
    for (const auto& line : captured) {
      // Log adds "time " itself: split the prepared line back up.
      e.Log(0, line.substr(0, t.size()), line.substr(t.size() + 1));
    }
    EXPECT_EQ(e.GetCapturedLines(c.keepTime, c.keepTag, false), c.expected);
    // The last argument empties the store after reading. The first read passed false and left the
    // lines, this one returns them again and clears them, and the next finds nothing.
    EXPECT_EQ(e.GetCapturedLines(c.keepTime, c.keepTag, true), c.expected);
    EXPECT_THAT(e.GetCapturedLines(c.keepTime, c.keepTag, true), IsEmpty());
  }
}

TEST(VelvyLogTime, TimeStampFormat) {
  struct Case {
    int64_t micros;
    const char* text;
  };
  // Times before 1970 round down to the earlier second so that the fraction stays positive: -1
  // becomes second 59 plus 999999 microseconds. A fraction of zero is left out.
  const Case cases[] = {
      {0, "1970-01-01T00:00:00"},
      {1, "1970-01-01T00:00:00.000001"},
      {1234567, "1970-01-01T00:00:01.234567"},
      {951782400000000, "2000-02-29T00:00:00"},
      {1797364568500000, "2026-12-15T19:56:08.500000"},
      {-1, "1969-12-31T23:59:59.999999"},
  };
  for (const auto& c : cases) EXPECT_EQ(VelvyLog::FormatTimeStamp(c.micros), c.text);
  EXPECT_TRUE(std::regex_match(VelvyLog::Now(), kTimeStamp));
}
