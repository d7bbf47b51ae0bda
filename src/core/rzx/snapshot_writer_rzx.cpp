/*
 * Builds the byte image of an .rzx file front to back through the base writer's AddBlock and
 * AppendBytes. Write puts down the file header and the creator block, then walks the recording's
 * parts. Frames gather in m_pendingFrames until a Base snapshot or the end of the list flushes
 * them as one input recording block. Each block's fixed head is filled in before its variable data
 * is appended, and its length field counts both.
 */
#include "core/rzx/snapshot_writer_rzx.h"

#include <cstring>
#include <exception>

#include "core/build_info.h"
#include "core/foundations/compression.h"
#include "core/foundations/formatting.h"
#include "core/foundations/velvy_log.h"
#include "core/snapshot/snapshot_metadata.h"

namespace {

// Least significant byte first, whatever the host's own byte order: 0x12345678 is stored as 78 56
// 34 12.
void Set32(uint8_t* at, uint32_t v) {
  for (int i = 0; i < 4; ++i) at[i] = static_cast<uint8_t>(v >> (8 * i));
}

}  // namespace

// The parts are held by reference, so the list must outlive the writer.
SnapshotWriterRZX::SnapshotWriterRZX(MachineContext& context, const std::list<RZXPart>& parts,
                                     std::string creator)
    : SnapshotWriter(context, FileType::rzx), m_parts(parts), m_creator(std::move(creator)) {}

SnapshotWriterRZX::~SnapshotWriterRZX() { m_pendingFrames.clear(); }

Status SnapshotWriterRZX::Write() {
  // Refusing an empty list here is also what lets WriteParts call m_parts.back().
  if (m_parts.empty()) return Status::error_generating_snapshot;
  try {
    // Signature, version 0.13 and four flag bytes: ten in all, the offset at which SnapshotRZX
    // starts its block walk.
    const uint8_t header[10] = {'R', 'Z', 'X', '!', 0, 13, 0, 0, 0, 0};
    AppendBytes(header, sizeof header);
    WriteCreatorBlock();
    WriteParts();
  } catch (const std::exception& e) {
    VelvyLog::Get().Log(2, std::string("[RZXW] Unable to generate RZX snapshot image: ") + e.what());
    return Status::error_generating_snapshot;
  }
  return Status::ok;
}

void SnapshotWriterRZX::WriteCreatorBlock() {
  std::string first;
  std::string last;
  for (const RZXPart& part : m_parts) {
    if (part.type != RZXPartType::InputFrames) continue;
    // The first non-empty creation time sticks, while the last one is overwritten by each input
    // part. Without input parts both stay empty.
    if (first.empty()) first = part.creationTime;
    last = part.creationTime;
  }
  SnapshotMetadata metadata;
  metadata.Add("Producer", ProductNameText);
  metadata.Add("Version", ReleaseVersionText);
  metadata.Add("ManifestVersion", velv::BuildTag());
  metadata.Add("FirstPartRecordedAt", first);
  metadata.Add("FinalPartRecordedAt", last);
  if (!m_creator.empty()) metadata.Add("OriginallyRecordedBy", m_creator);
  const std::string xml = metadata.ToXML("Recording");

  // The fixed head is 1 byte of id, 4 of length, 20 of name and 2 each for the major and minor
  // version. With 100 bytes of XML behind it, the length field holds 129.
  Block& block = AddBlock(29);
  block[0] = 0x10;
  Set32(&block[1], static_cast<uint32_t>(29 + xml.size()));
  const std::string name = ProductNameText + " " + ReleaseVersionText;
  // The name is cut to its 20-byte field; a longer copy would run into the version bytes at 25.
  std::memcpy(&block[5], name.data(), std::min<size_t>(name.size(), 20));
  int32_t major = 0;
  int32_t minor = 0;
  GetReleaseVersion(major, minor);
  block[25] = static_cast<uint8_t>(major);
  block[26] = static_cast<uint8_t>(major >> 8);
  block[27] = static_cast<uint8_t>(minor);
  block[28] = static_cast<uint8_t>(minor >> 8);
  AppendBytes(reinterpret_cast<const uint8_t*>(xml.data()), xml.size());
}

void SnapshotWriterRZX::WriteParts() {
  m_pendingFrames.clear();
  m_pendingStartTStates = 0;
  const bool compress = GetContext().GetSettings().CompressRZXPlaybackData;
  // For example, Base, 100 frames, a rollback point, 50 frames, Base, 30 frames gives a snapshot
  // block, one input block of 150 frames, a snapshot block and an input block of 30.
  for (const RZXPart& part : m_parts) {
    if (part.type == RZXPartType::InputFrames) {
      // Only the part that opens a block sets its start; parts joined on later leave it alone.
      if (m_pendingFrames.empty()) m_pendingStartTStates = static_cast<uint32_t>(part.startTStates);
      m_pendingFrames.insert(m_pendingFrames.end(), part.frames.begin(), part.frames.end());
    } else if (part.kind == RZXSnapshotKind::Base) {
      // The frames ran before this snapshot was taken, so their block has to precede it. For a
      // recording that opens with a Base snapshot nothing is pending and no block is written.
      WriteInputRecordingBlock(compress);
      WriteSnapshotBlock(part, compress);
    }
  }
  // A recording stopped within a frame ends with what ran of that frame, so
  // that its playback ends where the recorder stood. That part ran before
  // the snapshot was taken: a file that starts from the snapshot has no
  // place for it. A frame that ran nothing yet is left out: the playback
  // then ends at the frame's start, its interrupt still to come, as the
  // recorder stood.
  const RZXPart& last = m_parts.back();
  if (last.type == RZXPartType::Snapshot && last.kind != RZXSnapshotKind::Base && last.openFrame &&
      last.openFrame->fetchCount > 0) {
    // With no whole frames since the last Base snapshot, the partial frame forms a block by itself
    // and the start comes from the snapshot part.
    if (m_pendingFrames.empty()) m_pendingStartTStates = static_cast<uint32_t>(last.startTStates);
    m_pendingFrames.push_back(*last.openFrame);
  }
  // No Base snapshot follows these frames to flush them.
  WriteInputRecordingBlock(compress);
}

void SnapshotWriterRZX::WriteInputRecordingBlock(bool compress) {
  if (m_pendingFrames.empty()) return;
  Block& block = AddBlock(18);
  block[0] = 0x80;
  Set32(&block[5], static_cast<uint32_t>(m_pendingFrames.size()));
  Set32(&block[10], m_pendingStartTStates);
  std::vector<uint8_t> data;
  const bool packed = RZXFrames::Serialise(m_pendingFrames, data, compress,
                                           GetContext().GetSettings().RZXLastFrameOptimisation);
  // The flag follows what Serialise reports, not what was asked for, so a reader inflates only
  // data that was really packed.
  if (packed) block[14] = 2;
  Set32(&block[1], static_cast<uint32_t>(data.size() + 18));
  AppendBytes(data.data(), data.size());
  // Emptying the list makes the next input part open a new block with its own start.
  m_pendingFrames.clear();
}

void SnapshotWriterRZX::WriteSnapshotBlock(const RZXPart& part, bool compress) {
  const std::vector<uint8_t>& bytes = part.snapshot->GetData();
  std::string extension = FileTypeToExtension(part.snapshot->GetFileType());
  // The block's four-byte extension field takes the name without its dot.
  if (!extension.empty() && extension[0] == '.') extension.erase(0, 1);
  Block& block = AddBlock(17);
  block[0] = 0x30;
  std::memcpy(&block[9], extension.data(), std::min<size_t>(extension.size(), 4));
  // This is the unpacked size, whichever way the data is stored; the length field at 1 counts the
  // bytes as stored.
  Set32(&block[13], static_cast<uint32_t>(bytes.size()));
  std::vector<uint8_t> packed;
  // Packed data is used only when it is smaller. A snapshot of 50000 bytes packed to 20000 gets
  // length 20017; if packing fails or gains nothing, the raw bytes go in with length 50017.
  if (compress && utils::ZlibDeflate(packed, bytes.data(), bytes.size(), 9) && !packed.empty() &&
      packed.size() < bytes.size()) {
    block[5] = 2;
    Set32(&block[1], static_cast<uint32_t>(packed.size() + 17));
    AppendBytes(packed.data(), packed.size());
  } else {
    Set32(&block[1], static_cast<uint32_t>(bytes.size() + 17));
    AppendBytes(bytes.data(), bytes.size());
  }
}
