#include "media/tape_block_rows.h"

#include <algorithm>

#include "core/tape/tape_deck.h"
#include "gui_texts.h"

std::string TapeBlockDataText(const CassetteBlock& block) {
  const CassetteBlock::Bytes* bytes = block.GetDataBytes();
  if (bytes == nullptr || bytes->empty()) return {};
  static constexpr char kDigits[] = "0123456789ABCDEF";
  constexpr std::size_t kShown = 20;
  const std::size_t count = std::min(bytes->size(), kShown);
  std::string text;
  text.reserve(count * 3 + 3);
  for (std::size_t i = 0; i < count; ++i) {
    if (i != 0) text += ' ';
    text += kDigits[(*bytes)[i] >> 4];
    text += kDigits[(*bytes)[i] & 0x0F];
  }
  if (bytes->size() > kShown) text += "...";
  return text;
}

const char* TapeDeckStatusText(TapeDeckStatus status) {
  switch (status) {
    case TapeDeckStatus::playing: return "Playing";
    case TapeDeckStatus::paused: return "Paused";
    case TapeDeckStatus::recording: return "Recording";
    case TapeDeckStatus::stopped:
    default: return "Stopped";
  }
}

std::string TapeBrowserTitle(const std::string& base, bool tapePresent, const std::string& fullPath,
                             const std::string& displayPath, bool modified) {
  if (!tapePresent) return base;
  std::string title = base + " - " + (fullPath.empty() ? std::string(kUntitledImageName) : displayPath);
  if (modified) title += "*";
  return title;
}

std::string TapeBlockPositionText(uint64_t index, uint64_t count) {
  if (count == 0) return "No Blocks";
  return "Block " + std::to_string(index + 1) + " / " + std::to_string(count);
}

CassetteBlockType RecordedTapeBlockKind(Model model) {
  switch (model) {
    case Model::spectrum_16k:
    case Model::spectrum_48k:
    case Model::spectrum_128k:
    case Model::spectrum_plus2:
    case Model::spectrum_plus2A:
    case Model::spectrum_plus3: return CassetteBlockType::zx_spectrum;
    case Model::zx80: return CassetteBlockType::zx80;
    case Model::zx81: return CassetteBlockType::zx81;
    case Model::ace: return CassetteBlockType::jupiter_ace;
    default: return CassetteBlockType::none;
  }
}

bool CanRecordOntoTape(Model model, const std::vector<CassetteBlock>& blocks) {
  const CassetteBlockType kind = RecordedTapeBlockKind(model);
  if (kind == CassetteBlockType::none) return false;
  return std::all_of(blocks.begin(), blocks.end(),
                     [kind](const CassetteBlock& block) { return block.type == kind; });
}

bool IsSingleSavableTapeBlock(CassetteBlockType type) {
  return type == CassetteBlockType::zx_spectrum || type == CassetteBlockType::jupiter_ace;
}
