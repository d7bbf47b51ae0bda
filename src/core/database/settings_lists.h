#pragma once

// The list-shaped settings kept in the table `recent`: the recently used file
// lists (most recent first, at most 10 paths) and the bounded histories of
// texts the user typed (oldest first).

#include <boost/circular_buffer.hpp>

#include <cstddef>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <map>
#include <string>

class RecentList {
 public:
  static constexpr std::size_t kMaxEntries = 10;

  // Puts the path at the front; an equal entry is removed first, and a full
  // list drops its oldest (last) entry.
  void Add(const std::filesystem::path& path);
  // Appends at the end when no equal entry is held and there is room.
  void Append(const std::filesystem::path& path);
  // Removes the first equal entry.
  void Remove(const std::filesystem::path& path);
  // Empties the list when it holds entries.
  void Clear();

  const std::deque<std::filesystem::path>& Items() const { return items_; }
  std::size_t Size() const { return items_.size(); }
  bool Empty() const { return items_.empty(); }

  // Menus filled from the list: each consumer (by its key) remembers the
  // menu it last filled; every change of the items forgets them all, so
  // each consumer refills once after a change.
  bool NeedsMenuRefresh(int32_t key, const void* menu) const;
  void StampMenu(int32_t key, const void* menu);

  bool modified = false;

 private:
  std::deque<std::filesystem::path>::iterator Find(const std::filesystem::path& path);
  void Changed();
  std::deque<std::filesystem::path> items_;
  std::map<int32_t, const void*> menu_stamps_;
};

class HistoryList {
 public:
  explicit HistoryList(std::size_t capacity = 20) : items_(capacity) {}

  // Trims the text, removes an equal entry and appends the text as the newest
  // one (a full list drops its oldest); sets the modified flag.
  void Add(const std::string& text);
  // Appends a text as read from the database: no trimming, no de-duplication
  // and no modified flag.
  void AppendStored(const std::string& text);
  void Clear() { items_.clear(); }

  const boost::circular_buffer<std::string>& Items() const { return items_; }
  std::size_t Size() const { return items_.size(); }
  bool Empty() const { return items_.empty(); }
  std::size_t Capacity() const { return items_.capacity(); }

  bool modified = false;

 private:
  boost::circular_buffer<std::string> items_;
};

// The numbers under which the lists are stored in `recent.rec_type`.
namespace recent_type {
inline constexpr int32_t kSnapshot = 1;
inline constexpr int32_t kScript = 2;
inline constexpr int32_t kMicrodrive = 3;
inline constexpr int32_t kPoke = 4;
inline constexpr int32_t kPrinterRoll = 5;
inline constexpr int32_t kDisk = 6;
inline constexpr int32_t kGoToAddressHistory = 7;
inline constexpr int32_t kTape = 8;
inline constexpr int32_t kKeyAssistZX80 = 9;
inline constexpr int32_t kAssemblerSource = 10;
inline constexpr int32_t kKeyAssistZX81 = 11;
inline constexpr int32_t kKeyAssist48K = 12;
inline constexpr int32_t kKeyAssist128K = 13;
inline constexpr int32_t kKeyAssistAce = 14;
inline constexpr int32_t kLibraryFolder = 15;
inline constexpr int32_t kScreenshot = 16;
inline constexpr int32_t kScriptBarHistory = 17;
}  // namespace recent_type
