#include "console_signals.h"

#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <cstddef>

namespace {

InterruptFlag g_terminate{0};
std::atomic<int> g_signal{0};
// The commands' process groups; 0 marks a free slot. Lock-free, as the
// handlers read them while a script's thread adds and removes them.
std::atomic<pid_t> g_childGroups[kMaxChildProcessGroups] = {};
static_assert(std::atomic<pid_t>::is_always_lock_free);
pthread_t g_mainThread{};
bool g_installed = false;
// Seconds an orderly end may take once asked for.
constexpr unsigned kTerminationGraceSeconds = 10;
// The signal InterruptMainThread sends; its handler does nothing.
constexpr int kWakeSignal = SIGUSR2;

void KillChildGroupsWith(int signal) {
  for (const std::atomic<pid_t>& slot : g_childGroups) {
    const pid_t group = slot;
    if (group <= 0) continue;
    ::kill(-group, signal);
    // A command stopped by job control (reading the terminal from the
    // background) takes the signal once it runs again.
    if (signal != SIGKILL) ::kill(-group, SIGCONT);
  }
}

// Ends the program from a signal handler, saying why.
[[noreturn]] void EndNow(const char* text, std::size_t length) {
  KillChildGroupsWith(SIGKILL);
  const ssize_t written = write(STDOUT_FILENO, text, length);
  (void)written;
  _exit(1);
}

void OnTermination(int signal) {
  if (g_terminate != 0) {
    // Asked again while ending: the user does not wait for the end.
    static const char kAgain[] = "[CLI ] Asked again to stop: ending now\n";
    EndNow(kAgain, sizeof kAgain - 1);
  }
  g_signal = signal;
  g_terminate = 1;
  alarm(kTerminationGraceSeconds);
  // The commands scripts run end too: a wait for one is over.
  KillChildGroupsWith(SIGTERM);
  // Delivered to another thread, the signal cut short that thread's call:
  // the run's own thread is woken too.
  if (pthread_equal(pthread_self(), g_mainThread) == 0) pthread_kill(g_mainThread, kWakeSignal);
}

void OnTerminationOverdue(int) {
  static const char kText[] =
      "[CLI ] The run did not end in time after being asked to: ending now\n";
  EndNow(kText, sizeof kText - 1);
}

void OnWake(int) {}

void Install(int signal, void (*handler)(int), bool restart) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  // Without SA_RESTART a blocking call returns EINTR.
  action.sa_flags = restart ? SA_RESTART : 0;
  sigaction(signal, &action, nullptr);
}

}  // namespace

void InstallTerminationHandlers() {
  if (g_installed) return;
  g_installed = true;
  g_mainThread = pthread_self();
  Install(SIGTERM, OnTermination, false);
  Install(SIGINT, OnTermination, false);
  Install(SIGHUP, OnTermination, false);
  // A write to a closed pipe fails (EPIPE) instead of ending the program:
  // what is still printed is lost, the run goes on to its end.
  std::signal(SIGPIPE, SIG_IGN);
  Install(SIGALRM, OnTerminationOverdue, true);
  Install(kWakeSignal, OnWake, false);
}

const InterruptFlag* TerminationFlag() { return &g_terminate; }

int TerminationSignal() { return g_terminate != 0 ? static_cast<int>(g_signal) : 0; }

void InterruptMainThread() {
  if (g_installed) pthread_kill(g_mainThread, kWakeSignal);
}

bool AddChildProcessGroup(pid_t group) {
  for (std::atomic<pid_t>& slot : g_childGroups) {
    pid_t free = 0;
    if (slot.compare_exchange_strong(free, group)) return true;
  }
  return false;
}

void RemoveChildProcessGroup(pid_t group) {
  for (std::atomic<pid_t>& slot : g_childGroups) {
    pid_t taken = group;
    slot.compare_exchange_strong(taken, 0);
  }
}

void KillChildProcessGroups() { KillChildGroupsWith(SIGKILL); }
