#pragma once

// SnapshotMetadata: ordered key and value texts written as one XML element,
// the creator data of the snapshot and recording files this program writes.

#include <string>
#include <utility>
#include <vector>

class SnapshotMetadata {
 public:
  void Add(std::string key, std::string value) {
    m_pairs.emplace_back(std::move(key), std::move(value));
  }
  const std::vector<std::pair<std::string, std::string>>& GetPairs() const { return m_pairs; }

  // The XML declaration, then <element>, one indented line per pair and
  // </element>, each line ended by LF. Keys and values are escaped (& < > "
  // ') so that any text, also one read from another program's file, keeps
  // the element well-formed.
  std::string ToXML(const std::string& element) const;

 private:
  std::vector<std::pair<std::string, std::string>> m_pairs;
};
