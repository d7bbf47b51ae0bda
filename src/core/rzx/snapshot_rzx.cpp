// The RZX reader: the block walk, the snapshot blocks and frame playback.

#include "core/rzx/snapshot_rzx.h"

#include <zlib.h>

#include <cctype>
#include <cstdio>
#include <limits>

#include "core/foundations/compression.h"
#include "core/foundations/formatting.h"
#include "core/foundations/text_utils.h"
#include "core/foundations/velvy_log.h"
#include "core/machine/breakpoint.h"
#include "core/machine/machine.h"
#include "core/snapshot/snapshot_codec.h"
#include "core/snapshot/snapshot_factory.h"
#include "core/z80/z80.h"

// The frame data of the open input recording block, read frame by frame.
struct RZXFrameStream {
  const uint8_t* data = nullptr;  // the block's frame data (not owned)
  // The size as stored in the file, so the packed size when the data is compressed.
  uint32_t length = 0;
  bool compressed = false;
  uint32_t position = 0;  // bytes taken (uncompressed data)
  bool ended = false;  // nothing more comes from the data (a byte read ahead may be left)
  // Stays false for uncompressed data and when inflateInit2 fails. ReadOn then gives nothing for a
  // compressed block, and the destructor has no inflater to end.
  bool inflaterReady = false;
  // Zeroed, so zalloc, zfree and opaque are null and zlib uses its own allocator.
  z_stream inflater{};

  RZXFrameStream(const uint8_t* bytes, uint32_t size, bool packed)
      : data(bytes), length(size), compressed(packed) {
    if (!compressed) return;
    // next_in isn't declared const in every build of zlib, hence the cast; inflate only reads
    // through it.
    inflater.next_in = const_cast<Bytef*>(data);
    inflater.avail_in = length;
    // 15 window bits select the zlib format with the largest window, 32 KB.
    inflaterReady = inflateInit2(&inflater, 15) == Z_OK;
  }
  ~RZXFrameStream() {
    if (inflaterReady) inflateEnd(&inflater);
  }
  // A copy would share the inflater's internal state, and both destructors would then end it.
  RZXFrameStream(const RZXFrameStream&) = delete;
  RZXFrameStream& operator=(const RZXFrameStream&) = delete;

  // Reads up to n bytes; answers how many came.
  uint32_t Read(uint8_t* out, uint32_t n) {
    if (n == 0) return 0;
    if (lookahead >= 0) {
      // The byte kept by HasMore goes out first. With one kept and n = 4, that byte is followed by
      // up to three from ReadOn.
      out[0] = static_cast<uint8_t>(lookahead);
      lookahead = -1;
      return 1 + ReadOn(out + 1, n - 1);
    }
    return ReadOn(out, n);
  }

  // Whether a byte is still to come (it is read ahead and kept).
  bool HasMore() {
    // Asking again takes no further byte, so HasMore can be called any number of times between
    // reads.
    if (lookahead >= 0) return true;
    uint8_t byte = 0;
    if (ReadOn(&byte, 1) != 1) return false;
    lookahead = byte;
    return true;
  }

  // Whether every byte has been taken.
  bool AtEnd() const { return ended && lookahead < 0; }
  // For compressed data this counts the packed bytes taken in, the same unit as length, so the two
  // can be set against each other as a percentage.
  uint64_t Consumed() const { return compressed ? inflater.total_in : position; }

 private:
  int32_t lookahead = -1;  // a byte read ahead by HasMore; -1 when none

  uint32_t ReadOn(uint8_t* out, uint32_t n) {
    if (ended || n == 0) return 0;
    if (compressed) {
      if (!inflaterReady) {
        ended = true;
        return 0;
      }
      inflater.next_out = out;
      inflater.avail_out = n;
      // One call is enough: the whole block was handed over as input at the start, so the output
      // falls short of n only when the data ends or is damaged.
      const int rc = inflate(&inflater, Z_NO_FLUSH);
      const uint32_t produced = n - inflater.avail_out;
      // The end of the stream may arrive together with the last bytes. It is noted here, and those
      // bytes are still returned below.
      if (rc == Z_STREAM_END || (rc != Z_OK && rc != Z_BUF_ERROR)) ended = true;
      if (rc != Z_OK && rc != Z_STREAM_END && rc != Z_BUF_ERROR) return 0;
      // Covers data cut short: inflate then has no input left and answers Z_BUF_ERROR with nothing
      // produced. Without this AtEnd would stay false.
      if (produced == 0) ended = true;
      return produced;
    }
    // position never passes length, as each read takes at most what is left, so the subtraction
    // can't wrap.
    const uint32_t take = std::min(n, length - position);
    if (take == 0) {
      ended = true;
      return 0;
    }
    std::copy(data + position, data + position + take, out);
    position += take;
    return take;
  }
};

namespace {

// 32 MiB. Limits both an inflated embedded snapshot and an external snapshot file.
constexpr uint64_t kMaxSnapshotSize = 33554432;

// Low byte first, put together byte by byte so that the address needs no alignment: 1D 00 00 00
// gives 29. The caller must know that four bytes are there.
uint32_t Read32(const uint8_t* at) {
  return static_cast<uint32_t>(at[0]) | (static_cast<uint32_t>(at[1]) << 8) |
         (static_cast<uint32_t>(at[2]) << 16) | (static_cast<uint32_t>(at[3]) << 24);
}

uint16_t Read16(const uint8_t* at) { return static_cast<uint16_t>(at[0] | (at[1] << 8)); }

// A number right-aligned in two characters.
std::string Width2(uint32_t value) {
  std::string text = std::to_string(value);
  if (text.size() < 2) text.insert(0, 1, ' ');
  return text;
}

// The casts to unsigned char matter: isspace is undefined for a negative char, which a byte above
// 0x7F can be.
std::string Trim(const std::string& text) {
  size_t first = 0;
  size_t last = text.size();
  while (first < last && std::isspace(static_cast<unsigned char>(text[first]))) ++first;
  while (last > first && std::isspace(static_cast<unsigned char>(text[last - 1]))) --last;
  return text.substr(first, last - first);
}

// The last component of a name written with either separator.
std::string FileNamePart(const std::string& name) {
  // "games\a.z80" gives "a.z80". A name that ends in a separator gives an empty string, which the
  // caller has to check for.
  const size_t slash = name.find_last_of("/\\");
  return slash == std::string::npos ? name : name.substr(slash + 1);
}

}  // namespace

SnapshotRZX::SnapshotRZX(MachineContext& context, std::shared_ptr<DataSource> source)
    : SnapshotReader(context, FileType::rzx, std::move(source)) {
  m_formatTag = kReaderTag;
}

SnapshotRZX::~SnapshotRZX() {
  // Comes first because it still works on the machine, which would otherwise be left with the
  // playback's countdown breakpoints.
  StopPlayback();
  m_inValues.clear();
  m_frameStream.reset();
  m_snapshotSource.reset();
}

void SnapshotRZX::Note(int32_t severity, const std::string& text) const {
  Report(kReaderTag, severity, text);
}

void SnapshotRZX::LogLine(int32_t severity, const std::string& text) const {
  VelvyLog::Get().Log(severity, std::string(kReaderTag) + text);
}

std::string SnapshotRZX::GetDisplayPath() const {
  return m_source ? m_source->GetDisplayPath() : std::string();
}

std::string SnapshotRZX::BlockTypeName(uint8_t id) {
  switch (id) {
    case 0x10: return "Creator Information";
    case 0x11: return "Session";
    case 0x12: return "Comment";
    case 0x20: return "Security Information";
    case 0x21: return "Security Signature";
    case 0x30: return "Snapshot";
    case 0x80: return "Input Recording";
    default: return "<Unknown RZX Block " + utils::HexByte(id) + ">";
  }
}

// ---- Loading and the block walk ------------------------------------------------------

Status SnapshotRZX::Decode() {
  const std::vector<uint8_t>& data = GetData();
  // The header is ten bytes: four of signature, two of version and four of flags. The first block
  // starts at offset 10.
  if (data.size() < 10) {
    Note(2, "The file is too small to be a valid RZX file (" + std::to_string(data.size()) +
                " bytes)");
    return Status::malformed;
  }
  if (data[0] != 'R' || data[1] != 'Z' || data[2] != 'X' || data[3] != '!') {
    Note(2, "Missing signature at start of file");
    return Status::malformed;
  }
  return Status::ok;
}

Status SnapshotRZX::Parse() {
  const std::vector<uint8_t>& data = GetData();
  // Checked again here because the lines below read the header at fixed offsets up to 9.
  if (data.size() < 10 || data[0] != 'R' || data[1] != 'Z' || data[2] != 'X' || data[3] != '!') {
    return Status::malformed;  // Decode has said why
  }
  char flags[16];
  std::snprintf(flags, sizeof flags, "%x", Read32(&data[6]));
  Note(0, "RZX version " + std::to_string(data[4]) + "." + Width2(data[5]) + ". Flags = " + flags);
  // Off until ReadCreatorBlock finds a creator version that calls for it.
  m_honourPostEI = 0;
  ResetWalk();
  return ProcessBlocks(false);
}

// Puts the walk before the first block: offset 10 with a length of 0 makes ReadBlockHeader look at
// 10 + 0. The frame number starts at -1 because ReadNextInputFrame adds one before it reads, so
// the first frame is number 0.
void SnapshotRZX::ResetWalk() {
  m_blockOffset = 10;
  m_blockLength = 0;
  m_frameNumber = -1;
  m_framesPlayed = 0;
  m_snapshotCount = 0;
  m_inputBlocks = 0;
  m_stopRequested = false;
  m_snapshotLoaded = false;
  m_retriggeredInterruptSeen = false;
  m_frameInterruptSupplied = false;
  m_frameInterruptOwed = false;
  m_lastFrame = false;
  m_blockId = 0;
  m_playing = true;
}

// Steps over the current block by adding its length to its offset: a 29-byte block at 10 puts the
// next at 39. Answers null, with ID and length zero, when too little of the file is left. The new
// length is not checked here; ProcessBlocks does that before it uses the block.
const uint8_t* SnapshotRZX::ReadBlockHeader() {
  const std::vector<uint8_t>& data = GetData();
  // Added in 64 bits, since a damaged length could make a 32-bit sum wrap back into the file.
  const uint64_t offset = static_cast<uint64_t>(m_blockOffset) + m_blockLength;
  m_blockOffset = static_cast<uint32_t>(std::min<uint64_t>(offset, data.size()));
  m_blockLength = 0;
  m_blockId = 0;
  // Five bytes hold the ID and length, and at least one more must follow. The offset is compared
  // first so that the subtraction can't wrap.
  if (offset >= data.size() || data.size() - offset < 6) return nullptr;
  const uint8_t* block = data.data() + offset;
  m_blockId = block[0];
  m_blockLength = Read32(block + 1);
  return block;
}

// The length counts the whole block, its five header bytes included. ProcessBlocks has already
// held it against the file's size, so once this passes the block can be read at offsets below the
// minimum.
bool SnapshotRZX::CheckBlockSize(uint64_t minimum) const {
  if (m_blockLength >= minimum) return true;
  LogLine(2, "The " + BlockTypeName(m_blockId) + " block is too small to be valid. Expected at least " +
                 std::to_string(minimum) + " bytes, but have " + std::to_string(m_blockLength));
  return false;
}

// Applies blocks in file order until an input recording block is open for reading, the file ends
// or a block fails. ReadNextInputFrame calls it again when that block's data runs out, and it goes
// on from the block after. With singleBlock it handles one block and returns that block's result,
// and a failure then doesn't stop the playback.
Status SnapshotRZX::ProcessBlocks(bool singleBlock) {
  for (;;) {
    const uint8_t* block = ReadBlockHeader();
    if (block != nullptr) {
      // A block of no length, or one reaching past the end of the file, is
      // damage: the walk stops as a failure with the blocks before it applied.
      const uint64_t remaining = GetData().size() - m_blockOffset;
      std::string fault;
      if (m_blockLength == 0) {
        fault = "RZX block type " + utils::HexByte(m_blockId) + " at offset " +
                utils::HexDword(m_blockOffset) + " reports a size of zero, which is invalid";
      } else if (m_blockLength > remaining) {
        fault = "RZX block type " + utils::HexByte(m_blockId) + " at offset " +
                utils::HexDword(m_blockOffset) + " has a size of " + utils::HexDword(m_blockLength) +
                ", which exceeds the remaining file length";
      }
      if (!fault.empty()) {
        Note(2, fault);
        // With the length at zero, a further ReadBlockHeader comes back to this same block instead
        // of jumping by a damaged length.
        m_blockLength = 0;
        m_blockId = 0;
        if (singleBlock) return Status::malformed;
        m_playbackSucceeded = false;
        StopPlayback();
        return Status::malformed;
      }
    }
    if (block == nullptr) {
      if (!singleBlock && (m_inputBlocks == 0 || m_framesPlayed == 0)) {
        // A header, a creator or a snapshot alone, or input recording
        // blocks of no frames: nothing to play.
        Note(2, m_inputBlocks == 0
                    ? "The recording holds no input recording block, so there is nothing to play"
                    : "The recording's input recording blocks hold no frames, so there is "
                      "nothing to play");
        m_playbackSucceeded = false;
        StopPlayback();
        return Status::incomplete_rzx;
      }
      // Set before StopPlayback, which leaves it alone; GetProgressPercent answers 100 or 0 from
      // it once playback is over.
      m_playbackSucceeded = true;
      LogLine(3, "End of file (played to end successfully)");
      if (!singleBlock) {
        const std::string name =
            utils::PathToUTF8(std::filesystem::path(GetDisplayPath()).filename());
        m_context.AddMessageForUser("Recording playback successful: " + name, MessageStyle::success,
                                    0);
      }
      StopPlayback();
      return Status::ok;
    }

    LogLine(0, "RZX block type " + utils::HexByte(m_blockId) + " (" + BlockTypeName(m_blockId) +
                   "), size " + std::to_string(m_blockLength));
    Status result = Status::ok;
    switch (m_blockId) {
      case 0x10: result = ReadCreatorBlock(block); break;
      case 0x20: result = ReadSecurityInformationBlock(block); break;
      case 0x21: break;
      case 0x30: result = LoadSnapshotBlock(block); break;
      case 0x80:
        result = BeginInputRecordingBlock(block);
        if (result != Status::ok) break;
        // Until a frame has played, a block that holds none is passed over,
        // so that a recording with nothing to play is refused as it
        // starts rather than reported as played.
        if (singleBlock || m_framesPlayed > 0 || OpenBlockHoldsAFrame()) return Status::ok;
        LogLine(0, "The input recording block holds no frame: passing over it");
        m_frameStream.reset();
        break;
      default:
        // The result stays ok, so the walk steps over the unknown block by its length.
        Note(1, "Warning! Skipping unhandled block type of " + utils::HexByte(m_blockId));
        break;
    }
    if (singleBlock) return result;
    if (result != Status::ok) {
      m_playbackSucceeded = false;
      StopPlayback();
      return result;
    }
  }
}

Status SnapshotRZX::ReadCreatorBlock(const uint8_t* block) {
  // Five header bytes, 20 of name and two version numbers of two bytes each; custom data takes up
  // whatever follows.
  if (!CheckBlockSize(29)) return Status::malformed;
  m_creator = Trim(utils::StringFromFixedField(block + 5, 20));
  const uint16_t major = Read16(block + 25);
  const uint16_t minor = Read16(block + 27);
  Note(0, "Playback created by " + m_creator + ", version " + std::to_string(major) + "." +
              Width2(minor));
  int32_t vMajor = 0;
  int32_t vMinor = 0;
  int32_t vPatch = 0;
  // The version is parsed from the name text, not from the two numbers above. 2.0.0 to 2.0.3 match
  // and 2.0.4 doesn't.
  if (ParseCreatorVersion(m_creator, vMajor, vMinor, vPatch) && vMajor == 2 && vMinor == 0 &&
      vPatch < 4) {
    // Makes SupplyFrameInterrupt leave the Z80's PostEI flag as it finds it.
    m_honourPostEI = 1;
    Note(0, "RZX playback is honouring the post-EI blocking of interrupts");
  }
  if (m_blockLength == 29) {
    Note(0, "There is no custom creator data");
  } else {
    Note(0, std::to_string(m_blockLength - 29) + " bytes of custom creator data are present");
    SetCustomData(std::vector<uint8_t>(block + 29, block + m_blockLength));
    InterpretAndDisplayCustomData(m_customData);
  }
  return Status::ok;
}

Status SnapshotRZX::ReadSecurityInformationBlock(const uint8_t* block) {
  // Five header bytes and two 32-bit values. They are only reported and have no effect on
  // playback.
  if (!CheckBlockSize(13)) return Status::malformed;
  Note(0, "Security Information: Key ID = " + utils::HexDword(Read32(block + 5)) + ", week " +
              std::to_string(Read32(block + 9)));
  return Status::ok;
}

Status SnapshotRZX::LoadSnapshotBlock(const uint8_t* block) {
  // Five header bytes, then flags, extension and size at four bytes each; the snapshot or its
  // descriptor starts at 17. The check also keeps the subtractions of 17 below from wrapping.
  if (!CheckBlockSize(17)) return Status::malformed;
  // BeginInputRecordingBlock refuses an input block until this is set.
  m_snapshotLoaded = true;
  ++m_snapshotCount;
  LogLine(0, "Loading snapshot #" + std::to_string(m_snapshotCount));
  m_snapshotSource.reset();

  const uint32_t flags = Read32(block + 5);
  // Bit 0 marks an external snapshot and is tested before bit 1, which marks compressed data.
  if (flags & 1) return ReadExternalSnapshotDescriptor(block + 17, m_blockLength - 17);

  m_snapshotSource = std::make_shared<DataSource>();
  const uint32_t expected = Read32(block + 13);
  std::vector<uint8_t> bytes;
  if (flags & 2) {
    const Status inflated = utils::ZlibInflate(block + 17, m_blockLength - 17, bytes, kMaxSnapshotSize);
    if (inflated != Status::ok) {
      Note(2, "Unable to inflate the RZX snapshot");
      return inflated;
    }
    // For compressed data a wrong size is only a warning, as the inflated bytes have a length of
    // their own. For plain data the stated size decides how much is copied, so it must fit: a
    // block of 1000 bytes can hold at most 983.
    if (bytes.size() != expected) {
      Note(1, "The size of the inflated RZX snapshot (" + std::to_string(bytes.size()) +
                  ") is not the expected value of " + std::to_string(expected));
    }
  } else {
    if (expected > m_blockLength - 17) {
      Note(2, "The reported size of the RZX snapshot (" + std::to_string(expected) +
                  ") is larger than the snapshot block size of " + std::to_string(m_blockLength));
      return Status::malformed;
    }
    bytes.assign(block + 17, block + 17 + expected);
  }
  m_snapshotSource->SetNameAndData("embedded", bytes);
  return DecodeEmbeddedSnapshot(utils::StringFromFixedField(block + 9, 4));
}

Status SnapshotRZX::DecodeEmbeddedSnapshot(const std::string& extension) {
  Note(0, "Embedded snapshot #" + std::to_string(m_snapshotCount) + " is \"" + extension +
              "\" format");
  std::filesystem::path name("embedded");
  // replace_extension adds a dot where there is none, so "z80" from a block and ".z80" from an
  // external file name both give "embedded.z80".
  name.replace_extension(utils::UTF8ToPath(extension));
  const std::string nameText = utils::PathToUTF8(name);
  Note(0, "Decoding embedded snapshot: \"" + nameText + "\"");

  const FileType type = FileTypeFromPathAndSize(m_snapshotSource->GetData().size(), name);
  if (type == FileType::none) {
    Note(2, "Unrecognised embedded snapshot type.");
    return Status::malformed;
  }
  m_snapshotSource->MakeDummy(type);
  // A recording inside a recording is refused before a reader is made for it, so readers can't
  // nest.
  if (type == FileType::rzx) return Status::nested_rzx;

  std::unique_ptr<SnapshotReader> reader =
      SnapshotReaderFactory::Create(m_context, type, m_snapshotSource);
  if (!reader) {
    Note(2, "Unable to create snapshot reader for type " +
                std::to_string(static_cast<int32_t>(type)));
    return Status::unsupported;
  }
  reader->SetWithinRecording(true);
  const Status loaded = reader->Load();
  if (loaded != Status::ok) {
    Note(2, "Couldn't load embedded snapshot \"" + nameText + "\". Result: " +
                StatusToString(loaded));
    return loaded;
  }
  // Fetched only after the load, because loading a snapshot can replace the machine.
  Machine* machine = GetMachine();
  if (machine == nullptr) return Status::no_machine;
  // A T-state count at or past the end of the frame starts again from 0: with a frame of 69888, a
  // count of 69890 becomes 0. A machine that reports no frame length is left alone.
  if (machine->GetFrameLength() != 0 && GetZ80().TStates >= machine->GetFrameLength()) {
    machine->SetTStates(0);
  }
  m_retriggeredInterrupts = 0;
  if (machine->SupportsRZXRecording()) {
    // The breakpoint belongs to the machine just loaded, so each snapshot in the recording has to
    // add it again.
    Breakpoint countdown;
    countdown.type = MachineBreakpoints::bp_r_countdown;
    countdown.hidden = true;
    countdown.notSaved = true;
    machine->Breakpoints().AddBreakpoint(countdown);
  }
  // A snapshot between two input blocks is a checkpoint of the same run,
  // taken where the last frame ended: the interrupt that frame ended with
  // went to the machine this one replaces. Recorders that write checkpoints
  // take them before that interrupt is accepted, so it is offered again; a
  // checkpoint taken after it has interrupts disabled (accepting one clears
  // IFF1) and is left as it is.
  if (m_frameInterruptSupplied || m_frameInterruptOwed) SupplyFrameInterrupt();
  // Cleared so that ReadNextInputFrame doesn't supply the same interrupt again with the next
  // frame.
  m_frameInterruptOwed = false;
  return Status::ok;
}

Status SnapshotRZX::ReadExternalSnapshotDescriptor(const uint8_t* descriptor, uint32_t length) {
  std::string name;
  // The name starts after the descriptor's first four bytes. A descriptor of four bytes or fewer
  // leaves it empty and is refused below.
  if (length > 4) name = utils::StringFromFixedField(descriptor + 4, length - 4);
  Note(0, "External snapshot descriptor: " + name);
  if (name.empty()) {
    Note(2, "The external snapshot descriptor is empty!");
    return Status::malformed;
  }
  // The descriptor comes from the file: only its file name is used, looked
  // for beside the recording (in its archive, then in its folder), never a
  // path of its own choosing.
  const std::string file = FileNamePart(name);
  if (file.empty() || file == "." || file == "..") {
    Note(2, "The external snapshot descriptor names no file: " + name);
    return Status::bad_param;
  }
  if (m_source && m_source->GetKind() == DataSourceKind::ArchiveMember) {
    std::string p = utils::PathToUTF8(m_source->GetPath());
    AppendArchiveSeparator(p);
    p += file;
    Note(0, "Attempting to load external snapshot \"" + p + "\" from within the archive.");
    // The bare file name is passed along for the extension, since the path here has an archive's
    // path in front. If this fails, the folder is tried next.
    if (LoadExternalSnapshot(p, file) == Status::ok) return Status::ok;
    Note(0, "Unable to load external snapshot from with the archive file. Attempting to load "
            "from outside the archive file");
  }
  const std::string display = GetDisplayPath();
  const size_t separator = display.find_last_of("/\\");
  if (separator == std::string::npos) {
    Note(2, "The recording has no folder in which to look for " + file);
    return Status::error_opening_file;
  }
  // The separator is kept: "/games/run.rzx" and "a.z80" give "/games/a.z80".
  const std::string q = display.substr(0, separator + 1) + file;
  Note(0, "Attempting to use modified descriptor: \"" + q + "\"");
  return LoadExternalSnapshot(q, q);
}

// file is what gets opened, while extensionSource only supplies the extension that decides the
// snapshot's type. An earlier m_snapshotSource is replaced even when the load then fails.
Status SnapshotRZX::LoadExternalSnapshot(const std::string& file, const std::string& extensionSource) {
  if (file.empty()) {
    Note(2, "LoadExternalSnapshot: The filename is empty!");
    return Status::bad_param;
  }
  if (extensionSource.empty()) {
    Note(2, "LoadExternalSnapshot: The filename containing the snapshot extension is empty!");
    return Status::bad_param;
  }
  m_snapshotSource = std::make_shared<DataSource>();
  m_snapshotSource->SetPath(utils::UTF8ToPath(file));
  const Status loaded = m_snapshotSource->Load(kMaxSnapshotSize);
  if (loaded != Status::ok) {
    Note(2, "Unable to open external RZX snapshot file: \"" + m_snapshotSource->GetDisplayPath() +
                "\"");
    return loaded;
  }
  return DecodeEmbeddedSnapshot(
      utils::PathToUTF8(utils::UTF8ToPath(FileNamePart(extensionSource)).extension()));
}

// ---- Playback ---------------------------------------------------------------------------

Status SnapshotRZX::BeginInputRecordingBlock(const uint8_t* block) {
  // The frame count is at 5, the starting T-state at 10 and the flags at 14; the frame data starts
  // at 18.
  if (!CheckBlockSize(18)) return Status::malformed;
  if (!m_snapshotLoaded) {
    Note(2, "RZX file appears to be missing a snapshot block.");
    return Status::incomplete_rzx;
  }
  ++m_inputBlocks;
  m_blockFlags = block[14];
  m_valuesRead = 0;
  m_blockStartTStates = Read32(block + 10);
  // The stream points straight into the file's bytes, so those must stay in place and unchanged
  // while it is open. Bit 1 of the flags marks compressed data.
  m_frameStream = std::make_unique<RZXFrameStream>(block + 18, m_blockLength - 18,
                                                   (m_blockFlags & 2) != 0);
  // Only what the block claims. ReadNextInputFrame reads for as long as there is data, and warns
  // when more frames come than this.
  m_blockFrames = Read32(block + 5);
  m_framesRead = 0;
  m_frameCountWarningGiven = false;
  m_playing = true;
  return Status::ok;
}

bool SnapshotRZX::OpenBlockHoldsAFrame() const {
  if (m_blockLength < 18) return false;
  const uint8_t* block = GetData().data() + m_blockOffset;
  // A second stream over the same bytes, so that looking takes nothing from m_frameStream. Four
  // bytes, one frame header, count as a frame.
  RZXFrameStream peek(block + 18, m_blockLength - 18, (m_blockFlags & 2) != 0);
  uint8_t header[4];
  return peek.Read(header, 4) == 4;
}

Status SnapshotRZX::StartPlayback() {
  // Starts again from the first block, so the snapshot is loaded anew. On success the first input
  // block that holds a frame is open, and its frames are then read one at a time through
  // NextFrame.
  ResetWalk();
  return ProcessBlocks(false);
}

// May be called again when playback is already over. It doesn't touch m_playbackSucceeded, so a
// caller that knows the outcome sets that itself.
void SnapshotRZX::StopPlayback() {
  Machine* machine = GetMachine();
  m_playing = false;
  if (machine != nullptr) {
    // Ended within a frame, the frame runs on as it is: only the fetch
    // countdown goes.
    if (machine->GetScheduler().GetNextDueIndex() != 0) {
      machine->Breakpoints().RemoveRCountdownBreakpoints();
    } else {
      machine->RebuildFrameEvents();
    }
    // A recording that ends with a whole frame leaves the machine at the
    // start of the next, whose interrupt the recorder had still to take:
    // the machine raises it now, and takes it or not as the recorder did.
    if (m_frameInterruptOwed) machine->SetINTLineLow();
  }
  m_frameInterruptOwed = false;
  m_lastFrame = false;
  m_frameStream.reset();
  m_inValues.clear();
  m_blockStartTStates = 0;
  m_blockFlags = 0;
  m_blockFrames = 0;
  m_frameCountWarningGiven = false;
}

bool SnapshotRZX::NextFrame() {
  bool blockEnded = false;
  return ReadNextInputFrame(true, blockEnded);
}

// Reads one frame: a four-byte header with the fetch count and value count, then the values. When
// the block's data runs out, advance decides whether the walk goes on to the next input block or
// the call returns there. blockEnded is cleared on each pass, so it is true on return only if no
// complete frame was read. The answer is whether playback goes on.
bool SnapshotRZX::ReadNextInputFrame(bool advance, bool& blockEnded) {
  // A loop rather than a call of itself: a file of many empty blocks must
  // not use up the stack.
  for (;;) {
    blockEnded = false;
    // ReadPort and ReportUnreadValues only set this flag when sync is lost; the playback ends
    // here, at the next request for a frame.
    if (m_stopRequested) {
      m_stopRequested = false;
      StopPlayback();
    }
    if (!m_playing) return false;
    ++m_frameNumber;
    m_valuesRead = 0;

    uint8_t header[4];
    const bool gotHeader = m_frameStream && !m_frameStream->AtEnd() &&
                           m_frameStream->Read(header, 4) == 4;
    if (!gotHeader) {
      blockEnded = true;
      LogLine(0, "End of frame data.");
      if (!advance) return m_playing;
      const Status walked = ProcessBlocks(false);
      if (walked == Status::ok && m_playing) continue;
      return m_playing;
    }

    // Only a frame the file holds counts as played.
    ++m_framesPlayed;
    // Still owed when the last frame closed its block and no snapshot was loaded since. Now that
    // another frame is known to exist, the interrupt is due before it runs.
    if (m_frameInterruptOwed) SupplyFrameInterrupt();
    m_frameInterruptOwed = false;
    m_frameInterruptSupplied = false;
    // The count stops at the block's stated total, which OnFrameEnd compares it with. Frames
    // beyond the total are still played, with one warning per block.
    if (m_framesRead < m_blockFrames) {
      ++m_framesRead;
    } else if (!m_frameCountWarningGiven) {
      m_frameCountWarningGiven = true;
      m_context.AddMessageForUser("Unexpected RZX frame read (already read " +
                                      std::to_string(m_framesRead) + " of " +
                                      std::to_string(m_blockFrames) + " input frames)",
                                  MessageStyle::warning, 0);
    }
    // Low byte first: the header 10 27 02 00 means 10000 fetches and 2 port values.
    m_fetchCount = Read16(header);
    const uint16_t count = Read16(header + 2);
    if (m_fetchCount <= 4) m_retriggeredInterruptSeen = true;

    // 0xFFFF stands for the same values as the frame before. m_inValues is kept and, with
    // m_valuesRead back at 0, served again from its start. With no earlier values the count is 0.
    if (count == 0xFFFF) {
      m_inCount = static_cast<uint16_t>(m_inValues.size());
    } else {
      m_inCount = count;
      // A count of zero empties the list as well, so a repeat frame after it has no values either.
      m_inValues.assign(count, 0);
      const uint32_t got = count == 0 ? 0 : m_frameStream->Read(m_inValues.data(), count);
      if (got < count) {
        // Values cut short cannot be replayed: made-up values would drive
        // the program off its recorded course.
        LogLine(2, "Frame " + std::to_string(m_frameNumber) + " : failed to stream in the " +
                       std::to_string(count) + " ports expected");
        m_playbackSucceeded = false;
        StopPlayback();
        blockEnded = true;
        return false;
      }
    }
    // HasMore may take a byte of the next frame, which Read then hands out first, so nothing is
    // lost by looking ahead.
    m_lastFrame = !m_frameStream->HasMore() && !InputFollows();
    return m_playing;
  }
}

// Looks through the blocks after the open one without moving the walk or unpacking anything, and
// goes by the frame count an input block states. The sizes are tested as in ProcessBlocks, and a
// length of at least one makes every step go forward.
bool SnapshotRZX::InputFollows() const {
  const std::vector<uint8_t>& data = GetData();
  uint64_t at = static_cast<uint64_t>(m_blockOffset) + m_blockLength;
  while (at + 5 <= data.size()) {
    const uint8_t* block = data.data() + at;
    const uint32_t length = Read32(block + 1);
    if (length == 0 || length > data.size() - at) return false;  // the walk stops there
    if (block[0] == 0x80 && length >= 18 && Read32(block + 5) != 0) return true;
    at += length;
  }
  return false;
}

void SnapshotRZX::OnEndWithinFrame() {
  if (!m_playing) return;
  // This sets m_stopRequested, so the read below stops the playback at once instead of walking on
  // to the end of the file and reporting success.
  if (m_valuesRead < m_inCount) ReportUnreadValues();
  // The walk finds the end of the file (or a snapshot before it) and ends
  // the playback; a lost sync ends it as a failure.
  bool blockEnded = false;
  (void)ReadNextInputFrame(true, blockEnded);
}

int32_t SnapshotRZX::GetRemainingPortReads() const {
  // ReadPort stops counting at m_inCount, so this goes no lower than zero.
  return static_cast<int32_t>(m_inCount) - static_cast<int32_t>(m_valuesRead);
}

// Measures the open input block, not the whole file, so it starts again with each block: 500 of
// 2000 bytes taken gives 25. The product is formed in 64 bits.
int32_t SnapshotRZX::GetProgressPercent() const {
  if (!m_playing) return m_playbackSucceeded ? 100 : 0;
  if (!m_frameStream) return 0;
  if (m_frameStream->AtEnd() || m_frameStream->length == 0) return 100;
  return static_cast<int32_t>(m_frameStream->Consumed() * 100 / m_frameStream->length);
}

void SnapshotRZX::ReportLostSync(const std::vector<std::string>& lines) const {
  for (const std::string& line : lines) LogLine(0, line);
  if (const Machine* machine = GetMachine()) machine->StateDump().LogState();
}

// Hands out the frame's values in recorded order whatever port is asked for; the port number
// appears only in the report. A read past the last value gets 0xFF. The first such read reports
// the lost sync and sets m_stopRequested, which keeps later ones quiet.
uint8_t SnapshotRZX::ReadPort(uint16_t port) {
  // Both limits are needed: StopPlayback empties m_inValues but leaves m_inCount as it was.
  if (m_valuesRead < m_inCount && m_valuesRead < m_inValues.size()) return m_inValues[m_valuesRead++];
  if (m_stopRequested) return 0xFF;
  m_stopRequested = true;
  const velvz80::Z80& z80 = GetZ80();
  const std::vector<std::string> lines = {
      "RZX playback lost sync during frame " + std::to_string(m_frameNumber) + " (" +
          std::to_string(GetProgressPercent()) + "%) at port read #" +
          std::to_string(m_valuesRead + 1) + " (only expected " + std::to_string(m_inCount) + ")",
      "Port being read: " + utils::HexWord(port) + ". T-States: " + std::to_string(z80.TStates) +
          ". R-Countdown: " + std::to_string(z80.Countdown),
      "Num retriggered interrupts: " + std::to_string(m_retriggeredInterrupts)};
  m_context.AddMessageForUser(lines[0] + "\n" + lines[1], MessageStyle::error, 0);
  ReportLostSync(lines);
  return 0xFF;
}

void SnapshotRZX::SupplyFrameInterrupt() {
  Machine* machine = GetMachine();
  if (machine == nullptr) return;
  velvz80::Z80& z80 = machine->GetZ80();
  // PostEI holds off an interrupt straight after an EI instruction. It is cleared so that the
  // recorded interrupt isn't refused for that, unless the creator's version calls for honouring
  // it.
  if (!m_honourPostEI) z80.PostEI = false;
  if (!machine->SupportsRZXRecording()) return;
  // The line is low only for this one attempt; left low, it could cause a second interrupt within
  // the frame.
  z80.IntLine = LineState::low;
  z80.AcceptInterrupt();
  z80.IntLine = LineState::high;
}

void SnapshotRZX::OnFrameEnd() {
  if (!m_playing) return;
  // All values read means the frame is still in step. In a block of three frames the interrupt is
  // supplied at once after the first and second, and owed after the third.
  if (m_valuesRead >= m_inCount) {
    Machine* machine = GetMachine();
    if (machine == nullptr) return;
    // Within a block the next frame is known to come: the interrupt is
    // accepted now, at the end of the frame it closes. After a block's last
    // frame it waits for the frame that follows; none may.
    if (m_framesRead < m_blockFrames) {
      SupplyFrameInterrupt();
      // Remembered until the next frame is read, because a snapshot loaded before then replaces
      // the machine that took the interrupt, and DecodeEmbeddedSnapshot must offer it again.
      m_frameInterruptSupplied = true;
    } else {
      m_frameInterruptOwed = true;
    }
    if (machine->SupportsRZXRecording() && m_fetchCount <= 4) ++m_retriggeredInterrupts;
    return;
  }
  ReportUnreadValues();
}

void SnapshotRZX::ReportUnreadValues() {
  // Only a request: the frame stream must stay open for now, as the progress figure in the message
  // is worked out from it.
  m_stopRequested = true;
  const std::vector<std::string> lines = {
      "RZX playback lost sync at the end of frame " + std::to_string(m_frameNumber) + " (" +
          std::to_string(GetProgressPercent()) + "%)",
      "There were " + std::to_string(m_inCount - m_valuesRead) + " unread inputs (only " +
          std::to_string(m_valuesRead) + " out of " + std::to_string(m_inCount) + " were read).",
      std::string("Seen re-triggered interrupt? ") +
          (m_retriggeredInterruptSeen ? "true" : "false")};
  m_context.AddMessageForUser(lines[0] + "\n" + lines[1], MessageStyle::error, 0);
  ReportLostSync(lines);
}

// constinit makes the compiler reject any run-time initialisation, so this entry is ready before
// constructors of other static objects run.
constinit const SnapshotCodec kSnapshotCodecRZX{ReadAs<SnapshotRZX>, nullptr, 0};
