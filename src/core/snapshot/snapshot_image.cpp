/*
 * Gives decoders and machine code access to an image's RAM pages and add-on entries, and answers
 * which RAM pages a model has. The lookups return pointers or references into the image itself.
 */
#include "core/snapshot/snapshot_image.h"

#include <algorithm>

std::vector<uint8_t>& SnapshotImage::Page(uint8_t page) {
  std::vector<uint8_t>& bytes = ram[page];
  // Bytes already present are kept; a short page is padded with zeros and a longer one is cut to
  // size.
  bytes.resize(kPageSize, 0);
  return bytes;
}

const uint8_t* SnapshotImage::FindPage(uint8_t page) const {
  const auto it = ram.find(page);
  // A short page counts as absent, so a non-null answer always has kPageSize readable bytes.
  return it == ram.end() || it->second.size() < kPageSize ? nullptr : it->second.data();
}

SnapshotPeripheral* SnapshotImage::FindPeripheral(int32_t id) {
  for (SnapshotPeripheral& p : peripherals) {
    if (p.id == id) return &p;
  }
  return nullptr;
}

const SnapshotPeripheral* SnapshotImage::FindPeripheral(int32_t id) const {
  for (const SnapshotPeripheral& p : peripherals) {
    if (p.id == id) return &p;
  }
  return nullptr;
}

SnapshotPeripheral& SnapshotImage::AddPeripheral(int32_t id, int32_t parameter) {
  // An existing entry keeps its own parameter. The reference points into a vector, so adding
  // another entry may invalidate it.
  if (SnapshotPeripheral* found = FindPeripheral(id)) return *found;
  SnapshotPeripheral& added = peripherals.emplace_back();
  added.id = id;
  added.parameter = parameter;
  return added;
}

std::optional<uint8_t> SnapshotImage::SmallModelPage(Model model, uint16_t address) {
  static constexpr uint8_t kPages[4] = {255, 5, 2, 0};
  // The top two address bits choose the slot: 0x8000 gives 2, hence page 2, and 0xC000 gives 3,
  // hence page 0. The 255 marks the ROM slot.
  const uint8_t page = kPages[address >> 14];
  if (page == 255 || (model == Model::spectrum_16k && page != 5)) return std::nullopt;
  return page;
}

bool SnapshotImage::Is128KFamily(Model model) {
  return model == Model::spectrum_128k || model == Model::spectrum_plus2 ||
         model == Model::spectrum_plus2A || model == Model::spectrum_plus3;
}

bool SnapshotImage::ModelHasPage(Model model, uint8_t page) {
  // The 16K keeps the 48K's three pages, though only page 5 is mapped.
  if (model == Model::spectrum_16k || model == Model::spectrum_48k) {
    return page == 5 || page == 2 || page == 0;
  }
  if (Is128KFamily(model)) return page < 8;
  return false;
}
