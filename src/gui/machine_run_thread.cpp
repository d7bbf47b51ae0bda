/*
 * Runs a machine host on a thread of its own and lets other threads work on the host between
 * ticks. Each pass of Run ticks under the guard, copies a new frame out, converts it with the
 * guard released and sleeps until the next tick is due. Other threads either take the guard
 * through a HostGuard or hand jobs over with Call and Post, which run the job on the spot when the
 * loop could not. Stop and hold requests travel as atomic flags, each followed by a wake of the
 * sleeping loop.
 */
#include "machine_run_thread.h"

#include <exception>
#include <stdexcept>
#include <system_error>

#include "core/database/config.h"
#include "core/host/machine_host.h"
#include "core/host/video_recorder.h"
#include "core/machine/machine.h"
#include "host_lock.h"
#include "platform/desktop/audio_stream.h"

HostGuard::HostGuard(MachineRunThread& runner) : m_runner(runner), m_access(runner.m_host) {
  m_runner.Lock();
}

HostGuard::HostGuard(MachineRunThread& runner, std::adopt_lock_t) : m_runner(runner), m_access(runner.m_host) {}

HostGuard::~HostGuard() {
  // Released before the wake, so the emulation thread can find the guard free. Under nesting this
  // only lowers the depth; the outermost guard frees the mutex.
  m_runner.Unlock();
  m_access->Wake();
}

MachineRunThread::MachineRunThread(MachineHost& host) : m_host(host) { m_pool.Reset(); }

MachineRunThread::~MachineRunThread() { Stop(); }

void MachineRunThread::Lock() {
  // Counted before blocking: Run yields while the count is above zero, otherwise it could retake
  // the mutex tick after tick. The depth is only touched with the mutex held, and the owner is
  // stored at the outermost level.
  ++m_guiWaiting;
  m_guard.lock();
  --m_guiWaiting;
  if (m_guardDepth++ == 0) m_guardOwner.store(std::this_thread::get_id());
}

bool MachineRunThread::TryLock() {
  if (!m_guard.try_lock()) return false;
  if (m_guardDepth++ == 0) m_guardOwner.store(std::this_thread::get_id());
  return true;
}

void MachineRunThread::Unlock() {
  // Cleared while the mutex is still held; afterwards the store could wipe out the id of the next
  // owner.
  if (--m_guardDepth == 0) m_guardOwner.store(std::thread::id());
  m_guard.unlock();
}

// True when waiting for the loop would be pointless or a deadlock: there is no thread, this is
// that thread, a hold keeps it asleep, or the caller owns the guard the next tick needs.
bool MachineRunThread::MustRunHere() const {
  const std::thread::id self = std::this_thread::get_id();
  return !m_thread.joinable() || m_thread.get_id() == self || m_hold.load() || m_guardOwner.load() == self;
}

void MachineRunThread::Call(const HostJob& job) {
  if (MustRunHere()) {
    HostGuard guard(*this);
    job(guard.Access());
    return;
  }
  if (TryLock()) {
    // Between two ticks: run here unless posted work must go first.
    HostGuard guard(*this, std::adopt_lock);
    // With jobs already queued this one must not overtake them. The guard goes at the end of the
    // block, and the job is posted behind them.
    if (!m_host.HasPostedJobs()) {
      job(guard.Access());
      return;
    }
  }
  struct Outcome {
    std::mutex mutex;
    std::condition_variable ran;
    bool done = false;
    std::exception_ptr error;
  };
  // Shared with the posted closure, which may still be leaving the mutex when the waiting caller
  // returns. The job itself can be captured by reference, because this call does not return
  // normally before it has run.
  auto outcome = std::make_shared<Outcome>();
  m_host.Post([&job, outcome](MachineHost& host) {
    std::exception_ptr error;
    try {
      HostAccess access(host);
      job(access);
    } catch (...) {
      error = std::current_exception();
    }
    std::lock_guard<std::mutex> lock(outcome->mutex);
    outcome->error = error;
    outcome->done = true;
    outcome->ran.notify_all();
  });
  std::unique_lock<std::mutex> lock(outcome->mutex);
  outcome->ran.wait(lock, [&outcome] { return outcome->done; });
  if (outcome->error) std::rethrow_exception(outcome->error);
}

void MachineRunThread::Post(HostJob job) {
  if (MustRunHere()) {
    HostGuard guard(*this);
    job(guard.Access());
    return;
  }
  // Unlike Call, this does not try a free guard: a job the loop can run is always queued. It is
  // moved into the closure because the caller does not wait, so whatever it refers to must outlive
  // this call.
  m_host.Post([job = std::move(job)](MachineHost& host) {
    HostAccess access(host);
    job(access);
  });
}

void MachineRunThread::Start() {
  if (m_thread.joinable()) return;
  // Cleared before the thread exists; a flag left by an earlier Stop would end Run at once.
  m_stop.store(false);
  m_thread = std::thread([this] { Run(); });
}

void MachineRunThread::Stop() {
  if (!m_thread.joinable()) return;
  if (m_thread.get_id() == std::this_thread::get_id()) {
    throw std::system_error(std::make_error_code(std::errc::resource_deadlock_would_occur));
  }
  // The flag is set before either wake, so a loop roused from the hold or from WaitUntil sees it.
  // The caller must not hold a HostGuard here: the loop may be waiting for that mutex, and the
  // join would never end.
  m_stop.exchange(true);
  {
    std::lock_guard<std::mutex> lock(m_holdMutex);
    m_holdCondition.notify_all();
  }
  m_host.Wake();
  m_thread.join();
  m_thread = std::thread();
}

void MachineRunThread::SetHold(bool hold) {
  {
    // Changed under the mutex so the change cannot fall between Run's test of the flag and its
    // sleep, where the notification would be lost.
    std::lock_guard<std::mutex> lock(m_holdMutex);
    m_hold.exchange(hold);
  }
  m_holdCondition.notify_all();
  if (hold) m_host.Wake();
}

void MachineRunThread::SetAudioStream(std::shared_ptr<AudioStream> stream) {
  m_stream = std::move(stream);
}

void MachineRunThread::Run() {
  while (!m_stop.load()) {
    if (m_hold.load()) {
      // A menu is open: the machine stands still and the thread sleeps until
      // the menu closes or the window stops it.
      std::unique_lock<std::mutex> lock(m_holdMutex);
      m_holdCondition.wait(lock, [this] { return !m_hold.load() || m_stop.load(); });
      continue;
    }
    // Let a waiting GUI command in before the next tick.
    while (m_guiWaiting.load() > 0 && !m_stop.load()) std::this_thread::yield();

    std::shared_ptr<PooledFrame> frame;
    // Read once, so comparison, publication and conversion of one frame agree even if
    // SetWithBorder is called meanwhile.
    const bool withBorder = m_withBorder.load();
    int64_t nextTick = 0;
    {
      std::unique_lock<std::recursive_mutex> guard(m_guard);
      const int64_t now = MachineHost::SteadyNow();
      // Compared after the update to tell whether this tick mixed any sound.
      const uint64_t mixed = m_host.GetMixedFrames();
      const bool ran = m_host.Update(now);
      if (ran && !m_stop.load()) {
        ++m_frameCount;
        // The first tick only opens the window and is not counted, so intervals are measured: with
        // ticks 20 ms apart, the 50th after it comes at 1.0 s and gives 50 frames a second.
        if (!m_started) {
          m_started = true;
          m_windowStart = now;
          m_frameCount = 0;
        } else {
          const float seconds = static_cast<float>(now - m_windowStart) / 1e9f;
          if (seconds >= 1.0f) {
            m_publishedFps.exchange(static_cast<float>(m_frameCount) / seconds);
            m_windowStart = now;
            m_frameCount = 0;
          }
        }
        // The tick mixed the frame (and fed the recorders): its sound goes
        // out, and while it plays the output's queue says when the next
        // frame is due.
        if (m_host.GetMixedFrames() != mixed && m_stream && !m_host.IsMuted()) {
          m_stream->Submit(m_host.GetAudioFrame());
          const int64_t after = MachineHost::SteadyNow();
          if (const auto wait = m_stream->TimeToMiddle(after)) {
            m_host.PaceNextFrame(after, after + *wait);
          }
        }
        Machine* machine = m_host.GetMachine();
        if (machine && machine->IsDisplayFrameReady()) {
          const RowBand change = m_pool.PictureChange(machine->GetDisplay(), withBorder);
          if (change.count == 0) {
            // The screen shows this frame already.
            m_pool.CountUnchanged();
            machine->SetDisplayFrameReady(false);
            ++m_publishedFrames;
          } else if ((frame = m_pool.Claim())) {
            FramePool::CopyDisplay(*frame, machine->GetDisplay());
            frame->changedRows = change;
            m_pool.NotePublished(machine->GetDisplay(), withBorder);
            machine->SetDisplayFrameReady(false);
          }
        }
      }
      // Read while the host is still this thread's: once the guard goes, the
      // GUI may replace the machine or the tape, and it wakes the sleep below
      // when it does.
      nextTick = m_host.GetNextTickTime(MachineHost::SteadyNow());
    }
    if (frame) {
      // Converted outside the guard: the GUI is not held up by it.
      FramePool::Convert(*frame, withBorder);
      const int64_t finished = MachineHost::SteadyNow();
      m_pool.Finish(*frame, finished);
      m_lastPublishTime.store(finished);
      ++m_publishedFrames;
      frame.reset();
    }
    if (m_stop.load()) break;
    // Skips the sleep and goes back to the top, where the loop yields until the waiting thread has
    // the guard.
    if (m_guiWaiting.load() > 0) continue;
    m_host.WaitUntil(nextTick);
  }
}

HostAccess& ThreadedHost::Unthreaded() {
  if (m_runner.IsRunning()) throw std::logic_error("the host's thread runs: its work goes through the handle");
  return m_access;
}

ScopedMachinePause::ScopedMachinePause(HostHandle host) : m_host(host) {
  if (!m_host.IsRunByThread()) return;
  m_wasPaused = OnHost(m_host, [](MachineHost& owned) {
    const bool paused = owned.IsPaused();
    if (!paused) owned.SetPaused(true);
    return paused;
  });
}

ScopedMachinePause::~ScopedMachinePause() {
  // The flag starts as true, so nothing is resumed when the constructor returned early or found
  // the machine paused. With nested pauses, only the one that paused the machine resumes it.
  if (m_wasPaused) return;
  OnHost(m_host, [](MachineHost& owned) {
    if (owned.IsPaused()) owned.SetPaused(false);
  });
}
