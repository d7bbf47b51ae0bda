#include "core/database/settings_lists.h"

#include <boost/algorithm/string/trim.hpp>

#include <algorithm>

std::deque<std::filesystem::path>::iterator RecentList::Find(const std::filesystem::path& path) {
  // path equality compares element by element, so "a//b" and "a/b" name the
  // same file here.
  return std::find_if(items_.begin(), items_.end(),
                      [&](const std::filesystem::path& p) { return p == path; });
}

void RecentList::Add(const std::filesystem::path& path) {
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
  items_.push_back(path);
  Changed();
}

void RecentList::Remove(const std::filesystem::path& path) {
  auto it = Find(path);
  if (it == items_.end()) return;
  items_.erase(it);
  Changed();
}

void RecentList::Clear() {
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

void HistoryList::Add(const std::string& text) {
  std::string trimmed = boost::algorithm::trim_copy(text);
  auto it = std::find(items_.begin(), items_.end(), trimmed);
  if (it != items_.end()) items_.erase(it);
  items_.push_back(std::move(trimmed));
  modified = true;
}

void HistoryList::AppendStored(const std::string& text) { items_.push_back(text); }
