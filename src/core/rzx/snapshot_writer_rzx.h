#pragma once

// SnapshotWriterRZX: a recording's parts as the bytes of an .rzx file.
//
// The file holds the header, a creator block, then for every Base snapshot
// part the input recording block of the frames before it and its snapshot
// block, and a last input recording block of the frames after the last Base
// snapshot. Rollback points are resume points of this program only: the
// frames on both sides of one join into one block. A recording stopped
// within a frame ends with the part of that frame that ran.

#include <list>
#include <string>

#include "core/rzx/rzx_part.h"
#include "core/snapshot/snapshot_writer.h"

class SnapshotWriterRZX : public SnapshotWriter {
 public:
  // `creator` names the program that first made an imported recording
  // (empty for a recording made here).
  SnapshotWriterRZX(MachineContext& context, const std::list<RZXPart>& parts, std::string creator);
  ~SnapshotWriterRZX() override;

  Status Write() override;

 private:
  void WriteCreatorBlock();
  void WriteParts();
  void WriteInputRecordingBlock(bool compress);
  void WriteSnapshotBlock(const RZXPart& part, bool compress);

  const std::list<RZXPart>& m_parts;
  std::string m_creator;
  RZXFrameList m_pendingFrames;
  uint32_t m_pendingStartTStates = 0;
};
