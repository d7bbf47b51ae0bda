#include "frame_pool.h"

void FramePool::Reset() {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_frames.clear();
  for (int i = 0; i < 2; ++i) {
    auto frame = std::make_shared<PooledFrame>();
    frame->display.uniformBorderColour = 255;
    frame->sequence = m_nextSequence++;
    m_frames.push_back(std::move(frame));
  }
}

std::shared_ptr<PooledFrame> FramePool::Claim() {
  std::lock_guard<std::mutex> lock(m_mutex);
  std::shared_ptr<PooledFrame> chosen;
  for (const auto& frame : m_frames) {
    if (frame->inUse) continue;
    if (!chosen || frame->sequence < chosen->sequence) chosen = frame;
  }
  if (!chosen) return nullptr;
  chosen->inUse = true;
  chosen->complete = false;
  chosen->sequence = m_nextSequence++;
  if (chosen->sequence == 0) m_lastShown = 0;
  return chosen;
}

void FramePool::CopyDisplay(PooledFrame& frame, const MachineDisplay& d) {
  MachineDisplay& c = frame.display;
  c.tstatesPerLine = d.tstatesPerLine;
  c.firstRenderedLine = d.firstRenderedLine;
  c.topBorderLines = d.topBorderLines;
  c.bottomBorderLines = d.bottomBorderLines;
  c.widthWithoutBorder = d.widthWithoutBorder;
  c.widthWithBorder = d.widthWithBorder;
  c.heightWithoutBorder = d.heightWithoutBorder;
  c.heightWithBorder = d.heightWithBorder;
  c.leftBorderWidth = d.leftBorderWidth;
  c.borderChanges.assign(d.borderChanges.begin(), d.borderChanges.end());
  c.renderIndex = d.renderIndex;
  c.renderTState = d.renderTState;
  c.renderColour = d.renderColour;
  c.uniformBorderColour = d.uniformBorderColour;
  c.borderChanged = d.borderChanged;
  c.screenCopy.assign(d.screenCopy.begin(), d.screenCopy.end());
  c.canvasWidth = d.canvasWidth;
  c.canvasHeight = d.canvasHeight;
  c.flashPhase = d.flashPhase;
  c.hasBorder = d.hasBorder;
}

void FramePool::Convert(PooledFrame& frame, bool withBorder) {
  frame.bitmap.withBorder = withBorder;
  if (withBorder && frame.display.hasBorder) {
    frame.bitmap.RenderWithBorder(frame.display);
  } else {
    frame.bitmap.RenderScreen(frame.display);
  }
  frame.bitmap.lastBorderColour = frame.display.uniformBorderColour;
}

void FramePool::Finish(PooledFrame& frame) {
  std::lock_guard<std::mutex> lock(m_mutex);
  frame.complete = true;
  frame.inUse = false;
}

std::shared_ptr<PooledFrame> FramePool::TakeLatest() {
  std::lock_guard<std::mutex> lock(m_mutex);
  std::shared_ptr<PooledFrame> chosen;
  for (const auto& frame : m_frames) {
    if (!frame->complete || frame->inUse || frame->sequence <= m_lastShown) continue;
    if (!chosen || frame->sequence > chosen->sequence) chosen = frame;
  }
  if (!chosen) return nullptr;
  m_lastShown = chosen->sequence;
  chosen->inUse = true;
  m_kept = chosen->bitmap.image;
  return chosen;
}

void FramePool::Release(PooledFrame& frame) {
  std::lock_guard<std::mutex> lock(m_mutex);
  frame.complete = false;
  frame.inUse = false;
}

std::shared_ptr<PixelImage> FramePool::KeptImage() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_kept;
}

uint32_t FramePool::LastShown() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_lastShown;
}

void FramePool::SetNextSequence(uint32_t next) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_nextSequence = next;
}
