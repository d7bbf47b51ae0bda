/*
 * Converts storage media blocks between their stored bytes and the media fields of a
 * SnapshotImage. Reading enters through ReadSZXStorageBlock, which picks a helper by block id;
 * offsets count from the 8-byte block header, so block[8] is the first body byte. Helpers with
 * variable-length data have CheckBlockSize confirm the stored length before they touch that data.
 * No disk or tape is opened here: the result is names, flags and bytes in the image. The encoders
 * build one complete block per call.
 */
#include "core/snapshot/formats/szx_storage_blocks.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "core/foundations/compression.h"
#include "core/snapshot/formats/szx_codec.h"

namespace {

void Report(SnapshotDecodeListener& listener, int32_t severity, const std::string& text) {
  listener.Report(szxcodec::kReaderTag, severity, text, true);
}

// True when the body holds n bytes of data after the block's fixed fields;
// otherwise reports the shortage.
bool CheckBlockSize(SZXBlockId index, const uint8_t* block, uint64_t bodySize, uint64_t n,
                    SnapshotDecodeListener& listener) {
  // The sum is taken in 64 bits, so a stored length near 4 GB cannot wrap and pass. A DSK body has
  // 7 fixed bytes, so a 10-byte name needs a body of 17.
  const uint64_t offset = SZXBlockTable::DataOffset(index);
  if (bodySize >= offset + n) return true;
  std::string id;
  SZXIdText(block, id);
  Report(listener, 2,
         "Insufficient data in block " + id + ". Expected " + std::to_string(offset + n) +
             " bytes, but is only " + std::to_string(bodySize));
  return false;
}

// Text of stored bytes without the NULs that end it.
std::string TextWithoutTrailingNULs(const uint8_t* bytes, size_t length) {
  while (length > 0 && bytes[length - 1] == 0) --length;
  // NULs inside the text are kept; a field of nothing but NULs gives an empty string.
  return std::string(reinterpret_cast<const char*>(bytes), length);
}

std::string TrimPathSpace(const std::string& text) {
  static const char* kSpace = " \t\n\v\f\r";
  const size_t first = text.find_first_not_of(kSpace);
  // Text that is all spaces must leave here: substr throws when its start is npos.
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(kSpace) - first + 1);
}

// Reads two fixed bytes without a length check, relying on the caller having enforced the block's
// minimum size.
void ReadPlus3(const uint8_t* block, SnapshotImage& image, SnapshotDecodeListener& listener) {
  SnapshotFloppyDrives drives;
  drives.driveCount = block[8];
  drives.motorOn = block[9] != 0;
  Report(listener, 0,
         std::to_string(drives.driveCount) + " floppy drives are present, with power " +
             (drives.motorOn ? "on" : "off"));
  image.floppyDrives = drives;
}

Status ReadDisk(const uint8_t* block, uint64_t bodySize, SnapshotImage& image,
                SnapshotDecodeListener& listener) {
  const uint8_t drive = block[10];
  // Tested before the length, so a block for an unknown drive is skipped with ok even when its
  // name is cut short.
  if (drive > 1) {
    Report(listener, 1,
           "Invalid drive number in DSK: " + std::to_string(drive) + " . Ignoring this block.");
    return Status::ok;
  }
  const uint32_t n = SZXRead32(block + 11);
  if (!CheckBlockSize(SZXBlockId::dsk, block, bodySize, n, listener)) return Status::malformed;
  SnapshotDisk disk;
  disk.drive = drive;
  // Written without a NUL; one that came with it would name another file.
  disk.name = TextWithoutTrailingNULs(block + 15, n);
  Report(listener, 0,
         std::string("Drive ") + (drive == 0 ? "A" : "B") + ": disk file: " + disk.name);
  // A later block for the same drive takes its place.
  std::erase_if(image.disks, [&](const SnapshotDisk& d) { return d.drive == drive; });
  image.disks.push_back(std::move(disk));
  return Status::ok;
}

// The stored extension: text up to the first NUL, without what could make
// the tape's name a path.
std::string StoredExtension(const uint8_t* field) {
  // The field is 16 bytes and may have no NUL at all; find then gives npos and substr keeps the
  // whole text.
  std::string text = TextWithoutTrailingNULs(field, 16);
  text = text.substr(0, text.find('\0'));
  std::erase_if(text, [](char c) {
    // Where char is signed, bytes from 128 up are negative and would count as control characters
    // without this cast.
    const auto u = static_cast<unsigned char>(c);
    return u < 32 || u == 127 || c == '/' || c == '\\' || c == ':';
  });
  return text;
}

// Builds the tape in a local and moves it into the image last, so a failure leaves image.tape as
// it was.
Status ReadTape(const uint8_t* block, uint64_t bodySize, SnapshotImage& image,
                SnapshotDecodeListener& listener) {
  const uint32_t n = SZXRead32(block + 16);
  // Checked ahead of the branches because inflating, copying and reading a path all use n bytes
  // from offset 36.
  if (!CheckBlockSize(SZXBlockId::tape, block, bodySize, n, listener)) return Status::malformed;
  const uint16_t flags = SZXRead16(block + 10);
  const uint8_t* data = block + 36;
  SnapshotTape tape;
  tape.currentBlock = SZXRead16(block + 8);
  if ((flags & kSZXTapeEmbedded) != 0) {
    tape.embedded = true;
    tape.extension = StoredExtension(block + 20);
    Report(listener, 0, "Embedded tape image present: " + tape.extension);
    if ((flags & kSZXTapeCompressed) != 0) {
      // No larger than the deck would read from a file, whatever the
      // stored size says.
      const Status inflated = utils::ZlibInflate(data, n, tape.bytes, kSZXMaxTapeImage);
      if (inflated != Status::ok) {
        Report(listener, 2, "Unable to inflate the embedded tape image");
        return inflated;
      }
      // A wrong stored size is only a warning: the bytes that did inflate are kept, and their real
      // count is what the image carries.
      const uint32_t expected = SZXRead32(block + 12);
      if (tape.bytes.size() != expected) {
        Report(listener, 1,
               "Uncompressed embedded tape size (" + std::to_string(tape.bytes.size()) +
                   ") is not the expected size of " + std::to_string(expected));
      }
    } else {
      tape.bytes.assign(data, data + n);
    }
  } else {
    // NULs go first because TrimPathSpace does not strip them: a space before the padding would
    // otherwise stay.
    tape.path = TrimPathSpace(TextWithoutTrailingNULs(data, n));
  }
  image.tape = std::move(tape);
  return Status::ok;
}

}  // namespace

Status ReadSZXStorageBlock(SZXBlockId index, const uint8_t* block, uint64_t bodySize,
                           SnapshotImage& image, SnapshotDecodeListener& listener) {
  switch (index) {
    case SZXBlockId::plus3:
      ReadPlus3(block, image, listener);
      return Status::ok;
    case SZXBlockId::dsk:
      return ReadDisk(block, bodySize, image, listener);
    case SZXBlockId::tape:
      return ReadTape(block, bodySize, image, listener);
    default:
      return Status::bad_param;
  }
}

std::vector<uint8_t> EncodeSZXPlus3(const SnapshotFloppyDrives& drives) {
  // The size given is that of the body alone, so the two bytes land at offsets 8 and 9.
  auto block = MakeSZXBlock(SZXBlockId::plus3, 2);
  block[8] = drives.driveCount;
  block[9] = drives.motorOn ? 1 : 0;
  return block;
}

std::vector<uint8_t> EncodeSZXDisk(const SnapshotDisk& disk) {
  // The 7 bytes are flags (2), drive (1) and name length (4). A 10-character name gives a 17-byte
  // body and a 25-byte block.
  auto block = MakeSZXBlock(SZXBlockId::dsk, 7 + disk.name.size());
  block[10] = disk.drive;
  SZXWrite32(block.data() + 11, static_cast<uint32_t>(disk.name.size()));
  std::memcpy(block.data() + 15, disk.name.data(), disk.name.size());
  return block;
}

// A linked tape carries only its path, so `compress` matters just for an embedded one.
std::vector<uint8_t> EncodeSZXTape(const SnapshotTape& tape, bool compress) {
  if (!tape.embedded) return EncodeSZXLinkedTape(tape.currentBlock, tape.path);
  return EncodeSZXEmbeddedTape(tape.currentBlock, tape.extension, tape.bytes, compress);
}
