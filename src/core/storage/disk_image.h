#pragma once

// One +3 floppy disk in memory: the tracks and sectors of a .dsk file in the
// standard ("MV - CPC") or extended CPC disk-image layout. The image is read
// whole when the disk goes into a drive and is always written back in the
// extended layout. The controller works on the fields directly: it looks
// tracks up by cylinder and side, and reads, writes and formats sectors.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/foundations/data_source.h"
#include "core/foundations/status.h"

// The machine's total T-state count at a read, write or format; empty when
// the sector has not been touched since loading.
using DiskAccessTime = std::optional<uint64_t>;

struct DiskSector {
  // The data; with several stored copies, all of them back to back.
  std::vector<uint8_t> data;
  DiskAccessTime lastAccess;
  uint8_t C = 0, H = 0, R = 0, N = 0;
  uint8_t ST1 = 0, ST2 = 0;
  uint8_t copies = 1;    // stored copies of the data
  uint8_t nextCopy = 0;  // the copy the next read returns
  bool written = false;  // the last access was a format or a write
};

struct DiskTrack {
  std::vector<DiskSector> sectors;  // in their order on the track
  uint16_t recordedSize = 0;        // bytes the track takes in the file
  uint16_t sectorSize = 0;          // 128 << min(N, 8)
  uint8_t track = 0;
  uint8_t side = 0;
  uint8_t sectorCount = 0;  // sectors declared for the track
  uint8_t gap = 0;
  uint8_t filler = 0;
  bool formatted = false;
};

class DiskImage {
 public:
  // The largest file a disk image is read from.
  static constexpr uint64_t kMaxFileSize = 2097152;
  static constexpr uint8_t kMaxTracks = 204;
  // The extended layout's track size table has one byte per logical track.
  static constexpr size_t kMaxLogicalTracks = 204;
  // Sector information entries that fit in a 256-byte Track-Info block.
  static constexpr size_t kMaxSectorsPerTrack = 29;

  DiskImage();
  ~DiskImage();
  DiskImage(const DiskImage& other);
  DiskImage& operator=(const DiskImage& other);

  // Replaces the image by the disk in `source`; a failed load leaves the
  // image empty.
  Status Load(std::shared_ptr<DataSource> source);
  // Decodes the source's loaded bytes.
  Status Parse(DataSource& source);
  // Empties the image (the disk is ejected).
  void Clear();

  // The logLevel arguments are the caller's FloppyLogLevel setting.

  // Copies the data of the first sector on (track, side) whose R is that of
  // `chrn` (C, H and N are not compared). False without such a sector.
  bool ReadSector(std::vector<uint8_t>& out, const uint8_t chrn[4], uint8_t track,
                  uint8_t side, DiskAccessTime time, int32_t logLevel = 0);
  // params: sector count, gap length, filler byte, size code N.
  void FormatTrack(const uint8_t params[4], uint8_t track, uint8_t side);
  // id: C, H, R, N, ST1, ST2. False when the track does not exist.
  bool FormatSector(const uint8_t id[6], uint8_t track, uint8_t side, uint8_t index,
                    DiskAccessTime time, int32_t logLevel = 0);
  // Formats the whole disk for its geometry: 40 tracks of one side (9
  // sectors a track) or two, or 80 tracks of two (18 sectors a track, as a
  // new double-sided disk has); locked, read_only (write-protected) or
  // unsupported for another geometry.
  Status Format(DiskAccessTime time, int32_t logLevel = 0);
  void FormatAllTracks(bool doubleSided, DiskAccessTime time, int32_t logLevel = 0);

  Status Save(const std::filesystem::path& path);
  Status SaveAs(const std::filesystem::path& path);
  // The whole image in the extended layout, as Save writes it. Refuses (and
  // logs) what the layout cannot hold: more than 204 logical tracks, a track
  // outside the geometry, more sectors than a Track-Info block lists, a
  // sector longer than 65535 bytes or a track block longer than 65280.
  Status Encode(std::vector<uint8_t>& out) const;

  // The first track with this cylinder and side, or null.
  DiskTrack* FindTrack(uint8_t track, uint8_t side);
  const DiskTrack* FindTrack(uint8_t track, uint8_t side) const;

  void GetStateText(std::vector<std::string>& lines) const;

  bool inserted = false;
  bool modified = false;
  bool writeProtected = false;
  bool locked = false;
  uint8_t tracks = 0;
  uint8_t sides = 0;
  std::string creator;
  std::vector<DiskTrack> trackList;
  std::shared_ptr<DataSource> source;

 private:
  Status ParseDiskInfo(const std::vector<uint8_t>& bytes, bool extended);
  Status ParseTrack(const std::vector<uint8_t>& bytes, bool extended, size_t index,
                    size_t offset);
  Status EncodeTrack(const DiskTrack& track, size_t index, std::vector<uint8_t>& out,
                     uint8_t& tableByte) const;

  // The standard layout's size of every track block, kept while parsing.
  uint16_t fixedTrackSize_ = 0;
};
