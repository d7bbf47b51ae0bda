#include "core/foundations/settings_view.h"

#include <atomic>

namespace utils {

namespace {
// Read from any thread without a lock; a single flag.
std::atomic<bool> g_debuggerResolveInHex{true};
}  // namespace

bool DebuggerResolveInHex() { return g_debuggerResolveInHex.load(std::memory_order_relaxed); }

void SetDebuggerResolveInHex(bool inHex) {
  g_debuggerResolveInHex.store(inHex, std::memory_order_relaxed);
}

}  // namespace utils
