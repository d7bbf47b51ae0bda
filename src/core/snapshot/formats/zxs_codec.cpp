// The walk of a ZXS file's chunks into a snapshot image and its embedded
// media, without a machine.

#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <utility>

#include "core/foundations/formatting.h"
#include "core/snapshot/formats/snapshot_zxs.h"

namespace zxs {

namespace {

// Puts the value together byte by byte, low byte first, so neither the alignment of the pointer
// nor the byte order of the host matters. The caller has to know that the bytes are there.
uint16_t Word(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t Dword(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
         (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

// One walk over one file. Parse moves m_position from chunk to chunk, ProcessChunk picks the
// handler, and the handlers fill the image and the media. Chunk order matters: a header chunk sets
// the compression for the chunks after it, and the model it names starts the image afresh.
class ChunkWalker {
 public:
  ChunkWalker(const uint8_t* data, std::size_t length, SnapshotImage& image,
              EmbeddedMedia& media, SnapshotDecodeListener& listener)
      : m_data(data), m_length(length), m_image(image), m_media(media), m_listener(listener) {}

  // Both outputs are cleared first, so nothing of an earlier decode survives. On failure they hold
  // whatever the chunks before the bad one delivered.
  Status Parse() {
    m_image = SnapshotImage{};
    m_media = EmbeddedMedia{};
    if (m_length < kFileHeaderSize) {
      Message(2, "The file is only " + std::to_string(m_length) + " bytes in length.");
      return Status::malformed;
    }
    // The magics are read at fixed offsets, so the size check above has to come first.
    if (!CheckMagic(0, "RIFF") || !CheckMagic(8, "SNAP")) return Status::malformed;

    // A file without a header chunk loads as a 48K.
    m_position = kFileHeaderSize;
    // The listener hears of this 48K even if a header chunk names another model later, so OnModel
    // can be called several times in one walk.
    Status status = NewMachine(Model::spectrum_48k);
    if (status != Status::ok) return status;

    // The second condition catches the wrap-around of RemainingBytes. With 101 bytes of data and a
    // position of 102 the difference is 2^64 - 1, which is greater than 101, and the loop ends.
    while (status == Status::ok && RemainingBytes() >= kChunkHeaderSize &&
           RemainingBytes() <= m_length) {
      status = ProcessChunk();
    }
    // A last chunk of odd length whose pad byte is missing ends one byte
    // past the data: that is no leftover.
    const uint64_t remaining = m_position > m_length ? 0 : RemainingBytes();
    // Leftover bytes only give a warning and do not change the status. A chunk that failed ends
    // the loop as well, so this line can follow its error message.
    if (remaining != 0) {
      Message(1, "Unexpected bytes remaining after parsing all ZXS blocks: " +
                     std::to_string(remaining));
    }
    return status;
  }

 private:
  void Message(int32_t severity, const std::string& text, bool listed = true) {
    m_listener.Report(kReaderTag, severity, text, listed);
  }

  bool CheckMagic(std::size_t offset, const char* magic) {
    if (std::memcmp(m_data + offset, magic, 4) == 0) return true;
    Message(2, std::string("The file is missing the expected magic header ") + magic + ": " +
                   std::string(reinterpret_cast<const char*>(m_data + offset), 4));
    return false;
  }

  // A machine of the model replaces the one before, and with it what the
  // chunks before decoded for that machine.
  Status NewMachine(Model model) {
    // Registers, ports and RAM pages read so far go with the old image. The tape and m_compression
    // stay as they are, since neither belongs to the machine.
    m_image = SnapshotImage{};
    m_image.model = model;
    m_image.hasRegisters = false;
    m_media.disks = {};
    // The model is already in the image when the listener is asked. A refusal ends the whole walk.
    if (!m_listener.OnModel(model)) return Status::error_creating_machine;
    return Status::ok;
  }

  // Unsigned, so a position past the end gives a huge number and not a negative one; Parse tests
  // for that.
  uint64_t RemainingBytes() const { return static_cast<uint64_t>(m_length) - m_position; }

  // Parse calls this only with a whole chunk header left. The position moves past the header
  // before the length is judged, so the length is compared with the data bytes alone.
  Status ProcessChunk() {
    const uint8_t* header = m_data + m_position;
    const std::string id(reinterpret_cast<const char*>(header), 4);
    const uint32_t length = Dword(header + 4);
    m_position += kChunkHeaderSize;
    // Once this holds, a handler may read up to `length` bytes from `data`; each still checks that
    // its own layout fits in them.
    if (length > RemainingBytes()) {
      Message(2, "The " + id + " reported size " + std::to_string(length) +
                     " exceeds the remaining file size");
      return Status::malformed;
    }
    const uint8_t* data = m_data + m_position;
    Status status = Status::ok;
    if (id == "fmtz") {
      status = ReadHeaderChunk(data, length, id);
    } else if (id == "rZ80") {
      status = ReadRegistersChunk(data, length, id);
    } else if (id == "r048") {
      status = ReadULAChunk(data, length, id);
    } else if (id == "r128") {
      status = Read128Chunk(data, length, id);
    } else if (id == "r+3 ") {
      // Only ram0 to ram7 pass, so ReadRAMPage can turn the last character into a page number
      // without a range check.
      status = ReadPlus3Chunk(data, length, id);
    } else if (id.compare(0, 3, "ram") == 0 && id[3] >= '0' && id[3] <= '7') {
      status = ReadRAMPage(data, length, id);
    } else if (id == "tape") {
      status = ReadTapeChunk(data, length, id);
    } else if (id == "dsk0" || id == "dsk1") {
      status = ReadDiskChunk(data, length, id);
    } else if (id != "LIST") {
      // A LIST chunk is passed over without a message, and the chunks nested in it are not walked.
      Message(0, "Skipping unhandled chunk " + id);
    }
    // RIFF chunks are padded to an even length: a chunk of 5 bytes moves the position by 6. The
    // pad byte is not part of the stored length.
    m_position += length + (length & 1u);
    return status;
  }

  // The common refusal of a chunk shorter than its layout.
  bool TooShort(uint64_t length, uint64_t minimum, const std::string& id) {
    // True means the caller must give up. A longer chunk is accepted, and what follows the known
    // layout is ignored.
    if (length >= minimum) return false;
    Message(2, "The " + id + " chunk size " + std::to_string(length) +
                   " is smaller than expected (" + std::to_string(minimum) + ")");
    return true;
  }

  Status ReadHeaderChunk(const uint8_t* data, uint32_t length, const std::string& id) {
    if (TooShort(length, kHeaderChunkSize, id)) return Status::malformed;
    char version[16];
    // The minor number comes first in the file: bytes 5 and 1 print as 1.05.
    std::snprintf(version, sizeof version, "%u.%02u", data[1], data[0]);
    const uint16_t hardware = Word(data + 2);
    const uint16_t flags = Word(data + 4);
    const uint16_t compression = Word(data + 6);
    Message(0, std::string("   ZXS version: ") + version);
    Message(0, "Hardware model: " + utils::HexWord(hardware));
    Message(0, "Hardware flags: " + utils::HexWord(flags));
    Message(0, "   Compression: " + utils::HexWord(compression));
    if (compression != kStored && compression != kDeflated) {
      Message(2, "Unsupported compression type");
      return Status::unsupported;
    }
    // Kept before the model is looked at, so it applies to the following chunks even when the
    // hardware is not recognised.
    m_compression = compression;

    std::optional<bool> issue2;
    const Model model = ModelFromHardware(hardware, issue2);
    if (model == Model::none) {
      Message(1, "Unrecognised hardware model");
      // Not a failure: the walk goes on with the machine it has, which is the 48K from Parse if no
      // earlier header chunk replaced it.
      return Status::ok;
    }
    const Status status = NewMachine(model);
    if (status != Status::ok) return status;
    // Has to follow NewMachine, which resets the image and would wipe the value.
    m_image.issue2 = issue2;
    return Status::ok;
  }

  // The chunk's data as stored, or expanded from its deflate stream; `bound`
  // is the most the chunk can hold expanded.
  Status InflateChunk(const uint8_t* data, uint32_t length, const std::string& id,
                      uint64_t bound, std::vector<uint8_t>& output) {
    // Stored data is copied whole and `bound` is not applied to it; it limits only the size that a
    // compressed chunk declares.
    if (m_compression != kDeflated) {
      output.assign(data, data + length);
      return Status::ok;
    }
    // A header and at least two bytes of stream.
    if (length <= kZipChunkHeaderSize + 1) {
      Message(2, "Compressed chunk " + id + " size too small to contain ZIPCHUNKHEADER: " +
                     std::to_string(length));
      return Status::malformed;
    }
    const uint32_t crc = Dword(data + 4);
    const uint32_t expanded = Dword(data + 8);
    // Tested before the output is allocated, since the declared size is a 32-bit number straight
    // from the file.
    if (expanded > bound) {
      Message(2, "Compressed chunk " + id + " uncompressed size " + std::to_string(expanded) +
                     " exceeds the most it can hold (" + std::to_string(bound) + ")");
      return Status::malformed;
    }
    // A zlib stream around the raw deflate data, its checksum left zero: a
    // stream that ends gives a checksum error, which is accepted, and so
    // is one cut short; the CRC below judges the bytes.
    std::vector<uint8_t> stream;
    // The 6 extra bytes are the two of the zlib header and the four of the checksum.
    stream.reserve(length - kZipChunkHeaderSize + 6);
    // 0x78 0xDA is a valid zlib header: deflate with a 32 KB window, and 0x78DA is a multiple of
    // 31 as the format demands.
    stream.push_back(0x78);
    stream.push_back(0xDA);
    stream.insert(stream.end(), data + kZipChunkHeaderSize, data + length);
    stream.insert(stream.end(), 4, 0);
    output.assign(expanded, 0);
    // Holds the room in the output on the way in and the number of bytes written on the way out.
    uLongf produced = expanded;
    const int result = uncompress(output.data(), &produced, stream.data(),
                                  static_cast<uLong>(stream.size()));
    // A stream that expands past its declared size gives Z_BUF_ERROR and is refused here.
    if (result != Z_OK && result != Z_DATA_ERROR) {
      Message(2, "Unexpected zlib error while decompressing " + id + ": " +
                     std::to_string(result));
      return Status::compression_error;
    }
    // Bytes the stream did not produce count as zero.
    std::fill(output.begin() + static_cast<std::ptrdiff_t>(std::min<uLongf>(produced, expanded)),
              output.end(), 0);
    // The CRC runs over the full declared size, zero fill included, so a stream cut short passes
    // only if the bytes it lacks were zeros.
    const uint32_t actual =
        static_cast<uint32_t>(crc32(crc32(0L, Z_NULL, 0), output.data(),
                                    static_cast<uInt>(output.size())));
    if (actual != crc) {
      Message(2, "CRC checksum mismatch while decompressing " + id + ": Expected CRC " +
                     utils::HexDword(crc) + ", actual " + utils::HexDword(actual));
      return Status::compression_error;
    }
    return Status::ok;
  }

  Status ReadRegistersChunk(const uint8_t* d, uint32_t length, const std::string& id) {
    // 33 is the end of the last field read, the four T-state bytes at offset 29.
    if (TooShort(length, 33, id)) return Status::malformed;
    SnapshotRegisters& r = m_image.registers;
    r = SnapshotRegisters{};
    r.af = Word(d + 0);
    r.bc = Word(d + 2);
    r.de = Word(d + 4);
    r.hl = Word(d + 6);
    r.af2 = Word(d + 8);
    r.bc2 = Word(d + 10);
    r.de2 = Word(d + 12);
    r.hl2 = Word(d + 14);
    r.ix = Word(d + 16);
    r.iy = Word(d + 18);
    r.pc = Word(d + 20);
    r.sp = Word(d + 22);
    r.i = d[24];
    r.r = d[25];
    r.iff1 = d[26] != 0;
    r.iff2 = d[27] != 0;
    r.interruptMode = d[28];
    r.tstates = Dword(d + 29);
    // Set only here. A header chunk that comes later and names a known model clears it again, and
    // the registers with it.
    m_image.hasRegisters = true;
    return Status::ok;
  }

  Status ReadULAChunk(const uint8_t* d, uint32_t length, const std::string& id) {
    if (TooShort(length, 9, id)) return Status::malformed;
    Message(0, "Port $FE: " + utils::HexByte(d[0]));
    m_image.portFE = d[0];
    // The whole port byte is known now, not just the border colour in its low three bits.
    m_image.borderOnly = false;
    return Status::ok;
  }

  Status Read128Chunk(const uint8_t* d, uint32_t length, const std::string& id) {
    // Two port bytes and then sixteen sound chip registers make 18.
    if (TooShort(length, 18, id)) return Status::malformed;
    Message(0, "Port $7FFD: " + utils::HexByte(d[0]));
    Message(0, "Port $FFFD: " + utils::HexByte(d[1]));
    // On the 128K and +2 a write after one that locked the paging changes
    // nothing, as the port write would.
    const bool lockable =
        m_image.model == Model::spectrum_128k || m_image.model == Model::spectrum_plus2;
    // Bit 5 is the paging lock. On a 128K, a first chunk with 0x30 makes a second one with 0x10
    // leave the port at 0x30; on a +3 the second value replaces the first.
    if (!lockable || !m_image.port7FFD || (*m_image.port7FFD & 0x20) == 0) {
      m_image.port7FFD = d[0];
    }
    // Only the 128K family has the chip built in; the 48K takes none.
    if (SnapshotImage::Is128KFamily(m_image.model)) {
      SnapshotAY ay;
      ay.flags = 0;
      ay.selected = d[1];
      std::copy(d + 2, d + 18, ay.registers.begin());
      // The lock does not touch the sound chip: a repeated chunk replaces its state even where the
      // port value was kept.
      m_image.ay = ay;
    }
    return Status::ok;
  }

  Status ReadPlus3Chunk(const uint8_t* d, uint32_t length, const std::string& id) {
    if (TooShort(length, 1, id)) return Status::malformed;
    Message(0, "Port $1FFD: " + utils::HexByte(d[0]));
    // Written after every other chunk, whatever their order.
    m_image.port1FFD = d[0];
    return Status::ok;
  }

  Status ReadRAMPage(const uint8_t* data, uint32_t length, const std::string& id) {
    const uint8_t page = static_cast<uint8_t>(id[3] - '0');
    std::vector<uint8_t> bytes;
    const Status status = InflateChunk(data, length, id, kMaxRAMPage, bytes);
    if (status != Status::ok) return status;
    const std::string n = std::to_string(page);
    // A short page fails the load, while a long one is only clipped with a warning.
    if (bytes.size() < kRAMPageSize) {
      Message(2, "RAM page " + n + " contains only " + std::to_string(bytes.size()) + " bytes",
              false);
      return Status::malformed;
    }
    if (bytes.size() > kRAMPageSize) {
      Message(1,
              "RAM page " + n + " exceeds the expected size, so clipping to " +
                  std::to_string(kRAMPageSize) + " bytes",
              false);
      bytes.resize(kRAMPageSize);
    }
    // Comes after the expansion and the size check, so a damaged page fails the load even if the
    // model has no use for it.
    if (!SnapshotImage::ModelHasPage(m_image.model, page)) {
      Message(1, "Ignoring RAM page " + n + " data", false);
      return Status::ok;
    }
    m_image.ram[page] = std::move(bytes);
    return Status::ok;
  }

  Status ReadTapeChunk(const uint8_t* data, uint32_t length, const std::string& id) {
    std::vector<uint8_t> bytes;
    const Status status = InflateChunk(data, length, id, kMaxTapeChunk, bytes);
    if (status != Status::ok) return status;
    // Measured on the expanded bytes, not on the chunk's length in the file. The + 1 demands at
    // least one byte after the tape header.
    if (TooShort(bytes.size(), kTapeImageOffset + 1, id)) return Status::malformed;
    // In 64 bits: the image length may be anything up to 2^32 - 1.
    const uint64_t imageLength = Dword(bytes.data() + 8);
    if (kTapeImageOffset + imageLength > bytes.size()) {
      Message(2, "The " + id + " chunk tape image size " + std::to_string(imageLength) +
                     " exceeds the chunk size (" + std::to_string(bytes.size()) + ")");
      return Status::malformed;
    }
    // Bytes after the image are dropped, and a later tape chunk replaces an earlier one. An image
    // length of 0 still leaves a tape present, with no bytes in it.
    m_media.tape.emplace(bytes.begin() + kTapeImageOffset,
                         bytes.begin() + static_cast<std::ptrdiff_t>(kTapeImageOffset + imageLength));
    return Status::ok;
  }

  Status ReadDiskChunk(const uint8_t* data, uint32_t length, const std::string& id) {
    std::vector<uint8_t> bytes;
    // Expanded (and checked) even for a machine that has no drive.
    const Status status = InflateChunk(data, length, id, kMaxDiskImage, bytes);
    if (status != Status::ok) return status;
    // Judged by the model at this point of the walk, so a disk chunk ahead of the header chunk is
    // dropped.
    if (m_image.model != Model::spectrum_plus3) return Status::ok;
    m_media.disks[id[3] - '0'] = std::move(bytes);
    return Status::ok;
  }

  // Borrowed, not copied: the file's bytes have to outlive the walk.
  const uint8_t* m_data;
  std::size_t m_length;
  SnapshotImage& m_image;
  EmbeddedMedia& m_media;
  SnapshotDecodeListener& m_listener;
  // 64 bits wide, and may end one past m_length when the last pad byte is absent.
  uint64_t m_position = 0;
  // Before any header chunk, chunks are read as stored.
  uint16_t m_compression = kStored;
};

}  // namespace

// `issue2` gets a value only for the two 48K codes, which differ in nothing else; for other codes
// it is left empty. Model::none stands for an unknown code.
Model ModelFromHardware(uint16_t hardware, std::optional<bool>& issue2) {
  issue2.reset();
  switch (hardware) {
    case 0x10:
      issue2 = true;
      return Model::spectrum_48k;
    case 0x20:
      issue2 = false;
      return Model::spectrum_48k;
    case 0x30:
      return Model::spectrum_128k;
    case 0x40:
      return Model::spectrum_plus2;
    case 0x50:
      return Model::spectrum_plus2A;
    case 0x60:
      return Model::spectrum_plus3;
    default:
      return Model::none;
  }
}

// The walker lives only for this call, while the image and the media are written in place through
// references.
Status Decode(const uint8_t* bytes, std::size_t length, SnapshotImage& image,
              EmbeddedMedia& media, SnapshotDecodeListener& listener) {
  return ChunkWalker(bytes, length, image, media, listener).Parse();
}

}  // namespace zxs
