#pragma once

// The real windowed program run as a separate process, as a user starts
// it: its own home, configuration and base folders under the temporary
// folder (the ROMs shared), settings written before it starts, its log on
// standard error.

#include <sys/types.h>

#include <csignal>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/database/config.h"

namespace guitest {

class Program {
 public:
  explicit Program(const std::string& name);
  ~Program();
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;

  const std::filesystem::path& Root() const { return m_root; }
  pid_t Pid() const { return m_pid; }

  // Writes the settings the program reads at its start: the defaults, the
  // log on standard error, no first-run welcome, and the changes given.
  void WriteSettings(const std::function<void(Config&)>& change);
  void Start(const std::vector<std::string>& args);
  // The settings as the program last stored them.
  std::unique_ptr<Config> ReadSettings() const;

  std::string Log() const;
  bool WaitForLog(const std::string& text, double seconds) const;

  // Types Exit's shortcut into the program's window (xdotool, as a user's
  // keyboard would) and waits for the program to end: its exit status.
  int QuitFromTheKeyboard();
  // Types the keys into the program's window of that title once it shows
  // (xdotool, as a user's keyboard would); false when none showed.
  bool TypeInto(const std::string& title, const std::string& keys);
  // Waits for the program to end by itself: its exit status.
  int WaitForEnd(double seconds) { return Wait(seconds); }
  // Whether the program shows a window of that title (xdotool finds it).
  bool HasWindowNamed(const std::string& name) const;
  // Ends the program as a desktop's logout does (SIGTERM), or with another
  // signal (SIGHUP: its terminal closed): its exit status.
  int Terminate(int signal = SIGTERM);

 private:
  int Wait(double seconds);

  std::filesystem::path m_root;
  std::filesystem::path m_log;
  pid_t m_pid = 0;
  int m_runs = 0;
};

bool HaveXdotool();

}  // namespace guitest
