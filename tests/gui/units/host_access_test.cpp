// The host's thread rule as types: what a window keeps of the host (a
// handle) reaches only the calls any thread may make, the token that reaches
// the rest is made by the runner and the lock alone, and work handed over
// gets it. Checked when this file compiles; the runtime cases show the work
// of a host without an emulation thread running at once with its token.

#include <gtest/gtest.h>

#include <filesystem>
#include <type_traits>

#include "core/host/machine_host.h"
#include "host_access.h"
#include "host_lock.h"
#include "main_win.h"

namespace {

// A call from the wrong thread: the host's operations through what a caller
// holds.
template <class Held>
concept LoadsFiles = requires(Held held) { held->LoadFile(std::filesystem::path(), true); };
template <class Held>
concept ReachesTheMachine = requires(Held held) { held->GetMachine(); };
template <class Held>
concept PausesTheMachine = requires(Held held) { held->SetPaused(true); };
template <class Held>
concept ReadsTheStatus = requires(Held held) { held->GetStatus(); };

// The host itself, and the token, reach everything.
static_assert(LoadsFiles<MachineHost*> && ReachesTheMachine<MachineHost*>);
static_assert(LoadsFiles<HostAccess&> && ReachesTheMachine<HostAccess&> && PausesTheMachine<HostAccess&>);

// A handle reaches only what any thread may call.
static_assert(ReadsTheStatus<HostHandle>);
static_assert(!LoadsFiles<HostHandle> && !ReachesTheMachine<HostHandle> && !PausesTheMachine<HostHandle>);
// ... and gives no host away.
static_assert(!std::is_convertible_v<HostHandle, MachineHost&>);
static_assert(!std::is_convertible_v<HostHandle, MachineHost*>);
static_assert(!std::is_constructible_v<MachineHost&, const HostHandle&>);

// The token is made by the runner and the lock only, and is never copied.
static_assert(!std::is_constructible_v<HostAccess, MachineHost&>);
static_assert(!std::is_constructible_v<HostAccess, HostHandle>);
static_assert(!std::is_copy_constructible_v<HostAccess>);

// Windows hand out handles: the main window's host and its runner's.
static_assert(std::is_same_v<decltype(std::declval<MainWin&>().Host()), HostHandle>);
static_assert(std::is_same_v<decltype(std::declval<MachineRunThread&>().Host()), HostHandle>);
static_assert(!LoadsFiles<decltype(std::declval<MainWin&>().Host())>);

// Work for the host gets the token; it may take it as the host it stands for.
static_assert(std::is_invocable_v<HostJob, HostAccess&>);
static_assert(std::is_convertible_v<HostAccess&, MachineHost&>);

TEST(HostAccess, WorkForAHostWithoutAThreadRunsAtOnceWithItsToken) {
  MachineHost host;
  const HostHandle handle(host);
  EXPECT_EQ(FindRunnerOf(handle), nullptr);

  const MachineHost* seen = nullptr;
  const int32_t id = OnHost(handle, [&seen](HostAccess& access) {
    seen = &access.Host();
    return access->GetId();
  });
  EXPECT_EQ(seen, &host);
  EXPECT_EQ(id, host.GetId());

  bool paused = false;
  PostToHost(handle, [&paused](MachineHost& owned) { paused = owned.IsPaused(); });
  EXPECT_TRUE(paused);  // no machine: the host reports paused

  HostLock lock(handle);
  EXPECT_EQ(&lock.Host(), &host);
}

}  // namespace
