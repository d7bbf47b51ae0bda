#pragma once

// The program's own pictures for menus, tool bars and the About box, drawn
// in code so that they are there wherever the program runs from. Each has
// the name the layouts give it ("open.png", "logo.png", ...).

#include <cstdint>
#include <string_view>
#include <vector>

namespace drawn_pictures {

struct Picture {
  int size = 0;               // width and height in pixels
  std::vector<uint8_t> rgba;  // size x size pixels, 4 bytes each, row by row
};

// Draws the picture of that name; false when there is none.
bool Draw(std::string_view name, Picture& picture);
// The names of every picture there is.
std::vector<std::string_view> Names();

}  // namespace drawn_pictures
