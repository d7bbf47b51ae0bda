// velvcon --playrzxfolder as a user runs it: a whole process on a folder of
// recordings, pinned to 2, 4 and 8 processors, with its status line (the way
// it runs at a terminal) and with --quiet, against the same recordings
// played one by one with --playrecording (one process each, one after the
// other, pinned to one processor). Prints, per processor count, the wall and
// processor time (user + system, all threads) of each way, the recordings
// played per second and the speed-up over one by one (by wall time, and over
// the processor time one by one took), whose aim is at least 0.7 times the
// processors; then the processor time with --quiet over that
// without, whose goal is 1 (within 3%): a quiet run does the same work.
//
// Usage: bench_velvcon_folder [frames per recording (3000)] [recordings (8 x the most processors)]
//        VELVCON=path    the console program measured (default: the one built beside it)
//        BEFORE=path     an older build, measured in the same rounds, taking turns
//        CPUS="2 4 8"    the processor counts of the folder runs
//        ROUNDS=3        rounds of every run; the medians are printed

#include <fcntl.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "bench_support.h"
#include "core/database/config.h"
#include "core/host/machine_host.h"
#include "core/rzx/rzx_generator.h"
#include "platform/folders.h"

#ifndef VELVCON_PATH
#define VELVCON_PATH "velvcon"
#endif

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

struct Times {
  double wall = 0;
  double cpu = 0;  // user + system of the process and all its threads
};

double Median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// Runs the program as a bare process (no shell around it) in `folder`,
// pinned to the processors given, its output into `output`; false unless it
// ended with status 0.
bool RunPinned(const std::string& program, const std::vector<std::string>& args,
               const std::vector<int>& cpus, const fs::path& folder, const fs::path& output,
               Times& times) {
  const auto start = Clock::now();
  const pid_t pid = fork();
  if (pid < 0) return false;
  if (pid == 0) {
    cpu_set_t set;
    CPU_ZERO(&set);
    for (int cpu : cpus) CPU_SET(cpu, &set);
    if (sched_setaffinity(0, sizeof set, &set) != 0) _exit(120);
    if (chdir(folder.c_str()) != 0) _exit(121);
    const int fd = open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0) _exit(122);
    dup2(fd, 1);
    dup2(fd, 2);
    close(fd);
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(program.c_str(), argv.data());
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  if (wait4(pid, &status, 0, &usage) != pid) return false;
  times.wall = std::chrono::duration<double>(Clock::now() - start).count();
  times.cpu = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
              static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

std::vector<int> AllowedProcessors() {
  std::vector<int> cpus;
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) != 0) return cpus;
  for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
    if (CPU_ISSET(cpu, &set)) cpus.push_back(cpu);
  }
  return cpus;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<int> allowed = AllowedProcessors();
  std::vector<int> counts;
  {
    const char* env = std::getenv("CPUS");
    std::istringstream in(env && *env ? env : "2 4 8");
    for (int n; in >> n;) {
      if (n < 1) continue;
      if (static_cast<std::size_t>(n) > allowed.size()) {
        std::printf("leaving out %d processors: only %zu may be used\n", n, allowed.size());
        continue;
      }
      counts.push_back(n);
    }
  }
  if (counts.empty()) {
    std::fprintf(stderr, "no processor count of CPUS can be measured here\n");
    return 1;
  }
  const int most = *std::max_element(counts.begin(), counts.end());
  const int frames = argc > 1 ? std::atoi(argv[1]) : 3000;
  const int count = argc > 2 ? std::atoi(argv[2]) : 8 * most;
  const char* roundsEnv = std::getenv("ROUNDS");
  const int rounds = roundsEnv && *roundsEnv ? std::atoi(roundsEnv) : 3;
  if (frames <= 0 || count <= 0 || rounds <= 0) {
    std::fprintf(stderr, "usage: %s [frames] [recordings]\n", argv[0]);
    return 2;
  }
  struct Build {
    std::string name;
    std::string program;
  };
  std::vector<Build> builds;
  {
    const char* env = std::getenv("VELVCON");
    builds.push_back({"velvcon", fs::absolute(env && *env ? env : VELVCON_PATH).string()});
    if (const char* before = std::getenv("BEFORE"); before && *before) {
      builds.push_back({"before", fs::absolute(before).string()});
    }
  }
  std::printf("CPU: %s (%u logical processors, %zu usable)\n", bench::CpuModel().c_str(),
              std::thread::hardware_concurrency(), allowed.size());
  for (const Build& build : builds) {
    std::printf("%-8s %s\n", (build.name + ":").c_str(), build.program.c_str());
    if (access(build.program.c_str(), X_OK) != 0) {
      std::fprintf(stderr, "%s cannot be run\n", build.program.c_str());
      return 1;
    }
  }

  std::string templ = "/tmp/velvbench.XXXXXX";
  if (!mkdtemp(templ.data())) return 1;
  const fs::path root(templ);
  fs::create_directories(root / "home");
  fs::create_directories(root / "set");
  bench::MakeRomBase(root / "base");
  setenv("HOME", (root / "home").c_str(), 1);
  setenv("XDG_CONFIG_HOME", (root / "home").c_str(), 1);
  setenv("VELVANE_BASE", (root / "base").c_str(), 1);
  FoldersWin::Get().SetBaseFolder((root / "base").string(), AppMode::Development);
  Config::Get().SetDefaults();
  Config::Get().RZXAutoRollbacks = false;

  // One recording of the 48K at the BASIC prompt, copied under many names.
  {
    MachineHost host;
    if (!host.CreateMachine(Model::spectrum_48k)) return 1;
    host.SetThrottle(false);
    host.SetPaused(false);
    for (int i = 0; i < 150; ++i) host.UpdateNow();
    RZXGenerator& generator = host.Recording().GetRZXGenerator();
    if (generator.StartRecording() != Status::ok) return 1;
    for (int i = 0; i < frames; ++i) host.UpdateNow();
    if (generator.StopRecording() != Status::ok) return 1;
    if (generator.WriteFile((root / "set" / "r0.rzx").string()) != Status::ok) return 1;
  }
  for (int i = 1; i < count; ++i) {
    fs::copy_file(root / "set" / "r0.rzx", root / "set" / ("r" + std::to_string(i) + ".rzx"));
  }
  std::printf("%d recordings of %d frames, %d rounds\n", count, frames, rounds);

  // The one-by-one runs take the first processor of the largest set the
  // folder runs use, rather than the last, where other benchmarks pin.
  const std::vector<int> one = {allowed[allowed.size() - static_cast<std::size_t>(most)]};
  // The settings database exists before the timed runs.
  for (const Build& build : builds) {
    Times ignored;
    if (!RunPinned(build.program, {"--machine", "48k"}, one, root, root / "setup.out", ignored)) {
      std::fprintf(stderr, "%s did not start; see %s/setup.out\n", build.program.c_str(),
                   root.c_str());
      return 1;
    }
  }

  // (build, processors, quiet) -> the rounds' times; processors 0: one by one.
  std::map<std::tuple<std::size_t, int, bool>, std::vector<Times>> measured;
  auto fail = [&](const char* what, const fs::path& output) {
    std::fprintf(stderr, "%s failed; see %s\n", what, output.c_str());
    return 1;
  };
  for (int round = 0; round < rounds; ++round) {
    for (std::size_t b = 0; b < builds.size(); ++b) {
      Times serial;
      const auto start = Clock::now();
      for (int i = 0; i < count; ++i) {
        Times single;
        if (!RunPinned(builds[b].program,
                       {"--playrecording", "set/r" + std::to_string(i) + ".rzx"}, one, root,
                       root / "single.out", single)) {
          return fail("a single playback", root / "single.out");
        }
        serial.cpu += single.cpu;
      }
      serial.wall = std::chrono::duration<double>(Clock::now() - start).count();
      measured[{b, 0, false}].push_back(serial);
    }
    for (int n : counts) {
      const std::vector<int> cpus(allowed.end() - n, allowed.end());
      for (bool quiet : {false, true}) {
        for (std::size_t b = 0; b < builds.size(); ++b) {
          std::vector<std::string> args;
          if (quiet) args.push_back("--quiet");
          args.insert(args.end(), {"--playrzxfolder", "set"});
          Times folder;
          if (!RunPinned(builds[b].program, args, cpus, root, root / "folder.out", folder)) {
            return fail("the folder playback", root / "folder.out");
          }
          measured[{b, n, quiet}].push_back(folder);
        }
      }
    }
  }

  auto medians = [&](std::size_t b, int n, bool quiet) {
    std::vector<double> wall;
    std::vector<double> cpu;
    for (const Times& t : measured[{b, n, quiet}]) {
      wall.push_back(t.wall);
      cpu.push_back(t.cpu);
    }
    return Times{Median(wall), Median(cpu)};
  };
  std::printf("\nMedians of %d rounds (wall and processor seconds; processor time is user + "
              "system of all the process's threads):\n",
              rounds);
  for (std::size_t b = 0; b < builds.size(); ++b) {
    const Times serial = medians(b, 0, false);
    std::printf("%-8s one by one on 1 processor: %7.2f s wall, %7.2f s processor, %6.2f "
                "recordings/s\n",
                builds[b].name.c_str(), serial.wall, serial.cpu, count / serial.wall);
  }
  // The speed-up over one by one by wall time, as the user waits for it,
  // and over the processor time of one by one: what it would take on a
  // processor of its own (a busy machine stretches the wall time of the
  // one-by-one runs most).
  std::printf("\n%-4s %-8s %-8s %8s %8s %13s %9s %9s %6s\n", "CPUs", "build", "output", "wall s",
              "proc. s", "recordings/s", "speed-up", "(by proc)", "aim");
  for (int n : counts) {
    for (std::size_t b = 0; b < builds.size(); ++b) {
      const Times serial = medians(b, 0, false);
      for (bool quiet : {false, true}) {
        const Times t = medians(b, n, quiet);
        std::printf("%-4d %-8s %-8s %8.2f %8.2f %13.2f %8.2fx %8.2fx %5.2fx\n", n,
                    builds[b].name.c_str(), quiet ? "--quiet" : "status", t.wall, t.cpu,
                    count / t.wall, serial.wall / t.wall, serial.cpu / t.wall, 0.7 * n);
      }
    }
  }
  std::printf("\nProcessor time with --quiet over without (goal 1.00, within 3%%):\n");
  for (std::size_t b = 0; b < builds.size(); ++b) {
    std::printf("%-8s", builds[b].name.c_str());
    for (int n : counts) {
      const double plain = medians(b, n, false).cpu;
      const double quiet = medians(b, n, true).cpu;
      std::printf("  %d CPUs %.2fx", n, plain > 0 ? quiet / plain : 0.0);
    }
    std::printf("\n");
  }
  std::error_code ec;
  fs::remove_all(root, ec);
  return 0;
}
