#pragma once

// The keyboard-assist dialog's decisions without its window: which history
// a machine family keeps its sent lines in, the tokenised preview of a
// typed line, and the sending of a line into a machine.

#include <cstdint>
#include <string>
#include <vector>

#include "core/foundations/status.h"

class HistoryList;
class Machine;

namespace keyboard_assist {

// The settings' history kind (recent type) of a model: 128K family 13, ZX80
// 9, ZX81 11, Jupiter Ace 14, the 16K, 48K and anything else 12.
int32_t HistoryType(int32_t model);
// The settings' history of a model's family.
HistoryList& HistoryOf(int32_t model);
// That history's lines, the most recent first.
std::vector<std::string> RecentLines(int32_t model);

struct Preview {
  // The line as the model lists it after tokenising, or why it cannot be.
  std::string text;
  bool sendable = false;
};

// The text shown for a tokeniser's refusal.
std::string RefusalText(Status status);
// Blanks at both ends are dropped first; an empty line gives an empty,
// unsendable preview.
Preview MakePreview(const std::string& line, int32_t model);

// Queues the line, untrimmed, to be typed by the machine and, when the
// machine takes it, adds it to its family's history (trimmed there).
Status Send(Machine& machine, const std::string& line, bool followWithEnter);

}  // namespace keyboard_assist
