#pragma once

// One part of an input recording: a snapshot (the base, or a rollback point)
// or a run of input frames.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "core/foundations/data_source.h"
#include "core/foundations/status.h"
#include "core/rzx/rzx_frames.h"

class MachineContext;

enum class RZXPartType : int32_t { Snapshot = 0, InputFrames = 1 };
enum class RZXSnapshotKind : int32_t { None = 0, Base = 1, RollbackPoint = 2 };

struct RZXPart {
  // Stamps the creation time (UTC) and names a snapshot part's source
  // "rzxpart-<id>.szx".
  RZXPart(RZXPartType type, int32_t id);

  // Captures the source's machine as SZX into the part's data source.
  Status CaptureSnapshot(RZXSnapshotKind kind, MachineContext& source);

  RZXPartType type = RZXPartType::Snapshot;
  int32_t id = 0;
  int64_t blobId = 0;
  // The T-state within the frame at which the part's first frame starts
  // (a snapshot part: that of its open frame, when it was its part's only
  // one).
  int32_t startTStates = 0;
  bool needsSaving = true;
  std::shared_ptr<DataSource> snapshot;
  RZXSnapshotKind kind = RZXSnapshotKind::None;
  RZXFrameList frames;
  std::string creationTime;
  // A snapshot taken while a frame was open (paused mid-frame): that
  // frame's values and fetches so far. Recording resumed from the snapshot
  // goes on in this frame rather than starting a new one, so that the
  // frames stay in step with the interrupts.
  std::optional<RZXFrame> openFrame;
};

// The current UTC time as YYYY-MM-DDTHH:MM:SS.
std::string RZXTimestampNow();
