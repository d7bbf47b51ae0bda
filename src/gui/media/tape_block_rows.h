#pragma once

// The texts and rules of the tape browser that need no window: the Data
// column of a block, the status and title texts, and which blocks the
// current machine can record next to or save on their own.

#include <cstdint>
#include <string>
#include <vector>

#include "core/foundations/enums.h"
#include "core/tape/cassette_block.h"

enum class TapeDeckStatus : uint8_t;

// The first 20 data bytes of the block as upper-case hexadecimal pairs
// separated by spaces, followed by "..." when there are more; empty for a
// block without data bytes.
std::string TapeBlockDataText(const CassetteBlock& block);

// "Playing", "Paused", "Stopped" or "Recording".
const char* TapeDeckStatusText(TapeDeckStatus status);

// The browser's title: the base title, and with a tape " - ", its name
// ("<Untitled Image>" when it has no file yet) and "*" when it is modified.
std::string TapeBrowserTitle(const std::string& base, bool tapePresent, const std::string& fullPath,
                             const std::string& displayPath, bool modified);

// "Block n / count" (n counting from 1), or "No Blocks" for an empty tape.
std::string TapeBlockPositionText(uint64_t index, uint64_t count);

// The kind of block the model's saves become on tape; none for a model that
// records nothing.
CassetteBlockType RecordedTapeBlockKind(Model model);

// Whether the model may record onto a tape holding these blocks: it records
// something, and every block is of that kind.
bool CanRecordOntoTape(Model model, const std::vector<CassetteBlock>& blocks);

// Spectrum and Jupiter Ace TAP blocks can be saved as a file of their own.
bool IsSingleSavableTapeBlock(CassetteBlockType type);
