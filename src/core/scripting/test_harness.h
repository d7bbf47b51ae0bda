#pragma once

// The results of the test sets a host's scripts report through itest: sets
// are begun and ended (they nest), tests compare two texts, and closing the
// outermost set writes a summary of every set to the log under "[TEST] ".

#include <cstdint>
#include <string>
#include <vector>

struct TestCase {
  int32_t kind = 0;  // 0 equality, 1 inequality
  std::string name;
  std::string firstValue;   // the expected text
  std::string secondValue;  // the actual text
  bool passed = false;
};

struct TestSet {
  std::string name;
  std::vector<TestCase> tests;
  int64_t passed = 0;
  int64_t failed = 0;
};

class TestHarness {
 public:
  static constexpr int32_t kEqual = 0;
  static constexpr int32_t kNotEqual = 1;

  void BeginTestSet(const std::string& name);
  // Adds to the set begun most recently (also when it has ended while an
  // outer set is still open); a warning and nothing else without any set.
  void AddTest(const std::string& name, const std::string& first, const std::string& second,
               int32_t kind);
  // Lowers the level; at 0 writes the summary and empties the harness.
  // Returns the number of failed tests the summary reported (0 when no
  // summary was written), so that the owner can keep count of them.
  int64_t EndTestSet();
  // Writes the summary lines of every set; returns the total failures.
  int64_t ReportSummary() const;

  int64_t GetLevel() const { return m_level; }
  const std::vector<TestSet>& GetSets() const { return m_sets; }

  // "<text>" when every byte is a line feed, a carriage return or 0x20 to
  // 0x7F, else "$<" and every byte as two upper-case hex digits ">".
  static std::string EscapeValue(const std::string& text);

 private:
  std::vector<TestSet> m_sets;
  int64_t m_startTime = 0;
  int64_t m_level = 0;
};
