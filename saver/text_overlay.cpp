/*
 * Keeps a list of timed texts whose clocks start at their first Draw rather than at Add, while a
 * running total of charges rises in Add and falls as Draw drops expired texts.
 */
#include "text_overlay.h"

#include <algorithm>

std::size_t TextOverlay::CostOf(const std::string& text) {
  // The item, its place in the list and the text's own block.
  return sizeof(TextOverlayItem) + sizeof(std::unique_ptr<TextOverlayItem>) + text.size() + 1;
}

int32_t TextOverlay::Add(float x, float y, const std::string& text, float seconds,
                         uint32_t colour, std::size_t charge) {
  auto item = std::make_unique<TextOverlayItem>();
  item->text = text;
  item->colour = colour;
  item->x = x;
  item->y = y;
  item->duration = seconds;
  item->id = m_nextId++;
  item->charge = charge;
  m_charged += charge;
  const int32_t id = item->id;
  m_items.push_back(std::move(item));
  return id;
}

void TextOverlay::Draw(double now, const DrawText& draw) {
  for (auto& item : m_items) {
    if (!item->started) {
      item->started = true;
      item->expiry = now + item->duration;
    }
    if (draw) draw(*item);
  }
  // The erase runs after the drawing loop, so a 0-second text first drawn at 12.0 gets expiry
  // 12.0, shows once and goes in the same call. Its charge has to leave the total with it.
  std::erase_if(m_items, [this, now](const std::unique_ptr<TextOverlayItem>& item) {
    if (now < item->expiry) return false;
    m_charged -= item->charge;
    return true;
  });
}

bool TextOverlay::IsActive(int32_t id) const {
  return std::any_of(m_items.begin(), m_items.end(),
                     [id](const std::unique_ptr<TextOverlayItem>& item) { return item->id == id; });
}
