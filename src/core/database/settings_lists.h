#pragma once

// The list-shaped settings kept in the table `recent`: the recently used file
// lists (most recent first, at most 10 paths) and the bounded histories of
// texts the user typed (oldest first).
//
// Several programs share the table, so each list also remembers what this
// program did to it since it was last read or stored. Writing the list
// replays those changes over the rows the table holds at that moment: an
// entry another program stored meanwhile stays, and this program's own
// additions and removals still count.

#include <boost/circular_buffer.hpp>

#include <cstddef>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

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

  // One change made to the list since it was last read or stored.
  struct Change {
    enum class Kind { kAdd, kAppend, kRemove, kClear };
    Kind kind;
    std::filesystem::path path;  // empty for kClear
  };
  // The changes in the order they were made. A later change of a path
  // replaces an earlier one of the same path, and a Clear replaces all
  // before it, so the record stays as short as the list's own history.
  const std::vector<Change>& Changes() const { return changes_; }
  // Makes the same changes to `stored`, a list as the table holds it now.
  void ReplayChangesOnto(RecentList& stored) const;
  // The list now equals what the table holds: takes its entries, forgets
  // the changes and clears the modified flag.
  void MarkStored(const std::deque<std::filesystem::path>& items);
  void MarkStored() { MarkStored(std::deque<std::filesystem::path>(items_)); }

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
  void Record(Change::Kind kind, const std::filesystem::path& path);
  std::deque<std::filesystem::path> items_;
  std::map<int32_t, const void*> menu_stamps_;
  std::vector<Change> changes_;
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
  // Empties the list (the modified flag is left alone); a write then
  // replaces the stored texts instead of adding to them.
  void Clear();

  // The texts added since the list was last read or stored, oldest first;
  // `cleared` when the list was emptied before them.
  const std::vector<std::string>& AddedTexts() const { return added_; }
  bool ClearedSinceStored() const { return cleared_; }
  // Makes the same changes to `stored`, a history as the table holds it now.
  void ReplayChangesOnto(HistoryList& stored) const;
  // The list now equals what the table holds: takes its texts, forgets the
  // changes and clears the modified flag.
  void MarkStored(const boost::circular_buffer<std::string>& items);
  void MarkStored() { MarkStored(boost::circular_buffer<std::string>(items_)); }

  const boost::circular_buffer<std::string>& Items() const { return items_; }
  std::size_t Size() const { return items_.size(); }
  bool Empty() const { return items_.empty(); }
  std::size_t Capacity() const { return items_.capacity(); }

  bool modified = false;

 private:
  // Removes an equal text and appends this one as the newest.
  void Push(std::string text);
  boost::circular_buffer<std::string> items_;
  std::vector<std::string> added_;
  bool cleared_ = false;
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
