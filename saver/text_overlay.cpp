#include "text_overlay.h"

#include <algorithm>

int32_t TextOverlay::Add(float x, float y, const std::string& text, float seconds,
                         uint32_t colour) {
  auto item = std::make_unique<TextOverlayItem>();
  item->text = text;
  item->colour = colour;
  item->x = x;
  item->y = y;
  item->duration = seconds;
  item->id = m_nextId++;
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
  std::erase_if(m_items, [now](const std::unique_ptr<TextOverlayItem>& item) {
    return now >= item->expiry;
  });
}

bool TextOverlay::IsActive(int32_t id) const {
  return std::any_of(m_items.begin(), m_items.end(),
                     [id](const std::unique_ptr<TextOverlayItem>& item) { return item->id == id; });
}
