#pragma once

// The frame pool: two frame buffers that carry finished display frames from
// the emulation thread to the GUI thread without either waiting for the
// other. The emulation thread copies the machine's display record into the
// free buffer with the lowest sequence number and converts the copy into
// plain pixels; the GUI thread takes the newest converted frame it has not
// shown yet and keeps it while it shows it. When the GUI falls behind, the
// oldest unshown frame is overwritten. A frame that would make the same
// picture as the last one published is not copied at all: it is counted as
// shown, the screen showing it already.

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "core/foundations/row_band.h"
#include "core/machine/machine_display.h"
#include "machine_bitmap.h"

class Machine;

struct PooledFrame {
  MachineDisplay display;
  MachineBitmap bitmap;
  uint32_t sequence = 0;
  // The rows of the picture that differ from the frame published just
  // before it (sequence - 1): all of them after a Reset or a change of size,
  // border choice or border.
  RowBand changedRows;
  // Steady-clock time (ns) at which the frame was finished.
  int64_t publishedAt = 0;
  bool complete = false;
  bool inUse = false;
};

class FramePool {
 public:
  // Drops every frame (a holder keeps its own alive) and makes two new ones.
  void Reset();
  // Emulation thread. Chooses the free frame with the lowest sequence and
  // gives it the next number; null (nothing chosen) when both are in use.
  // The caller copies into it, then calls Convert outside its hold of the
  // host and Finish.
  std::shared_ptr<PooledFrame> Claim();
  // Copies the display record into a claimed frame.
  static void CopyDisplay(PooledFrame& frame, const MachineDisplay& display);
  // Converts a claimed frame to pixels (with its border when asked and the
  // frame has one).
  static void Convert(PooledFrame& frame, bool withBorder);
  // Marks a claimed and converted frame complete, finished at `now`.
  void Finish(PooledFrame& frame, int64_t now);
  // Emulation thread, before claiming: the rows of the picture the record
  // makes, converted with or without its border, that differ from the
  // picture of the record last published (the whole picture after Reset);
  // none when it makes the same picture. Then call CountUnchanged instead of
  // publishing it; else the band is the published frame's changedRows.
  RowBand PictureChange(const MachineDisplay& display, bool withBorder) const;
  // Emulation thread: the record just copied into a claimed frame becomes
  // the one later records are compared with.
  void NotePublished(const MachineDisplay& display, bool withBorder);
  // Emulation thread: a finished frame whose picture is already published.
  void CountUnchanged();
  // GUI thread: the frames counted unchanged so far. Read before
  // TakeLatest, it counts none that came after the frame taken.
  uint64_t UnchangedFrames() const;
  // GUI thread. The newest complete frame newer than the last one shown,
  // marked in use; null when there is none.
  std::shared_ptr<PooledFrame> TakeLatest();
  // GUI thread. Frees a frame taken with TakeLatest.
  void Release(PooledFrame& frame);

  // The picture of the frame last handed out (kept alive for redraws).
  std::shared_ptr<PixelImage> KeptImage() const;
  uint32_t LastShown() const;
  // For tests: the next sequence number to be given.
  void SetNextSequence(uint32_t next);

 private:
  mutable std::mutex m_mutex;
  std::vector<std::shared_ptr<PooledFrame>> m_frames;
  std::shared_ptr<PixelImage> m_kept;
  // The record of the frame published last, and its border choice.
  MachineDisplay m_published;
  bool m_publishedWithBorder = false;
  bool m_havePublished = false;
  uint64_t m_unchanged = 0;
  uint32_t m_nextSequence = 1;
  uint32_t m_lastShown = 0;
};
