#include "core/database/settings_lists.h"

#include <boost/algorithm/string/trim.hpp>

#include <algorithm>

std::deque<std::filesystem::path>::iterator RecentList::Find(const std::filesystem::path& path) {
  // path equality compares element by element, so "a//b" and "a/b" name the
  // same file here.
  return std::find_if(items_.begin(), items_.end(),
                      [&](const std::filesystem::path& p) { return p == path; });
}

void RecentList::Record(Change::Kind kind, const std::filesystem::path& path) {
  if (kind == Change::Kind::kClear) {
    changes_.clear();
  } else {
    std::erase_if(changes_, [&](const Change& c) {
      return c.kind != Change::Kind::kClear && c.path == path;
    });
  }
  changes_.push_back(Change{kind, path});
}

void RecentList::ReplayChangesOnto(RecentList& stored) const {
  for (const Change& change : changes_) {
    switch (change.kind) {
      case Change::Kind::kAdd: stored.Add(change.path); break;
      case Change::Kind::kAppend: stored.Append(change.path); break;
      case Change::Kind::kRemove: stored.Remove(change.path); break;
      case Change::Kind::kClear: stored.Clear(); break;
    }
  }
}

void RecentList::MarkStored(const std::deque<std::filesystem::path>& items) {
  if (items != items_) {
    items_ = items;
    menu_stamps_.clear();
  }
  changes_.clear();
  modified = false;
}

void RecentList::Add(const std::filesystem::path& path) {
  Record(Change::Kind::kAdd, path);
  // Already at the front: the list stays as it is, and nothing needs
  // storing for it (the change is kept for a write that happens anyway).
  if (!items_.empty() && items_.front() == path) return;
  auto it = Find(path);
  if (it != items_.end()) {
    items_.erase(it);
  } else if (items_.size() >= kMaxEntries) {
    items_.pop_back();
  }
  items_.push_front(path);
  Changed();
}

void RecentList::Append(const std::filesystem::path& path) {
  if (items_.size() >= kMaxEntries || Find(path) != items_.end()) return;
  Record(Change::Kind::kAppend, path);
  items_.push_back(path);
  Changed();
}

void RecentList::Remove(const std::filesystem::path& path) {
  // Recorded even when this list does not hold the path: another program's
  // list may.
  Record(Change::Kind::kRemove, path);
  auto it = Find(path);
  if (it == items_.end()) return;
  items_.erase(it);
  Changed();
}

void RecentList::Clear() {
  Record(Change::Kind::kClear, {});
  if (items_.empty()) return;
  items_.clear();
  Changed();
}

void RecentList::Changed() {
  modified = true;
  menu_stamps_.clear();
}

bool RecentList::NeedsMenuRefresh(int32_t key, const void* menu) const {
  const auto it = menu_stamps_.find(key);
  return it == menu_stamps_.end() || it->second != menu;
}

void RecentList::StampMenu(int32_t key, const void* menu) { menu_stamps_[key] = menu; }

void HistoryList::Push(std::string text) {
  auto it = std::find(items_.begin(), items_.end(), text);
  if (it != items_.end()) items_.erase(it);
  items_.push_back(std::move(text));
}

void HistoryList::Add(const std::string& text) {
  std::string trimmed = boost::algorithm::trim_copy(text);
  std::erase(added_, trimmed);
  added_.push_back(trimmed);
  // Older additions would fall out of the list anyway.
  if (added_.size() > items_.capacity()) added_.erase(added_.begin());
  Push(std::move(trimmed));
  modified = true;
}

void HistoryList::AppendStored(const std::string& text) { items_.push_back(text); }

void HistoryList::Clear() {
  items_.clear();
  added_.clear();
  cleared_ = true;
}

void HistoryList::ReplayChangesOnto(HistoryList& stored) const {
  if (cleared_) stored.items_.clear();
  for (const std::string& text : added_) stored.Push(text);
}

void HistoryList::MarkStored(const boost::circular_buffer<std::string>& items) {
  // Assigning a range would change the capacity to its length.
  items_.clear();
  for (const std::string& text : items) items_.push_back(text);
  added_.clear();
  cleared_ = false;
  modified = false;
}
