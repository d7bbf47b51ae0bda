/*
 * Collects test results in a flat list of sets and logs a summary when the outermost set ends.
 * Beginning a set appends it and raises a level counter, adding a test compares its two texts at
 * once and counts it in the newest set, and ending a set lowers the counter. Ended sets stay in
 * the list until the counter reaches 0, because the summary walks all of them before the list is
 * emptied.
 */
#include "core/scripting/test_harness.h"

#include "core/database/config.h"
#include "core/foundations/clock.h"
#include "core/foundations/formatting.h"
#include "core/foundations/velvy_log.h"

namespace {

constexpr const char* kTestTag = "[TEST] ";

void LogTest(int32_t severity, const std::string& text) {
  VelvyLog::Get().Log(severity, kTestTag + text);
}

bool VerboseTests() { return Config::Get().VerboseInformation; }

}  // namespace

void TestHarness::BeginTestSet(const std::string& name) {
  // Only a set begun in an empty harness starts the clock, so the duration covers the nested sets
  // too.
  if (m_sets.empty()) m_startTime = utils::SteadyNanoseconds();
  if (VerboseTests()) LogTest(0, "Starting test set: " + name);
  TestSet set;
  set.name = name;
  m_sets.push_back(std::move(set));
  ++m_level;
}

void TestHarness::AddTest(const std::string& name, const std::string& first,
                          const std::string& second, int32_t kind) {
  if (m_sets.empty()) {
    LogTest(1, "Attempted adding test to set with no test sets active");
    return;
  }
  TestCase test;
  test.kind = kind;
  test.name = name;
  test.firstValue = first;
  test.secondValue = second;
  // Any kind other than kNotEqual is compared for equality.
  test.passed = kind == kNotEqual ? first != second : first == second;
  TestSet& set = m_sets.back();
  if (test.passed) {
    ++set.passed;
  } else {
    ++set.failed;
  }
  set.tests.push_back(std::move(test));
}

int64_t TestHarness::EndTestSet() {
  if (m_sets.empty() || m_level == 0) {
    LogTest(1, "Warning! Attempted to end a test set when not active");
    return 0;
  }
  if (VerboseTests()) LogTest(0, "Ended test set: " + m_sets.back().name);
  // With A begun, then B, the level is 2. The first end lowers it to 1 and returns 0; the second
  // reaches 0 and reports both sets.
  if (--m_level > 0) return 0;
  const int64_t failures = ReportSummary();
  m_sets.clear();
  return failures;
}

int64_t TestHarness::ReportSummary() const {
  const int64_t now = utils::SteadyNanoseconds();
  const float seconds = static_cast<float>(now - m_startTime) / 1e9f;
  // Whole seconds, with the fraction dropped: 2.9 gives 2. A negative span is raised to 0 first,
  // since converting a negative float to an unsigned type is undefined.
  const auto duration = static_cast<uint64_t>(seconds > 0.0f ? seconds : 0.0f);
  const bool verbose = VerboseTests();

  LogTest(0, "Start of Test Summaries");
  LogTest(0, "=======================");
  for (const TestSet& set : m_sets) {
    if (set.failed > 0) LogTest(0, "FAILED: At least one test failed in the test set " + set.name);
  }
  int64_t passes = 0;
  int64_t failures = 0;
  for (const TestSet& set : m_sets) {
    passes += set.passed;
    failures += set.failed;
    LogTest(set.failed == 0 ? 3 : 2, "Results for test set " + set.name + " (" +
                                         std::to_string(set.passed) + " passed out of " +
                                         std::to_string(set.passed + set.failed) + ") :");
    if (verbose) {
      for (const TestCase& test : set.tests) {
        if (!test.passed) continue;
        if (test.kind == kNotEqual) {
          LogTest(3, "  Pass: " + test.name + ". " + EscapeValue(test.firstValue) +
                         " is not equal to " + EscapeValue(test.secondValue));
        } else {
          LogTest(3, "  Pass: " + test.name + ". Expected and got: " + EscapeValue(test.firstValue));
        }
      }
    }
    // Failures are listed whether or not verbose output is on; passes need it.
    for (const TestCase& test : set.tests) {
      if (test.passed) continue;
      LogTest(2, "  FAIL in " + set.name + ": " + test.name + ". Expected " +
                     EscapeValue(test.firstValue) + " " +
                     (test.kind == kNotEqual ? "different to" : "but got") + " " +
                     EscapeValue(test.secondValue));
    }
    if (verbose || set.failed > 0) LogTest(0, " ");
  }
  LogTest(failures == 0 ? 3 : 2, " Tests Summary: Total passes: " + std::to_string(passes) +
                                     ", Total failures: " + std::to_string(failures));
  LogTest(0, "Tests Duration: " + FormatDuration(duration));
  return failures;
}

std::string TestHarness::EscapeValue(const std::string& text) {
  bool plain = true;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    // One byte outside the range switches the whole text to hex, so 'A' followed by 0x01 comes out
    // as $<4101>.
    if (byte != '\n' && byte != '\r' && (byte < 0x20 || byte > 0x7F)) {
      plain = false;
      break;
    }
  }
  if (plain) return "<" + text + ">";
  static const char kDigits[] = "0123456789ABCDEF";
  std::string out = "$<";
  for (const char c : text) {
    // Without the unsigned cast a byte from 0x80 up could be negative, and the shift would give a
    // bad index into kDigits.
    const auto byte = static_cast<unsigned char>(c);
    out += kDigits[byte >> 4];
    out += kDigits[byte & 0x0F];
  }
  out += '>';
  return out;
}
