// The debugger's command line on a 48K, without a window: the time of one
// line from text to result for a plain expression, one with sub-commands,
// a register assignment and a listed statement (goal: at most 1 ms each),
// beside the evaluator alone on the same expression (the peer: the cost
// the console adds is the ratio). Prints the median and the 99th
// percentile of many runs.
// Usage: bench_gui_console

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "bench_support.h"
#include "core/devtools/asm_instruction.h"
#include "core/devtools/debugger_eval_expr.h"
#include "core/host/machine_host.h"
#include "core/machine/machine.h"
#include "debugger/console_logic.h"

namespace {

using Clock = std::chrono::steady_clock;

// What the window does for a line, minus the window.
class Target final : public debugger_console::ConsoleTarget {
 public:
  explicit Target(MachineHost& host) : m_host(host), m_encoder(&host.Debugger().GetDebuggerEvaluator(), {}) {}
  bool Evaluate(std::string_view expression, int64_t& value, std::string& error) override {
    DebuggerEvalExpr& evaluator = m_host.Debugger().GetDebuggerEvaluator();
    if (evaluator.Evaluate(expression, value)) return true;
    error = utils::Evaluator::ResultToString(evaluator.LastResult());
    return false;
  }
  bool AssignRegister(std::string_view name, int64_t value) override {
    return m_host.Debugger().GetDebuggerEvaluator().SetRegister(name, static_cast<uint64_t>(value));
  }
  bool HasMachine() override { return m_host.GetMachine() != nullptr; }
  bool ResolveInHex() override { return true; }
  bool CanShowMemory() override { return false; }
  bool ShowMemory(int, const std::string&, bool, const std::string&) override { return false; }
  bool AssembleLine(const std::string& statement, std::string& message, bool write) override {
    PageDescriptor end{};
    return debugger_console::AssembleStatement(m_encoder, m_host.GetMachine(), true,
                                               PageDescriptor{0x8000, RAMPage::any, ROMType::any}, statement,
                                               write, message, end);
  }
  bool FindMemory(const std::string&) override { return true; }
  bool GoToAddress(const std::string&) override { return true; }
  bool AddWatch(const std::string&) override { return false; }
  bool FormatWatch(const std::string&, std::string&) override { return false; }

 private:
  MachineHost& m_host;
  velvz80::Z80Instruction m_encoder;
};

struct Figures {
  double median;
  double p99;
};

template <typename F>
Figures Measure(F&& run) {
  constexpr int kRuns = 20000;
  std::vector<double> times;
  times.reserve(kRuns);
  for (int i = 0; i < kRuns; ++i) {
    const auto start = Clock::now();
    run();
    times.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
  }
  std::sort(times.begin(), times.end());
  return {times[times.size() / 2], times[times.size() * 99 / 100]};
}

}  // namespace

int main() {
  bench::PrivateFolders folders("bench_gui_console");
  MachineHost host;
  if (host.CreateMachine(Model::spectrum_48k) == nullptr) {
    std::fprintf(stderr, "no 48K machine\n");
    return 1;
  }
  Target target(host);
  std::printf("CPU: %s\n", bench::CpuModel().c_str());

  const char* const expression = "(hl + 2*de) AND $FFFF";
  int64_t value = 0;
  const Figures peer = Measure([&] { host.Debugger().GetDebuggerEvaluator().Evaluate(expression, value); });
  std::printf("%-34s median %7.2f us  p99 %7.2f us\n", "evaluator alone", peer.median, peer.p99);

  const char* const lines[] = {expression, "(hl + 2*de) AND $FFFF,b16,d,x", "bc=(hl + 2*de) AND $FFFF",
                               ".l ld (ix+5),$12"};
  bool withinGoal = true;
  for (const char* line : lines) {
    std::string result;
    bool ok = false;
    const Figures f = Measure([&] { ok = debugger_console::RunConsoleLine(target, line, result); });
    if (!ok) std::printf("  (failed: %s)\n", result.c_str());
    std::printf("%-34s median %7.2f us  p99 %7.2f us  ratio to the evaluator %.1f\n", line, f.median, f.p99,
                f.median / peer.median);
    withinGoal = withinGoal && f.p99 <= 1000.0;
  }
  std::printf("goal (every line at most 1 ms at p99): %s\n", withinGoal ? "met" : "MISSED");
  return 0;
}
