#pragma once

// Reader for the per-instruction Z80 test set kept as two text files: the
// input file (start registers, T-states to run, memory) and the expected file
// (bus events with their T-state times, final registers, changed memory).
// Both are read strictly; the first malformed line is reported through the
// error text (with its line number) rather than an exception.

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace velvtest::fuse {

struct Registers {
  uint16_t af = 0, bc = 0, de = 0, hl = 0;
  uint16_t af_ = 0, bc_ = 0, de_ = 0, hl_ = 0;
  uint16_t ix = 0, iy = 0, sp = 0, pc = 0, memptr = 0;
  uint8_t i = 0, r = 0;
  uint8_t iff1 = 0, iff2 = 0, im = 0;
  bool halted = false;
  // Input: T-states to run. Expected: the counter when the run ended.
  uint32_t tstates = 0;
};

struct MemoryBlock {
  uint16_t address = 0;
  std::vector<uint8_t> bytes;
};

enum class EventKind { MemoryContend, MemoryRead, MemoryWrite, PortContend, PortRead, PortWrite };

struct Event {
  uint32_t time = 0;
  EventKind kind = EventKind::MemoryContend;
  uint16_t address = 0;
  int data = -1;  // -1 for contention events, which carry no byte

  bool operator==(const Event&) const = default;
};

struct FuseCase {
  std::string name;
  Registers start;
  std::vector<MemoryBlock> memory;
  bool has_expected = false;
  std::vector<Event> events;
  Registers end;
  std::vector<MemoryBlock> changed;
};

inline const char* EventKindCode(EventKind k) {
  switch (k) {
    case EventKind::MemoryContend: return "MC";
    case EventKind::MemoryRead: return "MR";
    case EventKind::MemoryWrite: return "MW";
    case EventKind::PortContend: return "PC";
    case EventKind::PortRead: return "PR";
    case EventKind::PortWrite: return "PW";
  }
  return "??";
}

inline std::string FormatEvent(const Event& e) {
  char buf[48];
  if (e.data >= 0) {
    std::snprintf(buf, sizeof buf, "%5u %s %04x %02x", e.time, EventKindCode(e.kind), e.address,
                  e.data);
  } else {
    std::snprintf(buf, sizeof buf, "%5u %s %04x", e.time, EventKindCode(e.kind), e.address);
  }
  return buf;
}

namespace detail {

// Splits text into lines and lines into blank-separated tokens without
// allocating: the full set is read at start-up of every test process.
class LineReader {
 public:
  explicit LineReader(std::string_view text) : text_(text) {}
  bool Next(std::string_view& line) {
    if (pos_ >= text_.size()) return false;
    size_t end = text_.find('\n', pos_);
    if (end == std::string_view::npos) end = text_.size();
    line = text_.substr(pos_, end - pos_);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    pos_ = end + 1;
    ++line_no_;
    return true;
  }
  size_t LineNo() const { return line_no_; }

 private:
  std::string_view text_;
  size_t pos_ = 0;
  size_t line_no_ = 0;
};

struct Tokens {
  static constexpr size_t kMax = 80;
  std::string_view t[kMax];
  size_t n = 0;
  bool overflow = false;
  const std::string_view& operator[](size_t k) const { return t[k]; }
  size_t size() const { return n; }
  std::string_view back() const { return t[n - 1]; }
};

inline Tokens Split(std::string_view line) {
  Tokens out;
  size_t k = 0;
  while (k < line.size()) {
    while (k < line.size() && (line[k] == ' ' || line[k] == '\t')) ++k;
    if (k == line.size()) break;
    size_t b = k;
    while (k < line.size() && line[k] != ' ' && line[k] != '\t') ++k;
    if (out.n == Tokens::kMax) {
      out.overflow = true;
      break;
    }
    out.t[out.n++] = line.substr(b, k - b);
  }
  return out;
}

inline bool IsBlank(std::string_view line) {
  return line.find_first_not_of(" \t\r") == std::string_view::npos;
}

inline bool ParseHex(std::string_view token, unsigned long max, unsigned long& out) {
  if (token.empty() || token.size() > 8) return false;
  unsigned long v = 0;
  for (char c : token) {
    int d;
    if (c >= '0' && c <= '9') d = c - '0';
    else if (c >= 'a' && c <= 'f') d = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F') d = c - 'A' + 10;
    else return false;
    v = v * 16 + static_cast<unsigned long>(d);
  }
  if (v > max) return false;
  out = v;
  return true;
}

inline bool ParseDecimal(std::string_view token, unsigned long& out) {
  if (token.empty() || token.size() > 10) return false;
  unsigned long v = 0;
  for (char c : token) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + static_cast<unsigned long>(c - '0');
  }
  out = v;
  return true;
}

// "AF BC DE HL AF' BC' DE' HL' IX IY SP PC MEMPTR", thirteen 16-bit hex words.
inline bool ParseRegisterLine(std::string_view line, Registers& r) {
  Tokens t = Split(line);
  if (t.size() != 13) return false;
  uint16_t* fields[13] = {&r.af, &r.bc, &r.de, &r.hl, &r.af_, &r.bc_, &r.de_,
                          &r.hl_, &r.ix, &r.iy, &r.sp, &r.pc, &r.memptr};
  for (size_t k = 0; k < 13; ++k) {
    unsigned long v;
    if (!ParseHex(t[k], 0xFFFF, v)) return false;
    *fields[k] = static_cast<uint16_t>(v);
  }
  return true;
}

// "I R IFF1 IFF2 IM halted tstates": I and R in hex, the rest decimal.
inline bool ParseStateLine(std::string_view line, Registers& r) {
  Tokens t = Split(line);
  if (t.size() != 7) return false;
  unsigned long i, rr, iff1, iff2, im, halted, ts;
  if (!ParseHex(t[0], 0xFF, i) || !ParseHex(t[1], 0xFF, rr) || !ParseDecimal(t[2], iff1) ||
      !ParseDecimal(t[3], iff2) || !ParseDecimal(t[4], im) || !ParseDecimal(t[5], halted) ||
      !ParseDecimal(t[6], ts))
    return false;
  if (iff1 > 1 || iff2 > 1 || im > 2 || halted > 1 || ts > 0xFFFFFFFFul) return false;
  r.i = static_cast<uint8_t>(i);
  r.r = static_cast<uint8_t>(rr);
  r.iff1 = static_cast<uint8_t>(iff1);
  r.iff2 = static_cast<uint8_t>(iff2);
  r.im = static_cast<uint8_t>(im);
  r.halted = halted != 0;
  r.tstates = static_cast<uint32_t>(ts);
  return true;
}

// "address byte byte ... -1".
inline bool ParseMemoryLine(std::string_view line, MemoryBlock& block) {
  Tokens t = Split(line);
  if (t.overflow || t.size() < 2 || t.back() != "-1") return false;
  unsigned long v;
  if (!ParseHex(t[0], 0xFFFF, v)) return false;
  block.address = static_cast<uint16_t>(v);
  block.bytes.clear();
  for (size_t k = 1; k + 1 < t.size(); ++k) {
    if (!ParseHex(t[k], 0xFF, v)) return false;
    block.bytes.push_back(static_cast<uint8_t>(v));
  }
  return true;
}

// "time KIND address [byte]", indented.
inline bool ParseEventLine(std::string_view line, Event& e) {
  Tokens t = Split(line);
  if (t.size() < 3 || t.size() > 4) return false;
  unsigned long time, address, data;
  if (!ParseDecimal(t[0], time) || !ParseHex(t[2], 0xFFFF, address)) return false;
  static constexpr std::pair<std::string_view, EventKind> kKinds[] = {
      {"MC", EventKind::MemoryContend}, {"MR", EventKind::MemoryRead},
      {"MW", EventKind::MemoryWrite},   {"PC", EventKind::PortContend},
      {"PR", EventKind::PortRead},      {"PW", EventKind::PortWrite}};
  const std::pair<std::string_view, EventKind>* kind = nullptr;
  for (const auto& k : kKinds)
    if (k.first == t[1]) kind = &k;
  if (!kind) return false;
  bool carries_data = kind->second == EventKind::MemoryRead ||
                      kind->second == EventKind::MemoryWrite ||
                      kind->second == EventKind::PortRead || kind->second == EventKind::PortWrite;
  if (carries_data != (t.size() == 4)) return false;
  e.time = static_cast<uint32_t>(time);
  e.kind = kind->second;
  e.address = static_cast<uint16_t>(address);
  e.data = -1;
  if (carries_data) {
    if (!ParseHex(t[3], 0xFF, data)) return false;
    e.data = static_cast<int>(data);
  }
  return true;
}

inline bool Fail(std::string* error, const std::string& what, size_t line_no) {
  if (error) *error = what + " at line " + std::to_string(line_no);
  return false;
}

}  // namespace detail

// Reads the input file: per test a name line, the register line, the state
// line, memory lines and a closing "-1" line; tests are separated by blank lines.
inline bool ParseInput(std::string_view text, std::vector<FuseCase>& tests,
                       std::string* error = nullptr) {
  using namespace detail;
  LineReader in(text);
  std::string_view line;
  while (in.Next(line)) {
    if (IsBlank(line)) continue;
    FuseCase t;
    Tokens name = Split(line);
    if (name.size() != 1) return Fail(error, "bad test name", in.LineNo());
    t.name = std::string(name[0]);
    if (!in.Next(line) || !ParseRegisterLine(line, t.start))
      return Fail(error, "bad register line in " + t.name, in.LineNo());
    if (!in.Next(line) || !ParseStateLine(line, t.start))
      return Fail(error, "bad state line in " + t.name, in.LineNo());
    for (;;) {
      if (!in.Next(line)) return Fail(error, "unterminated memory of " + t.name, in.LineNo());
      Tokens end = Split(line);
      if (end.size() == 1 && end[0] == "-1") break;
      MemoryBlock b;
      if (!ParseMemoryLine(line, b))
        return Fail(error, "bad memory line in " + t.name, in.LineNo());
      t.memory.push_back(std::move(b));
    }
    tests.push_back(std::move(t));
  }
  return true;
}

// Reads the expected file and attaches its results to the tests of the same
// name: per test a name line, indented event lines, the register line, the
// state line and memory lines up to a blank line.
inline bool ParseExpected(std::string_view text, std::vector<FuseCase>& tests,
                          std::string* error = nullptr) {
  using namespace detail;
  std::map<std::string, FuseCase*, std::less<>> by_name;
  for (auto& t : tests) by_name[t.name] = &t;
  LineReader in(text);
  std::string_view line;
  while (in.Next(line)) {
    if (IsBlank(line)) continue;
    Tokens name = Split(line);
    if (name.size() != 1) return Fail(error, "bad test name", in.LineNo());
    auto it = by_name.find(name[0]);
    if (it == by_name.end())
      return Fail(error, "unknown test " + std::string(name[0]), in.LineNo());
    FuseCase& t = *it->second;
    if (t.has_expected) return Fail(error, "duplicate test " + t.name, in.LineNo());
    t.has_expected = true;
    for (;;) {
      if (!in.Next(line)) return Fail(error, "truncated test " + t.name, in.LineNo());
      if (line.empty() || (line[0] != ' ' && line[0] != '\t')) break;
      Event e;
      if (!ParseEventLine(line, e)) return Fail(error, "bad event in " + t.name, in.LineNo());
      t.events.push_back(e);
    }
    if (!ParseRegisterLine(line, t.end))
      return Fail(error, "bad register line in " + t.name, in.LineNo());
    if (!in.Next(line) || !ParseStateLine(line, t.end))
      return Fail(error, "bad state line in " + t.name, in.LineNo());
    while (in.Next(line) && !IsBlank(line)) {
      MemoryBlock b;
      if (!ParseMemoryLine(line, b))
        return Fail(error, "bad memory line in " + t.name, in.LineNo());
      t.changed.push_back(std::move(b));
    }
  }
  return true;
}

// Reads a whole text file; false when it cannot be read.
inline bool ReadText(const std::filesystem::path& path, std::string& text) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream buf;
  buf << in.rdbuf();
  text = buf.str();
  return !in.bad();
}

// Reads both files of the set.
inline bool LoadSet(const std::filesystem::path& input, const std::filesystem::path& expected,
                    std::vector<FuseCase>& tests, std::string* error = nullptr) {
  std::string in_text, ex_text;
  if (!ReadText(input, in_text) || !ReadText(expected, ex_text)) {
    if (error) *error = "cannot read " + input.string() + " or " + expected.string();
    return false;
  }
  return ParseInput(in_text, tests, error) && ParseExpected(ex_text, tests, error);
}

// The names of the tests in an input or expected text: the first line of
// each blank-line separated block. Cheap enough to run at start-up of every
// test process, where the full set is not needed.
inline std::vector<std::string> ReadNames(std::string_view text) {
  std::vector<std::string> names;
  detail::LineReader in(text);
  std::string_view line;
  bool at_start = true;
  while (in.Next(line)) {
    if (detail::IsBlank(line)) {
      at_start = true;
    } else if (at_start) {
      detail::Tokens t = detail::Split(line);
      names.emplace_back(t[0]);
      at_start = false;
    }
  }
  return names;
}

// The block of the named test in an input or expected text, from its name
// line up to the next blank line; empty when there is none.
inline std::string_view FindBlock(std::string_view text, std::string_view name) {
  size_t pos = 0;
  for (;;) {
    pos = text.find(name, pos);
    if (pos == std::string_view::npos) return {};
    size_t end = pos + name.size();
    bool line_start = pos == 0 || text[pos - 1] == '\n';
    bool line_end = end == text.size() || text[end] == '\n' || text[end] == '\r';
    bool block_start = pos == 0 || pos == 1 || text[pos - 2] == '\n';
    if (line_start && line_end && block_start) break;
    pos = end;
  }
  size_t stop = text.find("\n\n", pos);
  return text.substr(pos, stop == std::string_view::npos ? std::string_view::npos : stop - pos + 1);
}

// Reads one test from both texts.
inline bool LoadOne(std::string_view input, std::string_view expected, std::string_view name,
                    FuseCase& test, std::string* error = nullptr) {
  std::vector<FuseCase> one;
  std::string_view in_block = FindBlock(input, name), ex_block = FindBlock(expected, name);
  if (in_block.empty() || ex_block.empty()) {
    if (error) *error = "no test " + std::string(name);
    return false;
  }
  if (!ParseInput(in_block, one, error) || !ParseExpected(ex_block, one, error)) return false;
  if (one.size() != 1 || !one[0].has_expected) {
    if (error) *error = "incomplete test " + std::string(name);
    return false;
  }
  test = std::move(one[0]);
  return true;
}

// A test name usable as a gtest parameter name: letters, digits and '_' only.
inline std::string SanitiseName(const std::string& name) {
  std::string out;
  for (char c : name) {
    bool ok = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    out += ok ? c : '_';
  }
  return out.empty() ? std::string("unnamed") : out;
}

}  // namespace velvtest::fuse
