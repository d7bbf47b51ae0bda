// Recordings to and from RZX files.

#include <algorithm>

#include "core/foundations/text_utils.h"
#include "core/foundations/velvy_log.h"
#include "core/machine/machine_context.h"
#include "core/machine/observer.h"
#include "core/rzx/rzx_generator.h"
#include "core/rzx/snapshot_rzx.h"
#include "core/rzx/snapshot_writer_rzx.h"

// Tries the file in a private owner first, so an unreadable file or one that is not a recording
// leaves the current recording running. Once ImportRZX has been called the generator ends up idle,
// whether the import worked or not.
Status RZXGenerator::ImportRZXFile(const std::string& path) {
  auto source = std::make_shared<DataSource>(path);
  {
    std::unique_ptr<RZXGeneratorOwner> scratch = m_owner.CreateScratchOwner();
    const Status trial = scratch->LoadAnySource(source);
    if (trial != Status::ok) return trial;
    SnapshotReader* reader = scratch->GetCurrentSnapshotReader();
    if (reader == nullptr || reader->GetFileType() != FileType::rzx) return Status::unsupported;
  }
  const Status imported = ImportRZX(source);
  if (imported == Status::ok && !Context().IsPaused()) Context().SetPaused(true);
  m_state = State::Idle;
  m_frameOpen = false;
  // ImportRZX holds notifications back, so observers hear of the result here, once the state is
  // final.
  Notify();
  return imported;
}

// Walks the blocks of the file and turns them into parts. On success the state is Recording if the
// file had a snapshot block; ImportRZXFile sets it back to idle.
Status RZXGenerator::ImportRZX(const std::shared_ptr<DataSource>& source) {
  SuppressNotifications();
  // Lowers the suppression count on every way out, the early returns included.
  struct Lower {
    RZXGenerator& g;
    ~Lower() { g.AllowNotifications(); }
  } lower{*this};

  // The file's recording is built aside and replaces the current one only
  // when the whole file was read.
  std::list<RZXPart> previousParts;
  previousParts.swap(m_parts);
  const std::string previousCreator = m_creator;
  const int32_t previousNextId = m_nextPartId;
  const bool previousChanged = m_changed;
  // Puts back the parts, creator, next id and changed flag, but not a recording in progress: the
  // generator is left idle with its frame closed.
  const auto restore = [&](Status failure) {
    m_parts.swap(previousParts);
    m_creator = previousCreator;
    m_nextPartId = previousNextId;
    m_changed = previousChanged;
    m_state = State::Idle;
    m_frameOpen = false;
    return failure;
  };
  m_state = State::Idle;
  m_frameOpen = false;
  m_nextPartId = 1;

  const Status loaded = m_owner.LoadAnySource(source);
  if (loaded != Status::ok) return restore(loaded);
  auto* reader = dynamic_cast<SnapshotRZX*>(m_owner.GetCurrentSnapshotReader());
  if (reader == nullptr) return restore(Status::bad_param);
  m_creator = reader->GetCreator();

  reader->ResetWalk();
  for (;;) {
    const Status walked = reader->ProcessBlocks(true);
    if (walked != Status::ok) {
      VelvyLog::Get().Log(2, "[RZXG] Unable to import the recording: " + StatusToString(walked));
      return restore(walked);
    }
    const uint8_t id = reader->GetBlockId();
    if (id == 0) break;  // the end of the file
    // Block 0x30 is a snapshot and 0x80 an input recording; blocks with other ids add nothing to
    // the recording.
    if (id == 0x30) {
      // Rebuilding captures the owner's machine anew as SZX; otherwise the snapshot the reader
      // holds is kept as it is.
      const Status added = m_settings.RZXRebuildSnapshotsOnImport
                               ? AddSnapshotPart(RZXSnapshotKind::Base, false, Context())
                               : AddSnapshotPartFromRZX(*reader);
      if (added != Status::ok) return restore(added);
      m_state = State::Recording;
    } else if (id == 0x80) {
      bool ended = false;
      for (;;) {
        // Not playing any more: the frame's values were cut short.
        if (!reader->ReadNextInputFrame(false, ended)) return restore(Status::malformed);
        if (ended) break;
        // Frames without fetches are left out, as CloseFrame does when recording; Validate would
        // report them inside a part.
        if (reader->GetFrameFetchCount() > 0) {
          AddInputFrames(reader->GetInValues(), static_cast<uint16_t>(reader->GetFrameFetchCount()),
                         static_cast<int32_t>(reader->GetBlockStartTStates()));
        }
      }
    }
  }
  m_changed = true;
  return Status::ok;
}

// Input blocks with no snapshot between them are joined: blocks of 100 and 50 frames become one
// part of 150. Only the first block's startTStates is kept then.
void RZXGenerator::AddInputFrames(const std::vector<uint8_t>& values, uint16_t fetchCount,
                                  int32_t startTStates) {
  if (m_parts.empty() || m_parts.back().type != RZXPartType::InputFrames) {
    AppendInputFramesPart(startTStates);
  }
  RZXFrame frame;
  frame.inValues = values;
  frame.fetchCount = fetchCount;
  m_parts.back().frames.push_back(std::move(frame));
  ++m_recordedFrameCount;
}

// The part shares the reader's data source instead of copying its bytes, so a later change to that
// data would show in the recording. Each imported snapshot becomes a Base, wherever it stands in
// the file.
Status RZXGenerator::AddSnapshotPartFromRZX(const SnapshotRZX& reader) {
  const std::shared_ptr<DataSource>& snapshot = reader.GetSnapshotSource();
  if (!snapshot || snapshot->GetData().empty()) return Status::bad_param;
  RZXPart part(RZXPartType::Snapshot, m_nextPartId++);
  part.kind = RZXSnapshotKind::Base;
  part.snapshot = snapshot;
  m_parts.push_back(std::move(part));
  m_changed = true;
  return Status::ok;
}

// The recording is encoded completely before the file is touched, so an encoding error leaves an
// existing file alone. The changed flag is not cleared here.
Status RZXGenerator::WriteFile(const std::string& path) {
  if (m_parts.empty()) return Status::not_recording;
  SnapshotWriterRZX writer(Context(), m_parts, m_creator);
  const Status encoded = writer.Write();
  if (encoded != Status::ok) return encoded;
  const Status saved = writer.SaveToFile(utils::UTF8ToPath(path));
  if (saved != Status::ok) {
    VelvyLog::Get().Log(2, "[RZXG] Unable to write RZX recording to: " + path + " (" +
                               StatusToString(saved) + ")");
  }
  return saved;
}

// Encodes only the stretch from the last snapshot on: of base, frames, rollback point, frames, the
// last two parts are written.
Status RZXGenerator::CreatePlaybackRZX(DataSource& target) {
  if (m_parts.empty()) return Status::not_recording;
  auto start = m_parts.end();
  for (auto it = m_parts.begin(); it != m_parts.end(); ++it) {
    if (it->type == RZXPartType::Snapshot) start = it;
  }
  if (start == m_parts.end()) start = m_parts.begin();
  // A copy of the parts, so that changing the kind of the first one below does not turn the
  // recording's own rollback point into a base.
  std::list<RZXPart> tail(start, m_parts.end());
  // The file must begin with a snapshot: a rollback point heads it as the
  // base of the playback.
  if (tail.front().type == RZXPartType::Snapshot) tail.front().kind = RZXSnapshotKind::Base;
  SnapshotWriterRZX writer(Context(), tail, m_creator);
  const Status encoded = writer.Write();
  if (encoded != Status::ok) return encoded;
  target.SetNameAndData("recording-playback.rzx", writer.ConcatenateBlocks());
  return Status::ok;
}
