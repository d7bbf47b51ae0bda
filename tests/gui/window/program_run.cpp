/*
 * Runs the built program as a child process inside a temporary directory tree and drives it from
 * outside through its settings database, its stderr log, xdotool and signals. WriteSettings
 * prepares the database before Start, and ReadSettings loads what it holds afterwards. Start forks
 * and remembers the child in m_pid, which the window searches, Terminate and Wait all use.
 * Quitting and terminating both end in Wait, which reaps the child and clears m_pid.
 */
#include "program_run.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <sys/wait.h>
#include <unistd.h>

#include "core/database/config_serialiser.h"
#include "core/database/trevix3.h"
#include "gui_fixture.h"
#include "test_support.h"

namespace guitest {

namespace fs = std::filesystem;

Program::Program(const std::string& name) : m_root(velvtest::MakeTempDir(name)) {
  for (const char* dir : {"home", "config", "base"}) fs::create_directories(m_root / dir);
  // With an error code passed, a link that can't be made doesn't throw out of the constructor.
  std::error_code error;
  fs::create_directory_symlink(velvtest::SharedDir() / "roms", m_root / "base" / "Roms", error);
}

Program::~Program() {
  // Wait sets m_pid to 0 once the child is reaped, so only a child still owned is killed; kill
  // with pid 0 would signal the whole process group of the tests.
  if (m_pid > 0) {
    ::kill(m_pid, SIGKILL);
    ::waitpid(m_pid, nullptr, 0);
  }
}

// The ASSERTs return from this function only, so a caller that must stop has to check for a fatal
// failure itself.
void Program::WriteSettings(const std::function<void(Config&)>& change) {
  Trevix3 database;
  database.SetStorageMode(Trevix3::kStorageFile);
  fs::create_directories(m_root / "config" / "Harrowmere");
  database.SetDatabasePath(m_root / "config" / "Harrowmere" / "Velvane.sqlite");
  database.OpenDatabase();
  ASSERT_TRUE(database.GetDatabase().HasHandle());
  Config settings;
  settings.FirstTimeGUIRun = false;
  settings.LogToDebugOutput = true;
  // Called after the two presets above, so a test can override them.
  change(settings);
  ConfigSerialiser writer(settings, &database.GetDatabase());
  ASSERT_TRUE(writer.Write(write_reason::kEverything));
  database.CloseDatabase();
}

// Fatal assertions need a void function, so a database that won't open is a plain failure here and
// the default settings are returned.
std::unique_ptr<Config> Program::ReadSettings() const {
  Trevix3 database;
  database.SetStorageMode(Trevix3::kStorageFile);
  database.SetDatabasePath(m_root / "config" / "Harrowmere" / "Velvane.sqlite");
  database.OpenDatabase();
  auto settings = std::make_unique<Config>();
  EXPECT_TRUE(database.GetDatabase().HasHandle());
  if (database.GetDatabase().HasHandle()) {
    ConfigSerialiser reader(*settings, &database.GetDatabase());
    reader.Read();
  }
  database.CloseDatabase();
  return settings;
}

// m_pid holds a single child, so an earlier run must have ended before the next Start. Each run
// logs to its own numbered file, so WaitForLog can't match text left by a previous one.
void Program::Start(const std::vector<std::string>& args) {
  m_log = m_root / ("stderr" + std::to_string(++m_runs) + ".txt");
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    setenv("HOME", (m_root / "home").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (m_root / "config").c_str(), 1);
    setenv("VELVANE_BASE", (m_root / "base").c_str(), 1);
    setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
    // Redirected before execv, so the program inherits the file as its stderr. The child leaves
    // with _exit, which skips the exit handlers and buffered output copied from the test process:
    // 126 means no log file, 127 that execv failed.
    if (!freopen(m_log.c_str(), "w", stderr)) _exit(126);
    std::vector<char*> argv{const_cast<char*>(VELVANE64_PATH)};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(VELVANE64_PATH, argv.data());
    _exit(127);
  }
  m_pid = pid;
}

std::string Program::Log() const {
  const auto bytes = velvtest::ReadFileBytes(m_log);
  return std::string(bytes.begin(), bytes.end());
}

bool Program::WaitForLog(const std::string& text, double seconds) const {
  // The whole file is read again at each poll, so text written in several pieces is still found.
  return WaitFor([&] { return Log().find(text) != std::string::npos; }, seconds);
}

int Program::QuitFromTheKeyboard() {
  // The command is wrapped in single quotes below, so $w is expanded by the inner shell and no
  // part of it may contain a single quote.
  const std::string command = "w=$(xdotool search --all --sync --onlyvisible --pid " + std::to_string(m_pid) +
                              " --name ^Velvane | head -n 1)"
                              " && xdotool windowfocus --sync $w && xdotool mousemove --window $w 100 150"
                              " && xdotool key --clearmodifiers alt+ctrl+q";
  EXPECT_EQ(velvtest::RunCommand("timeout 30 sh -c '" + command + "'", nullptr), 0);
  return Wait(60);
}

// The title is matched as an anchored regular expression: "Options" doesn't match a window called
// "Options 2". Returns false when the 60 seconds run out or xdotool fails to send the keys.
bool Program::TypeInto(const std::string& title, const std::string& keys) {
  // The search walks every window of the server, and xdotool gives up when
  // one it reads goes away meanwhile (a dialog of the program just closed):
  // found and focused afresh until that holds, the keys then sent once.
  const std::string find = "w=$(xdotool search --all --sync --onlyvisible --pid " + std::to_string(m_pid) +
                           " --name \"^" + title + "$\" 2>/dev/null | head -n 1)"
                           " && [ -n \"$w\" ] && xdotool windowfocus --sync $w && xdotool mousemove --window $w 20 20";
  const std::string command = "until " + find + "; do sleep 0.2; done && xdotool key --clearmodifiers " + keys;
  return velvtest::RunCommand("timeout 60 sh -c '" + command + "'", nullptr) == 0;
}

// There is no --sync here, so it reports the windows of this moment without waiting for one to
// appear.
bool Program::HasWindowNamed(const std::string& name) const {
  return velvtest::RunCommand("xdotool search --all --onlyvisible --pid " + std::to_string(m_pid) + " --name '^" +
                              name + "$' >/dev/null 2>&1") == 0;
}

int Program::Terminate(int signal) {
  ::kill(m_pid, signal);
  return Wait(60);
}

// Polls without blocking. On a timeout it returns -1 and keeps m_pid, leaving the kill to the
// destructor.
int Program::Wait(double seconds) {
  int status = -1;
  const bool ended = WaitFor([&] { return ::waitpid(m_pid, &status, WNOHANG) == m_pid; }, seconds);
  if (!ended) {
    ADD_FAILURE() << "The program did not end\n" << Log();
    return -1;
  }
  m_pid = 0;
  // An exit code is passed on as it is, and a death by signal becomes 128 plus its number, so
  // SIGKILL (9) gives 137.
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

bool HaveXdotool() { return velvtest::RunCommand("command -v xdotool >/dev/null", nullptr) == 0; }

}  // namespace guitest
