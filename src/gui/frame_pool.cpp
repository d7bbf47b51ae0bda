#include "frame_pool.h"

#include <algorithm>
#include <cstring>

namespace {

void CopyRecord(MachineDisplay& c, const MachineDisplay& d) {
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

// The border as the conversion draws it: the colour it starts with and the
// first change after that. Changes up to the top left corner's group (the
// frame's opening colour, stamped at whatever T-state the frame began)
// all end in the starting colour.
struct BorderStart {
  uint8_t colour;
  std::size_t next;
};

BorderStart StartOfBorder(const MachineDisplay& d) {
  const auto& changes = d.borderChanges;
  if (changes.empty()) return {static_cast<uint8_t>(d.renderColour & 7), 0};
  const uint64_t P = static_cast<uint32_t>(d.tstatesPerLine);
  uint64_t pos = static_cast<uint64_t>(static_cast<uint32_t>(d.firstRenderedLine)) * P;
  pos = pos >= d.leftBorderWidth / 2 ? pos - d.leftBorderWidth / 2 : 0;
  BorderStart start{static_cast<uint8_t>(changes[0].colour & 7), 0};
  while (start.next < changes.size() && changes[start.next].tstate <= pos + 3) {
    start.colour = static_cast<uint8_t>(changes[start.next].colour & 7);
    ++start.next;
  }
  return start;
}

// Whether two records convert to pictures of the same layout: the same
// geometry, border choice and screen copy.
bool SameLayout(const MachineDisplay& a, bool aBorder, const MachineDisplay& b, bool bBorder) {
  return a.widthWithoutBorder == b.widthWithoutBorder && a.heightWithoutBorder == b.heightWithoutBorder &&
         a.widthWithBorder == b.widthWithBorder && a.heightWithBorder == b.heightWithBorder &&
         a.leftBorderWidth == b.leftBorderWidth && a.topBorderLines == b.topBorderLines &&
         a.bottomBorderLines == b.bottomBorderLines && a.tstatesPerLine == b.tstatesPerLine &&
         a.firstRenderedLine == b.firstRenderedLine && a.canvasWidth == b.canvasWidth &&
         a.canvasHeight == b.canvasHeight && a.hasBorder == b.hasBorder && aBorder == bBorder &&
         a.screenCopy.size() == b.screenCopy.size();
}

// Whether two records draw the same border from its top left corner on.
bool SameBorder(const MachineDisplay& a, const MachineDisplay& b) {
  const BorderStart as = StartOfBorder(a);
  const BorderStart bs = StartOfBorder(b);
  if (as.colour != bs.colour || a.borderChanges.size() - as.next != b.borderChanges.size() - bs.next) return false;
  for (std::size_t i = as.next, j = bs.next; i < a.borderChanges.size(); ++i, ++j) {
    if (a.borderChanges[i].tstate != b.borderChanges[j].tstate ||
        (a.borderChanges[i].colour & 7) != (b.borderChanges[j].colour & 7)) {
      return false;
    }
  }
  return true;
}

// The whole picture a record converts to (one row at least: a record of no
// size still differs from one of another).
RowBand WholePicture(const MachineDisplay& d, bool withBorder) {
  return {0, std::max<uint32_t>(1, withBorder && d.hasBorder ? d.heightWithBorder : d.heightWithoutBorder)};
}

// The rows in which the pictures of two records differ (as MachineBitmap
// converts them): the whole picture when their layout or their drawn border
// differs, else the band of screen lines whose bytes differ, or that hold a
// flashing attribute when the FLASH phase moved; below the top border when
// the border is drawn.
RowBand ChangedRows(const MachineDisplay& before, bool beforeBorder, const MachineDisplay& after, bool afterBorder) {
  const bool border = afterBorder && after.hasBorder;
  if (!SameLayout(before, beforeBorder, after, afterBorder) || (border && !SameBorder(before, after))) {
    return WholePicture(after, afterBorder);
  }
  const uint32_t lines = std::min<uint32_t>(
      after.heightWithoutBorder, static_cast<uint32_t>(after.screenCopy.size() / MachineDisplay::kRowBytes));
  const bool flashMoved = before.flashPhase != after.flashPhase;
  // Most frames of a still picture: the same bytes throughout.
  if (!flashMoved && std::memcmp(before.screenCopy.data(), after.screenCopy.data(),
                                 std::size_t{lines} * MachineDisplay::kRowBytes) == 0) {
    return {};
  }
  const auto differs = [&](uint32_t line) {
    const uint8_t* was = &before.screenCopy[line * MachineDisplay::kRowBytes];
    const uint8_t* now = &after.screenCopy[line * MachineDisplay::kRowBytes];
    if (std::memcmp(was, now, MachineDisplay::kRowBytes) != 0) return true;
    // Each row's attributes follow its 32 pixel bytes.
    return flashMoved && std::any_of(now + 32, now + 64, [](uint8_t attribute) { return (attribute & 0x80) != 0; });
  };
  uint32_t first = 0;
  while (first < lines && !differs(first)) ++first;
  if (first == lines) return {};
  uint32_t last = lines - 1;
  while (last > first && !differs(last)) --last;
  return {first + (border ? after.topBorderLines : 0), last - first + 1};
}

}  // namespace

void FramePool::Reset() {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_frames.clear();
  m_havePublished = false;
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

void FramePool::CopyDisplay(PooledFrame& frame, const MachineDisplay& d) { CopyRecord(frame.display, d); }

void FramePool::Convert(PooledFrame& frame, bool withBorder) {
  frame.bitmap.withBorder = withBorder;
  if (withBorder && frame.display.hasBorder) {
    frame.bitmap.RenderWithBorder(frame.display);
  } else {
    frame.bitmap.RenderScreen(frame.display);
  }
  frame.bitmap.lastBorderColour = frame.display.uniformBorderColour;
}

void FramePool::Finish(PooledFrame& frame, int64_t now) {
  std::lock_guard<std::mutex> lock(m_mutex);
  frame.publishedAt = now;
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

RowBand FramePool::PictureChange(const MachineDisplay& display, bool withBorder) const {
  std::lock_guard<std::mutex> lock(m_mutex);
  if (!m_havePublished) return WholePicture(display, withBorder);
  return ChangedRows(m_published, m_publishedWithBorder, display, withBorder);
}

void FramePool::NotePublished(const MachineDisplay& display, bool withBorder) {
  std::lock_guard<std::mutex> lock(m_mutex);
  CopyRecord(m_published, display);
  m_publishedWithBorder = withBorder;
  m_havePublished = true;
}

void FramePool::CountUnchanged() {
  std::lock_guard<std::mutex> lock(m_mutex);
  ++m_unchanged;
}

uint64_t FramePool::UnchangedFrames() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_unchanged;
}
