#include "core/foundations/text_utils.h"

#include <cstring>

#include "core/foundations/memview.h"

namespace utils {

namespace {

constexpr uint32_t kReplacement = 0xFFFD;

bool IsContinuation(uint8_t b) { return (b & 0xC0) == 0x80; }

template <typename Callback>
void DecodeAll(std::string_view utf8, Callback&& emit) {
  const char* cursor = utf8.data();
  const char* end = cursor + utf8.size();
  while (cursor < end) {
    int32_t cp = DecodeUTF8(cursor, end);
    emit(cp < 0 ? kReplacement : static_cast<uint32_t>(cp));
  }
}

bool IsBlank(char c) { return c == ' '; }
bool IsSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// Replaces every non-overlapping occurrence of `from`, scanning left to right
// without rescanning what was put in.
void ReplaceAll(std::string& text, std::string_view from, std::string_view to) {
  std::string out;
  out.reserve(text.size());
  size_t pos = 0;
  for (;;) {
    size_t hit = text.find(from, pos);
    if (hit == std::string::npos) break;
    out.append(text, pos, hit - pos);
    out.append(to);
    pos = hit + from.size();
  }
  out.append(text, pos, std::string::npos);
  text.swap(out);
}

}  // namespace

int32_t DecodeUTF8(const uint8_t*& cursor, const uint8_t* end) {
  if (cursor >= end) return kUTF8End;
  const uint8_t* start = cursor;
  uint8_t first = *cursor++;
  if (first < 0x80) return first;
  if (first < 0xC2 || first > 0xF4) return kUTF8Invalid;

  int extra;
  uint32_t value;
  uint32_t minimum;
  if (first <= 0xDF) {
    extra = 1;
    value = first & 0x1F;
    minimum = 0x80;
  } else if (first <= 0xEF) {
    extra = 2;
    value = first & 0x0F;
    minimum = 0x800;
  } else {
    extra = 3;
    value = first & 0x07;
    minimum = 0x10000;
  }
  for (int i = 0; i < extra; ++i) {
    if (cursor >= end) return kUTF8End;
    // A byte that cannot continue the sequence ends it and is left for the
    // next call: it may well be a character of its own.
    if (!IsContinuation(*cursor)) return kUTF8Invalid;
    value = (value << 6) | (*cursor++ & 0x3F);
  }
  if (value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF) || value < minimum) {
    cursor = start + 1;
    return kUTF8Invalid;
  }
  return static_cast<int32_t>(value);
}

int32_t DecodeUTF8(const char*& cursor, const char* end) {
  const uint8_t* c = reinterpret_cast<const uint8_t*>(cursor);
  int32_t result = DecodeUTF8(c, reinterpret_cast<const uint8_t*>(end));
  cursor = reinterpret_cast<const char*>(c);
  return result;
}

void AppendUTF8(std::string& text, uint32_t cp) {
  if (cp > 0x10FFFF) cp = kReplacement;
  if (cp < 0x80) {
    text.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    text.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    text.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    text.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    text.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    text.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    text.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    text.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    text.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    text.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

std::wstring UTF8ToWide(std::string_view utf8) {
  std::wstring out;
  out.reserve(utf8.size());
  if constexpr (sizeof(wchar_t) >= 4) {
    DecodeAll(utf8, [&](uint32_t cp) { out.push_back(static_cast<wchar_t>(cp)); });
  } else {
    DecodeAll(utf8, [&](uint32_t cp) {
      if (cp >= 0x10000) {
        cp -= 0x10000;
        out.push_back(static_cast<wchar_t>(0xD800 + (cp >> 10)));
        out.push_back(static_cast<wchar_t>(0xDC00 + (cp & 0x3FF)));
      } else {
        out.push_back(static_cast<wchar_t>(cp));
      }
    });
  }
  return out;
}

std::u16string UTF8ToUTF16(std::string_view utf8) {
  std::u16string out;
  out.reserve(utf8.size());
  DecodeAll(utf8, [&](uint32_t cp) {
    if (cp >= 0x10000) {
      cp -= 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(cp));
    }
  });
  return out;
}

namespace {

// Shared by both wide forms: units are code points or UTF-16 surrogates.
template <typename Unit>
std::string UnitsToUTF8(std::basic_string_view<Unit> units) {
  std::string out;
  out.reserve(units.size());
  for (size_t i = 0; i < units.size(); ++i) {
    uint32_t u = static_cast<uint32_t>(units[i]);
    if (u >= 0xD800 && u <= 0xDBFF) {
      if (i + 1 < units.size()) {
        uint32_t low = static_cast<uint32_t>(units[i + 1]);
        if (low >= 0xDC00 && low <= 0xDFFF) {
          AppendUTF8(out, 0x10000 + (u - 0xD800) * 0x400 + (low - 0xDC00));
          ++i;
          continue;
        }
      }
      // A high surrogate without its partner; the unit after it, if any, is
      // decoded on its own.
      AppendUTF8(out, kReplacement);
    } else if (u >= 0xDC00 && u <= 0xDFFF) {
      AppendUTF8(out, kReplacement);
    } else {
      AppendUTF8(out, u);
    }
  }
  return out;
}

}  // namespace

std::string WideToUTF8(std::wstring_view wide) { return UnitsToUTF8(wide); }

std::string UTF16ToUTF8(std::u16string_view utf16) { return UnitsToUTF8(utf16); }

std::filesystem::path UTF8ToPath(std::string_view utf8) {
  return std::filesystem::path(std::string(utf8));
}

std::string PathToUTF8(const std::filesystem::path& path) { return path.string(); }

std::string DisplayUTF8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  const char* cursor = bytes.data();
  const char* const end = cursor + bytes.size();
  while (cursor < end) {
    const char* start = cursor;
    if (DecodeUTF8(cursor, end) >= 0) {
      out.append(start, cursor);
    } else {
      AppendUTF8(out, static_cast<uint8_t>(*start));
      cursor = start + 1;
    }
  }
  return out;
}

std::string StringFromFixedField(const uint8_t* bytes, size_t width) {
  if (bytes == nullptr || width == 0) return {};
  const void* nul = std::memchr(bytes, 0, width);
  size_t length = nul ? static_cast<size_t>(static_cast<const uint8_t*>(nul) - bytes) : width;
  return std::string(reinterpret_cast<const char*>(bytes), length);
}

std::string CompressBASICLines(std::string_view text) {
  std::string result;
  memview(text).ForEachLine([&](memview whole, size_t) {
    std::string_view line = whole.str();
    size_t first = 0;
    size_t last = line.size();
    while (first < last && IsSpace(line[first])) ++first;
    while (last > first && IsSpace(line[last - 1])) --last;
    line = line.substr(first, last - first);
    if (line.empty() || line[0] < '0' || line[0] > '9') return true;

    std::string tidy;
    tidy.reserve(line.size());
    for (char c : line) {
      if (IsBlank(c) && !tidy.empty() && IsBlank(tidy.back())) continue;
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
      tidy.push_back(c);
    }
    ReplaceAll(tidy, " :", ":");
    ReplaceAll(tidy, ": ", ":");
    ReplaceAll(tidy, "\\\\", "\\");
    result += tidy;
    result += '\n';
    return true;
  });
  return result;
}

}  // namespace utils
