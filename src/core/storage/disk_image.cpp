#include "core/storage/disk_image.h"

#include <algorithm>

DiskImage::DiskImage() : source(std::make_shared<DataSource>()) {}
DiskImage::~DiskImage() = default;
DiskImage::DiskImage(const DiskImage& other) = default;
DiskImage& DiskImage::operator=(const DiskImage& other) = default;

void DiskImage::Clear() {
  source = std::make_shared<DataSource>();
  inserted = modified = writeProtected = locked = false;
  tracks = sides = 0;
  creator.clear();
  trackList.clear();
}

DiskTrack* DiskImage::FindTrack(uint8_t track, uint8_t side) {
  for (auto& t : trackList) {
    if (t.track == track && t.side == side) return &t;
  }
  return nullptr;
}

const DiskTrack* DiskImage::FindTrack(uint8_t track, uint8_t side) const {
  return const_cast<DiskImage*>(this)->FindTrack(track, side);
}

bool DiskImage::ReadSector(std::vector<uint8_t>& out, const uint8_t chrn[4], uint8_t track,
                           uint8_t side, DiskAccessTime time) {
  DiskTrack* t = FindTrack(track, side);
  if (!t) return false;
  for (auto& s : t->sectors) {
    if (s.R != chrn[2]) continue;
    if (s.copies > 1) {
      const size_t length = s.data.size() / s.copies;
      const auto first = s.data.begin() + static_cast<std::ptrdiff_t>(length * s.nextCopy);
      out.assign(first, first + static_cast<std::ptrdiff_t>(length));
      s.nextCopy = static_cast<uint8_t>((s.nextCopy + 1) % s.copies);
    } else {
      out = s.data;
    }
    s.written = false;
    s.lastAccess = time;
    return true;
  }
  return false;
}

void DiskImage::FormatTrack(const uint8_t params[4], uint8_t track, uint8_t side) {
  DiskTrack* t = FindTrack(track, side);
  if (t) {
    t->sectors.clear();
  } else {
    const int key = track * std::max<int>(sides, 1) + side;
    auto at = std::find_if(trackList.begin(), trackList.end(), [&](const DiskTrack& x) {
      return x.track * std::max<int>(sides, 1) + x.side > key;
    });
    t = &*trackList.insert(at, DiskTrack{});
  }
  t->formatted = true;
  t->sectorCount = params[0];
  t->gap = params[1];
  t->filler = params[2];
  t->sectorSize = static_cast<uint16_t>(128u << std::min<uint8_t>(params[3], 8));
  t->track = track;
  t->side = side;
  t->sectors.assign(params[0], DiskSector{});
  t->recordedSize = static_cast<uint16_t>(params[0] * t->sectorSize);
}

bool DiskImage::FormatSector(const uint8_t id[6], uint8_t track, uint8_t side, uint8_t index,
                             DiskAccessTime time) {
  DiskTrack* t = FindTrack(track, side);
  if (!t) return false;
  while (t->sectors.size() <= index) t->sectors.emplace_back();
  DiskSector& s = t->sectors[index];
  s.C = id[0];
  s.H = id[1];
  s.R = id[2];
  s.N = id[3];
  s.ST1 = id[4];
  s.ST2 = id[5];
  s.data.assign(t->sectorSize, t->filler);
  s.copies = 1;
  s.nextCopy = 0;
  s.written = true;
  s.lastAccess = time;
  modified = true;
  return true;
}

void DiskImage::FormatAllTracks(bool doubleSided, DiskAccessTime time) {
  const uint8_t count = doubleSided ? 18 : 9;
  for (uint8_t t = 0; t < tracks; ++t) {
    for (uint8_t s = 0; s < sides; ++s) {
      const uint8_t params[4] = {count, 0x2A, 0xE5, 2};
      FormatTrack(params, t, s);
      for (uint8_t k = 0; k < count; ++k) {
        const uint8_t id[6] = {t, s, static_cast<uint8_t>(k + 1), 2, 0, 0};
        FormatSector(id, t, s, k, time);
      }
    }
  }
}

// Reading and writing .dsk files, whole-disk formatting and the state text
// follow in their own change.
Status DiskImage::Load(std::shared_ptr<DataSource>) { return Status::not_implemented; }
Status DiskImage::Parse(DataSource&) { return Status::not_implemented; }
Status DiskImage::Format(DiskAccessTime) { return Status::not_implemented; }
Status DiskImage::Save(const std::filesystem::path&) { return Status::not_implemented; }
Status DiskImage::SaveAs(const std::filesystem::path&) { return Status::not_implemented; }
void DiskImage::GetStateText(std::vector<std::string>& lines) const {
  lines.push_back(std::string("     Disk Inserted: ") + (inserted ? "true" : "false"));
}
