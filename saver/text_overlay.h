#pragma once

// Timed texts laid over the saver's picture. A text is shown from its first
// drawing for its duration (a text of 0 seconds is drawn once) and is then
// dropped; scripts, script errors and the library messages add them.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

struct TextOverlayItem {
  bool started = false;
  std::string text;  // UTF-8
  uint32_t colour = 0xFFFFFF00;  // ARGB
  float x = 0;
  float y = 0;
  float duration = 0;  // seconds from the first drawing
  double expiry = 0;   // application time at which it goes; set when first drawn
  int32_t id = 0;
  // Bytes counted against the scripts' memory cap while the text is listed
  // (0 for the saver's own texts).
  std::size_t charge = 0;
};

class TextOverlay {
 public:
  using DrawText = std::function<void(const TextOverlayItem&)>;

  // What a text holds in memory while it is listed.
  static std::size_t CostOf(const std::string& text);
  // Appends a text with the next id and returns that id. `charge` is what
  // the text counts against the scripts' memory cap while it is listed (a
  // script's text: its CostOf and what its drawn form holds).
  int32_t Add(float x, float y, const std::string& text, float seconds, uint32_t colour,
              std::size_t charge = 0);
  // Draws every text in list order through `draw` at application time
  // `now`, starting the clock of the texts drawn for the first time, and
  // drops those whose time is over (after drawing them).
  void Draw(double now, const DrawText& draw);
  void Clear() {
    m_items.clear();
    m_charged = 0;
  }
  // The charges of the texts listed.
  std::size_t GetCharged() const { return m_charged; }
  // Whether a text with that id is still listed.
  bool IsActive(int32_t id) const;
  std::size_t GetCount() const { return m_items.size(); }
  int32_t GetNextId() const { return m_nextId; }
  const std::vector<std::unique_ptr<TextOverlayItem>>& Items() const { return m_items; }

 private:
  std::vector<std::unique_ptr<TextOverlayItem>> m_items;
  int32_t m_nextId = 1;
  std::size_t m_charged = 0;
};
