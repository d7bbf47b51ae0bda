/*
 * Keeps a floppy disk in memory as a list of tracks with their sectors, and converts it from and
 * to .dsk files. Load fetches the bytes through the source object and passes them to Parse, which
 * chooses the standard or extended layout; ParseDiskInfo then reads the geometry and ParseTrack
 * each track, and a failure on the way leaves an empty disk. Sector reads and formatting work on
 * the track list directly, finding tracks by their recorded numbers. Save goes the other way
 * through Encode and EncodeTrack, and clears the modified flag only once the file is written.
 */
#include "core/storage/disk_image.h"

#include <fmt/format.h>

#include <algorithm>
#include <cstring>
#include <string_view>

#include "core/foundations/file_utils.h"
#include "core/foundations/formatting.h"
#include "core/foundations/velvy_log.h"

namespace {

constexpr std::string_view kDiskTag = "[DSKI] ";
constexpr int32_t kDiskLogMinimal = 1;
constexpr int32_t kDiskLogVerbose = 3;

// Only the first characters of the two headers tell the formats apart; tools
// differ in the rest ("EXTENDED CPC DSK FILE", other line ends), so an image
// is recognised by these alone, in the capitals every tool writes them in.
constexpr std::string_view kStandardSignature = "MV - CPC";
constexpr std::string_view kExtendedPrefix = "EXTENDED CPC DSK";
// The whole header written to an extended image.
constexpr std::string_view kExtendedSignature = "EXTENDED CPC DSK File\r\nDisk-Info\r\n";
constexpr std::string_view kTrackSignature = "Track-Info\r\n";
// The size of the Disk-Info block and of each Track-Info block, and also the unit in which the
// size table counts.
constexpr size_t kBlockSize = 256;
constexpr size_t kCreatorOffset = 0x22;
constexpr size_t kCreatorLength = 14;
// One byte per logical track, from here to the end of the 256-byte block: 0x100 - 0x34 leaves room
// for 204 entries.
constexpr size_t kSizeTableOffset = 0x34;
constexpr size_t kSectorInfoOffset = 0x18;
constexpr size_t kSectorInfoLength = 8;
// A track block may take at most 255 units of 256 bytes in the size table.
constexpr size_t kMaxTrackBlock = 255 * kBlockSize;

void LogDisk(int32_t severity, const std::string& text) {
  VelvyLog::Get().Log(severity, std::string(kDiskTag) + text);
}

// Gives 128 x 2^n bytes: code 2 is 512. Codes above 8 count as 8 (32768), which keeps the result
// within 16 bits.
uint16_t SizeOfCode(uint8_t n) { return static_cast<uint16_t>(128u << std::min<uint8_t>(n, 8)); }

std::string Chrn(const uint8_t chrn[4]) {
  return fmt::format("C:{:2}, H:{:2}, R:{:2}, N:{:2}", chrn[0], chrn[1], chrn[2], chrn[3]);
}

bool StartsWith(const std::vector<uint8_t>& bytes, size_t offset, std::string_view text) {
  // The offset is tested first, because the subtraction would wrap round for an offset past the
  // end.
  if (offset > bytes.size() || bytes.size() - offset < text.size()) return false;
  return std::memcmp(bytes.data() + offset, text.data(), text.size()) == 0;
}

}  // namespace

DiskImage::DiskImage() : source(std::make_shared<DataSource>()) {}
DiskImage::~DiskImage() = default;
// The copy shares the source object with the original, as only the pointer to it is copied.
DiskImage::DiskImage(const DiskImage& other) = default;
DiskImage& DiskImage::operator=(const DiskImage& other) = default;

void DiskImage::Clear() {
  // A new source object is made instead of emptying the old one, which a copy of this disk may
  // still hold.
  source = std::make_shared<DataSource>();
  inserted = modified = writeProtected = locked = false;
  tracks = sides = 0;
  creator.clear();
  trackList.clear();
}

// Matches the track and side numbers stored in the track, not its position in the list, and
// returns the first match. The pointer holds only until the track list is next changed.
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
                           uint8_t side, DiskAccessTime time, int32_t logLevel) {
  DiskTrack* t = FindTrack(track, side);
  if (!t) return false;
  for (auto& s : t->sectors) {
    // Only R selects the sector; the other ID bytes serve the log text. The first sector with that
    // R wins.
    if (s.R != chrn[2]) continue;
    if (s.copies > 1) {
      if (logLevel >= kDiskLogMinimal) {
        LogDisk(0, fmt::format("Reading sector copy #{} of {} for head {},track {}, {}", s.nextCopy,
                           s.copies, side, track, Chrn(chrn)));
      }
      // The copies lie one after another in data, and each read hands out the next. With 1536
      // bytes in 3 copies, successive reads start at 0, 512, 1024 and then 0 again. This relies on
      // data being an exact multiple of the copy count, which ParseTrack ensures.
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

// Params holds the sector count, gap, filler and size code, in that order. The track gets that
// many blank sectors without data; FormatSector then gives each its ID and contents.
void DiskImage::FormatTrack(const uint8_t params[4], uint8_t track, uint8_t side) {
  // The geometry always covers every formatted track, so a saved image holds
  // the track at its place. 255 tracks stand for "beyond the layout" (a track
  // numbered 255 cannot be counted in 8 bits); saving refuses it.
  tracks = static_cast<uint8_t>(std::max<int>(tracks, std::min<int>(track + 1, 255)));
  sides = static_cast<uint8_t>(std::max<int>(sides, std::min<int>(side + 1, 255)));
  DiskTrack* t = FindTrack(track, side);
  if (t) {
    t->sectors.clear();
  } else {
    // The list is kept in the order track x sides + side, so with 2 sides track 3, side 1 has key
    // 7 and goes before the first larger key. The geometry has to be raised before this, as the
    // key depends on sides. Going from one side to two turns the keys 0, 1, 2 into 0, 2, 4, so the
    // tracks already listed stay in order.
    const int key = track * sides + side;
    auto at = std::find_if(trackList.begin(), trackList.end(),
                           [&](const DiskTrack& x) { return x.track * sides + x.side > key; });
    t = &*trackList.insert(at, DiskTrack{});
  }
  t->formatted = true;
  t->sectorCount = params[0];
  t->gap = params[1];
  t->filler = params[2];
  t->sectorSize = SizeOfCode(params[3]);
  t->track = track;
  t->side = side;
  t->sectors.assign(params[0], DiskSector{});
  // Nine sectors of 512 bytes give 4608. The product is formed in 32 bits and capped, since large
  // counts and sizes exceed the 16-bit field.
  t->recordedSize =
      static_cast<uint16_t>(std::min<uint32_t>(params[0] * uint32_t{t->sectorSize}, 0xFFFF));
}

bool DiskImage::FormatSector(const uint8_t id[6], uint8_t track, uint8_t side, uint8_t index,
                             DiskAccessTime time, int32_t logLevel) {
  if (logLevel >= kDiskLogVerbose) {
    LogDisk(0, fmt::format("Formatting physical track {}, sector {}, head: {}, CHRN: {}", track, index,
                       side, Chrn(id)));
  }
  // FormatTrack must have run for this track, or it must come from a loaded image: the sector's
  // length and filler are taken from it.
  DiskTrack* t = FindTrack(track, side);
  if (!t) return false;
  while (t->sectors.size() <= index) t->sectors.emplace_back();
  // An index past the count given to FormatTrack has just extended the list, so the reference is
  // taken only now; growing the list could have moved the sectors.
  DiskSector& s = t->sectors[index];
  s.C = id[0];
  s.H = id[1];
  s.R = id[2];
  s.N = id[3];
  s.ST1 = id[4];
  s.ST2 = id[5];
  // The length follows the track's size code, whatever N the sector's own ID carries.
  s.data.assign(t->sectorSize, t->filler);
  // Formatting leaves one version of the data, even where a loaded image held several.
  s.copies = 1;
  s.nextCopy = 0;
  s.written = true;
  s.lastAccess = time;
  modified = true;
  return true;
}

void DiskImage::FormatAllTracks(bool doubleSided, DiskAccessTime time, int32_t logLevel) {
  const uint8_t count = doubleSided ? 18 : 9;
  // The limits are taken once, since FormatTrack writes to tracks and sides while the loops run.
  const uint8_t trackCount = tracks;
  const uint8_t sideCount = sides;
  for (uint8_t t = 0; t < trackCount; ++t) {
    for (uint8_t s = 0; s < sideCount; ++s) {
      // Gap 0x2A, filler 0xE5 and size code 2, which makes 512-byte sectors. The IDs below use the
      // same code and number the sectors from 1.
      const uint8_t params[4] = {count, 0x2A, 0xE5, 2};
      FormatTrack(params, t, s);
      for (uint8_t k = 0; k < count; ++k) {
        const uint8_t id[6] = {t, s, static_cast<uint8_t>(k + 1), 2, 0, 0};
        FormatSector(id, t, s, k, time, logLevel);
      }
    }
  }
}

Status DiskImage::Format(DiskAccessTime time, int32_t logLevel) {
  // A disk that is both locked and write protected reports locked.
  if (locked) return Status::locked;
  if (writeProtected) return Status::read_only;
  // The geometries a new disk is made with (40 tracks, one side or two) and
  // the double-sided 80-track disk.
  if (!((sides == 1 && tracks == 40) || (sides == 2 && (tracks == 40 || tracks == 80)))) {
    LogDisk(0, fmt::format("Cannot format a disk with {} sides and {} tracks", sides, tracks));
    return Status::unsupported;
  }
  // The old contents go only after every check has passed, so a refused format leaves the disk as
  // it was. The geometry stays, and sets how many tracks are made.
  trackList.clear();
  FormatAllTracks(sides != 1, time, logLevel);
  return Status::ok;
}

// ---------------------------------------------------------------------------
// Reading .dsk files

Status DiskImage::Load(std::shared_ptr<DataSource> newSource) {
  // The previous disk is dropped before anything is checked, so it is gone even when the new
  // source is null or fails to load.
  Clear();
  if (!newSource) return Status::bad_param;
  source = std::move(newSource);
  source->SetWantedExtensions({".dsk"});
  const Status read = source->LoadInto(source->GetData(), kMaxFileSize);
  if (read != Status::ok) {
    Clear();
    return read;
  }
  const Status parsed = Parse(*source);
  // A failed parse can leave a geometry and some of the tracks behind; Clear removes them along
  // with the source.
  if (parsed != Status::ok) {
    Clear();
    return parsed;
  }
  inserted = true;
  modified = false;
  return Status::ok;
}

Status DiskImage::Parse(DataSource& from) {
  const std::vector<uint8_t>& bytes = from.GetData();
  Status status;
  // This check also lets ParseDiskInfo read every field and table entry of the first 256 bytes
  // without testing the length again.
  if (bytes.size() < kBlockSize) {
    LogDisk(2, fmt::format("The disk image size ({}) is too small to be valid.", bytes.size()));
    status = Status::bad_size;
  } else if (StartsWith(bytes, 0, kStandardSignature)) {
    status = ParseDiskInfo(bytes, false);
  } else if (StartsWith(bytes, 0, kExtendedPrefix)) {
    status = ParseDiskInfo(bytes, true);
  } else {
    LogDisk(2, "Unrecognised .dsk header");
    status = Status::unsupported;
  }
  // Only a file image can be written back in place.
  if (from.GetKind() == DataSourceKind::ArchiveMember || from.IsReadOnly()) writeProtected = true;
  return status;
}

Status DiskImage::ParseDiskInfo(const std::vector<uint8_t>& bytes, bool extended) {
  creator.clear();
  // The name ends at the first zero byte or after 14 characters, so a field filled to the end
  // needs no terminator.
  for (size_t k = 0; k < kCreatorLength && bytes[kCreatorOffset + k] != 0; ++k) {
    creator.push_back(static_cast<char>(bytes[kCreatorOffset + k]));
  }
  trackList.clear();
  tracks = bytes[0x30];
  sides = bytes[0x31];
  // Low byte first, and used only by the standard layout, where all tracks have one size. Bytes
  // 0x00, 0x13 give 4864: a 256-byte Track-Info block and nine 512-byte sectors.
  fixedTrackSize_ = static_cast<uint16_t>(bytes[0x32] | (bytes[0x33] << 8));
  if (tracks == 0 || tracks > kMaxTracks) {
    LogDisk(2, fmt::format("The disk image has an invalid number of tracks ({})", tracks));
    return Status::malformed;
  }
  if (sides == 0 || sides > 2) {
    LogDisk(2, fmt::format("The disk image has an invalid number of sides ({})", sides));
    return Status::malformed;
  }
  const size_t logical = size_t{tracks} * sides;
  // The size table ends with the Disk-Info block: a longer table would be
  // read from the first track's data.
  if (extended && logical > kMaxLogicalTracks) {
    LogDisk(2, fmt::format("The disk image has {} logical tracks, more than its track size table "
                       "describes ({})",
                       logical, kMaxLogicalTracks));
    return Status::malformed;
  }
  trackList.resize(logical);

  std::vector<size_t> offsets(logical);
  size_t total = kBlockSize;
  for (size_t i = 0; i < logical; ++i) {
    // An extended table entry counts units of 256 bytes, so 0x13 is 4864 bytes and the largest
    // entry, 255, is 65280, which still fits recordedSize.
    const size_t size = extended ? bytes[kSizeTableOffset + i] * kBlockSize : fixedTrackSize_;
    trackList[i].recordedSize = static_cast<uint16_t>(size);
    offsets[i] = total;
    total += size;
    // Testing after each addition proves that every track block lies within the file before the
    // first one is parsed.
    if (total > bytes.size()) {
      LogDisk(2, fmt::format("The data for track {} would go off the end of the disk image.", i));
      return Status::malformed;
    }
  }
  for (size_t i = 0; i < logical; ++i) {
    const Status status = ParseTrack(bytes, extended, i, offsets[i]);
    if (status != Status::ok) return status;
  }
  return Status::ok;
}

Status DiskImage::ParseTrack(const std::vector<uint8_t>& bytes, bool extended, size_t index,
                             size_t offset) {
  DiskTrack& t = trackList[index];
  // Size 0 marks an unformatted track. It takes no bytes in the file, so its numbers come from its
  // position: index 5 on two sides is track 2, side 1.
  if (t.recordedSize == 0) {
    t.track = static_cast<uint8_t>(index / sides);
    t.side = static_cast<uint8_t>(index % sides);
    t.sectorCount = 0;
    t.gap = 0;
    t.formatted = false;
    return Status::ok;
  }
  if (!StartsWith(bytes, offset, kTrackSignature)) {
    LogDisk(2, "Bad or missing track info signature");
    return Status::malformed;
  }
  // StartsWith has already shown that the offset is within the file, so the subtraction cannot
  // wrap. The fields read next end at 0x17.
  if (bytes.size() - offset < kSectorInfoOffset) {
    LogDisk(2, fmt::format("The track information of track {} exceeds the length of the disk image",
                       index));
    return Status::malformed;
  }
  const uint8_t* info = bytes.data() + offset;
  t.formatted = true;
  // These numbers are taken as recorded and may differ from the track's position; Encode allows
  // for that when saving.
  t.track = info[0x10];
  t.side = info[0x11];
  t.sectorSize = SizeOfCode(info[0x14]);
  t.sectorCount = info[0x15];
  t.gap = info[0x16];
  t.filler = info[0x17];
  t.sectors.assign(t.sectorCount, DiskSector{});

  // Sector data starts after the full 256-byte Track-Info block, however few sectors it lists.
  size_t data = offset + kBlockSize;
  for (size_t k = 0; k < t.sectorCount; ++k) {
    const size_t entryAt = offset + kSectorInfoOffset + k * kSectorInfoLength;
    if (entryAt + kSectorInfoLength > bytes.size()) {
      LogDisk(2, fmt::format("The sector information for sector #{}, track {} exceeds the length of "
                         "the disk image",
                         k, index));
      return Status::malformed;
    }
    const uint8_t* entry = bytes.data() + entryAt;
    DiskSector& s = t.sectors[k];
    s.C = entry[0];
    s.H = entry[1];
    s.R = entry[2];
    s.N = entry[3];
    s.ST1 = entry[4];
    s.ST2 = entry[5];
    const size_t size = SizeOfCode(s.N);
    // The extended layout records the stored length of each sector; in the standard layout it
    // follows from N.
    const size_t stored = extended ? size_t{entry[6]} | (size_t{entry[7]} << 8) : size;
    size_t copies = 1;
    // A stored length that is a whole multiple of the sector size means several versions of the
    // data: 1536 bytes for a 512-byte sector are 3 copies. Any other excess, such as 600 bytes,
    // counts as one copy.
    if (stored > size && stored % size == 0) copies = stored / size;
    // The count is kept in 8 bits: at most 255 copies (only 128-byte
    // sectors stored 256 times or more reach the limit).
    s.copies = static_cast<uint8_t>(std::min<size_t>(copies, 255));
    if (s.copies > 1) {
      LogDisk(0, fmt::format("The data for track {}, sector {} contains {} versions of its data", index,
                         s.R, s.copies));
    }
    const size_t wanted = size_t{s.copies} * size;
    const size_t take = std::min(stored, wanted);
    // Only the bytes to be kept must be present. The position may already be past the end, because
    // it moves on by the full stored length, so that is tested before the subtraction.
    if (data > bytes.size() || bytes.size() - data < take) {
      LogDisk(2, fmt::format("The data for sector #{}, track {} exceeds the length of the disk image",
                         k, index));
      return Status::malformed;
    }
    s.data.assign(bytes.begin() + static_cast<std::ptrdiff_t>(data),
                  bytes.begin() + static_cast<std::ptrdiff_t>(data + take));
    // A sector stored short is completed with the filler: 100 bytes of 512 gain 412. The data thus
    // always measures copies x size.
    if (s.data.size() < wanted) s.data.resize(wanted, t.filler);
    // Moves on by the stored length, not the part kept, so the 88 surplus bytes of a 600-byte
    // entry for a 512-byte sector are skipped.
    data += stored;
  }
  return Status::ok;
}

// ---------------------------------------------------------------------------
// Writing .dsk files (always the extended layout)

Status DiskImage::EncodeTrack(const DiskTrack& t, size_t index, std::vector<uint8_t>& out,
                              uint8_t& tableByte) const {
  // All the size checks come before the output grows, so a refused track adds nothing to it.
  if (t.sectors.size() > kMaxSectorsPerTrack) {
    LogDisk(2, fmt::format("Cannot save track {}: its {} sectors do not fit in a Track-Info block",
                       index, t.sectors.size()));
    return Status::too_big;
  }
  size_t length = kBlockSize;
  for (const auto& s : t.sectors) {
    // The sector entry has only 16 bits for the length, and all copies count towards it.
    if (s.data.size() > 0xFFFF) {
      LogDisk(2, fmt::format("Cannot save track {}: a sector holds {} bytes, more than a disk image "
                         "records",
                         index, s.data.size()));
      return Status::too_big;
    }
    length += s.data.size();
  }
  // Blocks are padded to whole units of 256 bytes, so the size table finds
  // the next block where it is written.
  const size_t padded = (length + kBlockSize - 1) / kBlockSize * kBlockSize;
  if (padded > kMaxTrackBlock) {
    LogDisk(2, fmt::format("Cannot save track {}: its {} bytes exceed the largest track block ({})",
                       index, length, kMaxTrackBlock));
    return Status::too_big;
  }
  const size_t at = out.size();
  out.resize(at + padded, 0);
  // Taken after the resize, which may move the buffer.
  uint8_t* block = out.data() + at;
  std::memcpy(block, kTrackSignature.data(), kTrackSignature.size());
  block[0x10] = t.track;
  block[0x11] = t.side;
  uint8_t n = 0;
  // The track header has a single size code. A track without sectors gets the smallest code that
  // covers its sector size; otherwise the largest N among the sectors is used.
  if (t.sectors.empty()) {
    while (n < 8 && SizeOfCode(n) < t.sectorSize) ++n;
  } else {
    for (const auto& s : t.sectors) n = std::max(n, s.N);
  }
  block[0x14] = n;
  block[0x15] = static_cast<uint8_t>(t.sectors.size());
  block[0x16] = t.gap;
  block[0x17] = t.filler;
  size_t data = kBlockSize;
  for (size_t k = 0; k < t.sectors.size(); ++k) {
    const DiskSector& s = t.sectors[k];
    uint8_t* entry = block + kSectorInfoOffset + k * kSectorInfoLength;
    entry[0] = s.C;
    entry[1] = s.H;
    entry[2] = s.R;
    entry[3] = s.N;
    entry[4] = s.ST1;
    entry[5] = s.ST2;
    // The length covers all copies, so a reload divides it by the sector size and finds the same
    // number of them.
    entry[6] = static_cast<uint8_t>(s.data.size() & 0xFF);
    entry[7] = static_cast<uint8_t>(s.data.size() >> 8);
    if (!s.data.empty()) std::memcpy(block + data, s.data.data(), s.data.size());
    data += s.data.size();
  }
  // A written track takes at least one unit, so its entry is never 0, the mark of an unformatted
  // track.
  tableByte = static_cast<uint8_t>(padded / kBlockSize);
  return Status::ok;
}

Status DiskImage::Encode(std::vector<uint8_t>& out) const {
  out.clear();
  const size_t logical = size_t{tracks} * sides;
  if (logical == 0) {
    LogDisk(2, "Cannot save a disk without tracks");
    return Status::no_media;
  }
  if (sides > 2 || logical > kMaxLogicalTracks) {
    LogDisk(2, fmt::format("Cannot save a disk with {} sides and {} tracks: a disk image holds at most "
                       "{} tracks in all on 1 or 2 sides",
                       sides, tracks, kMaxLogicalTracks));
    return Status::unsupported;
  }

  // Each track goes to its place, track x sides + side, so a reload finds it
  // where it was. An image read from a file whose Track-Info blocks number
  // the tracks otherwise keeps its file order instead.
  std::vector<const DiskTrack*> slots(logical, nullptr);
  bool byNumber = true;
  for (const auto& t : trackList) {
    if (!t.formatted) continue;
    // On two sides, track 3, side 1 goes to slot 7. The range tests below must come before the
    // look at slots[key], as a number outside the geometry could give a key past the end. Two
    // tracks with the same numbers also end the attempt.
    const size_t key = size_t{t.track} * sides + t.side;
    if (t.track >= tracks || t.side >= sides || slots[key]) {
      byNumber = false;
      break;
    }
    slots[key] = &t;
  }
  if (!byNumber) {
    if (trackList.size() > logical) {
      LogDisk(2, fmt::format("Cannot save the disk: {} tracks do not fit its geometry of {} sides and "
                         "{} tracks",
                         trackList.size(), sides, tracks));
      return Status::unsupported;
    }
    // Drops the slots filled before the numbering proved unusable.
    std::fill(slots.begin(), slots.end(), nullptr);
    for (size_t i = 0; i < trackList.size(); ++i) {
      if (trackList[i].formatted) slots[i] = &trackList[i];
    }
  }

  out.assign(kBlockSize, 0);
  std::memcpy(out.data(), kExtendedSignature.data(), kExtendedSignature.size());
  // The creator field is 14 bytes, so a longer name is cut; a shorter one leaves zeros behind it.
  // The creator read from a loaded file is not written back.
  const std::string name = ProductNameText.substr(0, kCreatorLength);
  std::memcpy(out.data() + kCreatorOffset, name.data(), name.size());
  out[0x30] = tracks;
  out[0x31] = sides;
  for (size_t i = 0; i < logical; ++i) {
    // An empty slot keeps table entry 0 and adds no block, so it loads again as an unformatted
    // track.
    if (!slots[i]) continue;
    uint8_t tableByte = 0;
    // Blocks are appended in slot order, which has to match the table because a reader finds each
    // block by adding up the sizes before it.
    const Status status = EncodeTrack(*slots[i], i, out, tableByte);
    if (status != Status::ok) {
      out.clear();
      return status;
    }
    // Set through the vector after the call, since EncodeTrack may have moved the buffer.
    out[kSizeTableOffset + i] = tableByte;
  }
  return Status::ok;
}

Status DiskImage::Save(const std::filesystem::path& path) {
  std::vector<uint8_t> bytes;
  // The whole image is built in memory first, so a disk that cannot be encoded never touches the
  // file.
  const Status encoded = Encode(bytes);
  if (encoded != Status::ok) return encoded;
  // The bytes go to a new file that then replaces the old one: a failed
  // write leaves the old image as it was.
  const Status written = utils::WriteFileBytes(path, bytes, utils::ReplacementKind{"disk image"});
  if (written != Status::ok) return written;
  modified = false;
  return Status::ok;
}

Status DiskImage::SaveAs(const std::filesystem::path& path) {
  const Status status = Save(path);
  if (status != Status::ok) return status;
  // The disk takes the new path only after a successful save. The old source object is left alone,
  // as a copy of this disk may share it.
  auto saved = std::make_shared<DataSource>();
  saved->SetPath(path);
  source = std::move(saved);
  return Status::ok;
}

void DiskImage::GetStateText(std::vector<std::string>& lines) const {
  auto flag = [](bool value) { return std::string(value ? "true" : "false"); };
  lines.push_back("     Disk Inserted: " + flag(inserted));
  // Without a disk the first line is the whole report.
  if (!inserted) return;
  lines.push_back("             Sides: " + std::to_string(sides));
  lines.push_back("            Tracks: " + std::to_string(tracks));
  lines.push_back("     Disk Modified: " + flag(modified));
  lines.push_back("   Write Protected: " + flag(writeProtected));
  lines.push_back("      Image Locked: " + flag(locked));
  lines.push_back("     Image Creator: " + creator);
  lines.push_back("      Image Source: " + (source ? source->GetDisplayPath() : std::string()));
}
