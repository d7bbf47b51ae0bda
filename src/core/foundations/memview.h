#pragma once

// A non-owning, read-only view of bytes or text: a pointer to the first byte
// and a length. It never owns or frees what it shows; whoever hands one out
// keeps the viewed buffer alive for as long as the view is used.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

struct memview {
  const uint8_t* data = nullptr;
  uint64_t size = 0;

  constexpr memview() = default;
  constexpr memview(const uint8_t* p, uint64_t n) : data(p), size(n) {}
  memview(const char* p, uint64_t n) : data(reinterpret_cast<const uint8_t*>(p)), size(n) {}
  // A NUL-terminated text, without its terminator; a null pointer is empty.
  memview(const char* text)  // NOLINT: implicit on purpose, texts are passed everywhere
      : data(reinterpret_cast<const uint8_t*>(text)), size(text ? std::strlen(text) : 0) {}
  memview(const std::string& s)  // NOLINT
      : data(reinterpret_cast<const uint8_t*>(s.data())), size(s.size()) {}
  memview(std::string_view s)  // NOLINT
      : data(reinterpret_cast<const uint8_t*>(s.data())), size(s.size()) {}
  memview(const std::vector<uint8_t>& v)  // NOLINT
      : data(v.data()), size(v.size()) {}

  bool empty() const { return data == nullptr || size == 0; }
  const uint8_t* begin() const { return data; }
  const uint8_t* end() const { return data + size; }
  const char* chars() const { return reinterpret_cast<const char*>(data); }
  // The viewed bytes as text (a view, not a copy).
  std::string_view str() const {
    return data ? std::string_view(chars(), static_cast<size_t>(size)) : std::string_view();
  }

  // Calls callback(line, index) for every line of the view until the callback
  // returns false. A line ends at LF, at CR, or at CR LF taken together; the
  // line handed over excludes its end. The last line needs no end, and a
  // final line end does not produce an extra empty line.
  template <typename Callback>
  void ForEachLine(Callback&& callback) const {
    if (empty()) return;
    const uint8_t* p = data;
    const uint8_t* const stop = data + size;
    size_t index = 0;
    while (p < stop) {
      const uint8_t* lineStart = p;
      while (p < stop && *p != '\n' && *p != '\r') ++p;
      memview line(lineStart, static_cast<uint64_t>(p - lineStart));
      if (p < stop) {
        if (*p == '\r' && p + 1 < stop && p[1] == '\n') ++p;
        ++p;
      }
      if (!callback(line, index++)) return;
    }
  }
};
