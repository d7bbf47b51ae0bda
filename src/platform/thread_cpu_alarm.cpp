#include "platform/thread_cpu_alarm.h"

#include <pthread.h>
#include <unistd.h>

#include <cerrno>

namespace platform {

namespace {

// The signal the alarms ring with: a real-time one away from both ends of
// the range, where libraries take theirs.
int AlarmSignal() { return SIGRTMIN + 5; }

constexpr int64_t kNanosecondsPerSecond = 1000000000;

// ThreadSanitizer holds an asynchronous signal back until the thread next
// calls a function it intercepts, which code built without it (a loop inside
// a library) may never do: there no alarm is given.
#if defined(__SANITIZE_THREAD__)
constexpr bool kSignalsHeldBack = true;
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
constexpr bool kSignalsHeldBack = true;
#else
constexpr bool kSignalsHeldBack = false;
#endif
#else
constexpr bool kSignalsHeldBack = false;
#endif

}  // namespace

ThreadCpuAlarm* ThreadCpuAlarm::OfThisThread() {
  if (kSignalsHeldBack) return nullptr;
  // Once per process: the handler, unless the signal is someone else's.
  static const bool installed = [] {
    struct sigaction old {};
    if (sigaction(AlarmSignal(), nullptr, &old) != 0) return false;
    const bool free = (old.sa_flags & SA_SIGINFO) == 0 && old.sa_handler == SIG_DFL;
    if (!free) return false;
    struct sigaction action {};
    action.sa_sigaction = &ThreadCpuAlarm::OnSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_SIGINFO | SA_RESTART;
    return sigaction(AlarmSignal(), &action, nullptr) == 0;
  }();
  if (!installed) return nullptr;
  thread_local ThreadCpuAlarm alarm;
  return alarm.m_made ? &alarm : nullptr;
}

ThreadCpuAlarm::ThreadCpuAlarm() {
  // A thread that holds the signal blocked would never see the alarm ring.
  sigset_t blocked;
  if (pthread_sigmask(SIG_BLOCK, nullptr, &blocked) != 0 || sigismember(&blocked, AlarmSignal()) == 1) {
    return;
  }
  sigevent event{};
  event.sigev_notify = SIGEV_THREAD_ID;
  event.sigev_signo = AlarmSignal();
  event.sigev_value.sival_ptr = this;
  event._sigev_un._tid = gettid();  // the C library names no field for it
  m_made = timer_create(CLOCK_THREAD_CPUTIME_ID, &event, &m_timer) == 0;
}

ThreadCpuAlarm::~ThreadCpuAlarm() {
  if (m_made) timer_delete(m_timer);
}

bool ThreadCpuAlarm::Start(int64_t nanoseconds, Callback callback, void* data) {
  m_callback.store(callback);
  m_data.store(data);
  itimerspec when{};
  if (nanoseconds < 1) nanoseconds = 1;  // zero would disarm it
  when.it_value.tv_sec = static_cast<time_t>(nanoseconds / kNanosecondsPerSecond);
  when.it_value.tv_nsec = static_cast<long>(nanoseconds % kNanosecondsPerSecond);
  if (timer_settime(m_timer, 0, &when, nullptr) == 0) return true;
  m_data.store(nullptr);
  return false;
}

void ThreadCpuAlarm::Stop() {
  // A ring that was due is delivered before the call returns to this
  // thread: none can follow.
  const itimerspec never{};
  timer_settime(m_timer, 0, &never, nullptr);
  m_data.store(nullptr);
}

void ThreadCpuAlarm::OnSignal(int, siginfo_t* info, void*) {
  if (info == nullptr || info->si_code != SI_TIMER) return;
  auto* alarm = static_cast<ThreadCpuAlarm*>(info->si_value.sival_ptr);
  if (alarm == nullptr) return;
  const int saved = errno;
  // Taken, so that the callback runs once for each Start.
  void* data = alarm->m_data.exchange(nullptr);
  const Callback callback = alarm->m_callback.load();
  if (data != nullptr && callback != nullptr) callback(data);
  errno = saved;
}

}  // namespace platform
