// The host's doors for other threads: posted jobs, and the frame and status
// record published at the end of each tick.

#include <algorithm>
#include <chrono>
#include <utility>

#include "core/machine/display_render.h"
#include "core/host/machine_host.h"
#include "core/machine/machine.h"
#include "core/tape/tape_deck.h"

namespace {

constexpr int32_t kFrameWithoutBorder = 1;
constexpr int32_t kFrameWithBorder = 2;

}  // namespace

void MachineHost::Post(Job job) {
  {
    std::lock_guard<std::mutex> guard(m_jobMutex);
    m_jobs.push_back(std::move(job));
  }
  m_wakeCondition.notify_one();
}

bool MachineHost::HasPostedJobs() const {
  std::lock_guard<std::mutex> guard(m_jobMutex);
  return !m_jobs.empty();
}

void MachineHost::Wake() {
  {
    std::lock_guard<std::mutex> guard(m_jobMutex);
    m_wakeRequested = true;
  }
  m_wakeCondition.notify_one();
}

void MachineHost::WaitForNextTick() { WaitUntil(GetNextTickTime(SteadyNow())); }

void MachineHost::WaitUntil(int64_t until) {
  const int64_t now = SteadyNow();
  until = std::min(until, now + kMaxTickWait);
  if (until <= now) {
    // Work is waiting (an unthrottled machine: every tick): straight on. A
    // yield here would be a system call a frame for nothing; the threads
    // that post jobs take the lock below, and the windowed program's own
    // thread hands over to a waiting command before each tick.
    std::lock_guard<std::mutex> guard(m_jobMutex);
    m_wakeRequested = false;
    return;
  }
  const std::chrono::steady_clock::time_point deadline{std::chrono::nanoseconds(until)};
  std::unique_lock<std::mutex> lock(m_jobMutex);
  // A job waiting ends the sleep: the next tick runs it.
  m_wakeCondition.wait_until(lock, deadline,
                             [this] { return m_wakeRequested || !m_jobs.empty(); });
  m_wakeRequested = false;
}

void MachineHost::RunPostedJobs() {
  // A job may run a tick of its own (UpdateNow); the jobs posted meanwhile
  // wait for the outer batch to finish, so that they keep their order.
  if (m_runningJobs) return;
  std::vector<Job> batch;
  {
    std::lock_guard<std::mutex> guard(m_jobMutex);
    if (m_jobs.empty()) return;
    batch.swap(m_jobs);
  }
  m_runningJobs = true;
  std::size_t next = 0;
  try {
    while (next < batch.size()) {
      Job job = std::move(batch[next++]);
      job(*this);
    }
  } catch (...) {
    // The jobs behind the failing one are not lost: they go back to the
    // front of the queue for the next tick.
    m_runningJobs = false;
    std::lock_guard<std::mutex> guard(m_jobMutex);
    m_jobs.insert(m_jobs.begin(), std::make_move_iterator(batch.begin() + static_cast<std::ptrdiff_t>(next)),
                  std::make_move_iterator(batch.end()));
    throw;
  }
  m_runningJobs = false;
}

void MachineHost::RequestFrame(bool includeBorder) {
  m_frameRequest.store(includeBorder ? kFrameWithBorder : kFrameWithoutBorder,
                       std::memory_order_relaxed);
}

bool MachineHost::GetPublishedFrame(PublishedFrame& out) const {
  std::lock_guard<std::mutex> guard(m_publishMutex);
  if (m_publishedFrame.serial <= out.serial) return false;
  out = m_publishedFrame;
  return true;
}

HostStatus MachineHost::GetStatus() const {
  std::lock_guard<std::mutex> guard(m_publishMutex);
  return m_publishedStatus;
}

void MachineHost::PublishState() {
  HostStatus status;
  status.executionState = m_executionState;
  status.model = GetModel();
  status.frameCount = m_frameCount;
  status.throttle = m_throttle;
  if (m_media.GetTapeDeck()) {
    status.tapePresent = m_media.GetTapeDeck()->HasTape();
    status.tapeStatus = m_media.GetTapeDeck()->GetStatus();
  }

  // A frame only when someone asked, and only a finished one: a machine
  // stopped inside a frame shows a half-drawn raster.
  int32_t request = 0;
  if (m_machine && m_frameRequest.load(std::memory_order_relaxed) != 0 &&
      m_machine->GetScheduler().GetNextDueIndex() == 0) {
    request = m_frameRequest.exchange(0, std::memory_order_relaxed);
  }
  uint32_t width = 0;
  uint32_t height = 0;
  if (request != 0) {
    // Rendered outside the lock; only the swap of the buffers is inside.
    RenderDisplayToIndexed(m_machine->GetDisplay(), m_renderBuffer, request == kFrameWithBorder,
                           false, width, height);
  }

  std::lock_guard<std::mutex> guard(m_publishMutex);
  m_publishedStatus = status;
  if (request == 0) return;
  m_publishedFrame.pixels.swap(m_renderBuffer);
  ++m_publishedFrame.serial;
  m_publishedFrame.frameCount = m_frameCount;
  m_publishedFrame.width = width;
  m_publishedFrame.height = height;
  m_publishedFrame.includesBorder = request == kFrameWithBorder && m_machine->GetDisplay().hasBorder;
}
