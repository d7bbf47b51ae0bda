#pragma once

// The emulation thread of the windowed program and the guard through which
// the GUI thread reaches the machine.
//
// MachineRunThread owns the thread that ticks the main window's host: each
// pass takes the host guard, runs one tick, mixes and submits the frame's
// sound and copies a finished frame into the frame pool; it then lets the
// guard go, converts the frame to pixels and sleeps until the host next has
// work (the time is read under the guard; MachineHost::WaitUntil touches
// nothing else), so a paused machine costs no processor time while steps,
// scripts and spooling still run when due.
//
// The host has one owning thread at a time. The GUI thread becomes it for
// the life of a HostGuard: the guard waits for the current tick to end,
// holds the ticks off while it lives, and wakes the emulation thread when
// it goes, so what the GUI changed is seen at once. GUI code that touches
// the host on its own thread holds one while it does.
//
// Most GUI code needs no guard: Call hands a job to the emulation thread
// (MachineHost::Post) and returns when it has run there, and Post queues one
// without waiting. Only when no emulation thread can run the job (it is not
// started, a menu holds it, or this thread already holds the guard or is the
// emulation thread) does Call run it on the calling thread, under the guard.
// So does Call when the emulation thread sleeps between two ticks with no
// job queued: the guard is free then, the job runs at once as the thread
// would have run it, and the thread is woken afterwards to publish what the
// job changed (a hand-over would cost two thread switches and a tick).

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>

#include "core/host/machine_host.h"
#include "frame_pool.h"
#include "host_access.h"

class AudioStream;

class MachineRunThread;

// The host's lock: while it lives this thread owns the host, and its token
// (Access) reaches every host operation.
class HostGuard {
 public:
  explicit HostGuard(MachineRunThread& runner);
  ~HostGuard();
  HostGuard(const HostGuard&) = delete;
  HostGuard& operator=(const HostGuard&) = delete;
  HostAccess& Access() { return m_access; }
  MachineHost& Host() const { return m_access.Host(); }

 private:
  friend class MachineRunThread;
  // Takes over a guard the runner's TryLock took.
  HostGuard(MachineRunThread& runner, std::adopt_lock_t);

  MachineRunThread& m_runner;
  HostAccess m_access;
};

class MachineRunThread {
 public:
  explicit MachineRunThread(MachineHost& host);
  ~MachineRunThread();  // stops the thread first
  MachineRunThread(const MachineRunThread&) = delete;
  MachineRunThread& operator=(const MachineRunThread&) = delete;

  void Start();
  // Sets the stop flag and joins the thread; refused from the thread itself.
  void Stop();
  bool IsRunning() const { return m_thread.joinable(); }

  // Runs `job` on the emulation thread at the start of its next tick and
  // returns once it has run, rethrowing what the job threw; the job must
  // touch no window. Runs it here, under the guard, when the emulation
  // thread cannot or sleeps between ticks with nothing queued (see above).
  void Call(const HostJob& job);
  // Queues `job` for the emulation thread's next tick without waiting for
  // it; runs it here, under the guard, where Call would.
  void Post(HostJob job);

  // While held (a menu is open) the loop runs no tick and sleeps.
  void SetHold(bool hold);
  bool IsHeld() const { return m_hold.load(); }

  // The stream frames are submitted to; changed under a HostGuard.
  void SetAudioStream(std::shared_ptr<AudioStream> stream);
  std::shared_ptr<AudioStream> GetAudioStream() const { return m_stream; }
  // Whether published frames are converted with their border.
  void SetWithBorder(bool withBorder) { m_withBorder.store(withBorder); }

  FramePool& Pool() { return m_pool; }
  float GetFramesPerSecond() const { return m_publishedFps.load(); }
  uint64_t GetPublishedFrames() const { return m_publishedFrames.load(); }
  // Steady-clock time (ns) of the last frame copied into the pool.
  int64_t GetLastPublishTime() const { return m_lastPublishTime.load(); }
  // The host this thread runs, as the windows may keep it: the work handed
  // over through it comes to this thread.
  HostHandle Host() { return HostHandle(m_host, this); }

 private:
  friend class HostGuard;
  void Run();
  // Whether a job handed over now would not run while this thread waits.
  bool MustRunHere() const;
  void Lock();
  // Lock when the guard is free at once; false otherwise.
  bool TryLock();
  void Unlock();

  MachineHost& m_host;
  std::thread m_thread;
  std::shared_ptr<AudioStream> m_stream;
  FramePool m_pool;
  std::atomic<bool> m_hold{false};
  std::atomic<bool> m_stop{false};
  std::atomic<bool> m_withBorder{true};
  std::atomic<float> m_publishedFps{0.0f};
  std::atomic<uint64_t> m_publishedFrames{0};
  std::atomic<int64_t> m_lastPublishTime{0};
  // The host guard: held by the emulation thread for a tick, by the GUI
  // thread for a HostGuard's life. Recursive on the GUI thread.
  std::recursive_mutex m_guard;
  std::atomic<int32_t> m_guiWaiting{0};
  // The thread holding the guard through a HostGuard, and how deep.
  std::atomic<std::thread::id> m_guardOwner{};
  int32_t m_guardDepth = 0;
  std::mutex m_holdMutex;
  std::condition_variable m_holdCondition;
  // Frame-rate counting of the emulation thread.
  int64_t m_windowStart = 0;
  bool m_started = false;
  uint32_t m_frameCount = 0;
};

// A host and the emulation thread that runs it, owned together (the main
// window's). Everyone reaches the host through the handle, which carries the
// thread; the owner itself reaches it through the token Unthreaded gives,
// and only while the thread does not run: before Start and after Stop.
class ThreadedHost {
 public:
  // The host is made with the arguments; the thread is not started.
  template <class... Arguments>
  explicit ThreadedHost(Arguments&&... arguments)
      : m_host(std::forward<Arguments>(arguments)...), m_runner(m_host), m_access(m_host) {}
  ~ThreadedHost() = default;  // the thread stops first
  ThreadedHost(const ThreadedHost&) = delete;
  ThreadedHost& operator=(const ThreadedHost&) = delete;

  HostHandle Handle() { return m_runner.Host(); }
  MachineRunThread& Runner() { return m_runner; }
  // The host's token while no thread runs it; std::logic_error while one
  // does (the work goes through the handle then).
  HostAccess& Unthreaded();

 private:
  MachineHost m_host;
  MachineRunThread m_runner;
  HostAccess m_access;
};

// Pauses a running machine for the life of a modal GUI operation and
// resumes it afterwards, when a thread runs the host (nothing runs a host
// without one in the meantime); takes the guard only while it changes the
// state.
class ScopedMachinePause {
 public:
  explicit ScopedMachinePause(HostHandle host);
  ~ScopedMachinePause();
  ScopedMachinePause(const ScopedMachinePause&) = delete;
  ScopedMachinePause& operator=(const ScopedMachinePause&) = delete;

 private:
  HostHandle m_host;
  bool m_wasPaused = true;
};
