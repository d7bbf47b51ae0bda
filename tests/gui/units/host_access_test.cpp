// The host's thread rule as types: what a window keeps of the host (a
// handle) reaches only the calls any thread may make and carries the thread
// that runs the host; the token that reaches the rest is made by the
// runner, the lock and the owner of a host whose thread does not run; work
// handed over gets it and hands back values only. Checked when this file
// compiles (scripts/check_thread_rule.py compiles each wrong form as a
// caller would write it and expects it to fail); the runtime cases show the
// work of a host without an emulation thread running at once with its
// token, and the owner refusing the host while its thread runs.

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <type_traits>

#include "core/host/machine_host.h"
#include "core/machine/machine.h"
#include "debugger/disassembly_model.h"
#include "host_access.h"
#include "host_lock.h"
#include "machine_run_thread.h"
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

// The token is made by the runner, the lock and the owner only, and is never
// copied.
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

// The handle is the only way in: no entry takes a runner beside it (a null
// one ran the work on the caller's thread while the emulation thread ran).
struct AnyWork {
  void operator()(HostAccess&) const {}
};
template <class Work>
concept RunsOnHost = requires(HostHandle host) { OnHost(host, Work()); };
template <class Runner>
concept OnHostTakesARunner = requires(Runner runner, HostHandle host) { OnHost(runner, host, AnyWork()); };
template <class Runner>
concept PostToHostTakesARunner = requires(Runner runner, HostHandle host) { PostToHost(runner, host, HostJob()); };
static_assert(RunsOnHost<AnyWork>);
static_assert(!OnHostTakesARunner<MachineRunThread*> && !OnHostTakesARunner<std::nullptr_t>);
static_assert(!PostToHostTakesARunner<MachineRunThread*> && !PostToHostTakesARunner<std::nullptr_t>);
static_assert(std::is_constructible_v<HostLock, HostHandle>);
static_assert(!std::is_constructible_v<HostLock, MachineRunThread*, HostHandle>);
static_assert(!std::is_constructible_v<HostLock, std::nullptr_t, HostHandle>);
// A handle without a thread is made on purpose, never from a host in passing.
static_assert(std::is_constructible_v<HostHandle, MachineHost&>);
static_assert(!std::is_convertible_v<MachineHost&, HostHandle>);
static_assert(!std::is_convertible_v<MachineHost*, HostHandle>);

// Work hands back values: a way into the host kept from a job would be used
// after it, on the wrong thread.
struct ReturnsTheHost {
  MachineHost* operator()(HostAccess& access) const { return &access.Host(); }
};
struct ReturnsTheHostItself {
  MachineHost& operator()(HostAccess& access) const { return access.Host(); }
};
struct ReturnsTheMachine {
  Machine* operator()(HostAccess& access) const { return access->GetMachine(); }
};
struct ReturnsAValue {
  bool operator()(HostAccess& access) const { return access->GetMachine() != nullptr; }
};
static_assert(RunsOnHost<ReturnsAValue>);
static_assert(!RunsOnHost<ReturnsTheHost> && !RunsOnHost<ReturnsTheHostItself> && !RunsOnHost<ReturnsTheMachine>);

// The disassembly model keeps no host of its own: the calls that touch the
// host take its token.
using disasm_view::DisassemblyModel;
template <class Model>
concept GivesItsHost = requires(Model& model) { model.Host(); };
template <class Model>
concept PaintsWithoutTheToken = requires(Model& model) { model.Paint(nullptr); };
template <class Model>
concept PaintsWithTheToken = requires(Model& model, HostAccess& access) { model.Paint(access, nullptr); };
template <class Model>
concept MovesWithoutTheToken = requires(Model& model) { model.GoToAddress(PageDescriptor(), true, false); };
static_assert(!GivesItsHost<DisassemblyModel> && !PaintsWithoutTheToken<DisassemblyModel>);
static_assert(!MovesWithoutTheToken<DisassemblyModel> && PaintsWithTheToken<DisassemblyModel>);
static_assert(!std::is_constructible_v<DisassemblyModel, MachineHost&, disasm_view::Display*, uint32_t>);
static_assert(std::is_constructible_v<DisassemblyModel, HostAccess&, disasm_view::Display*, uint32_t>);

// The main window's host lives in an owner that reaches it only through
// the token (and that only while no thread runs it) and hands out handles.
static_assert(!LoadsFiles<ThreadedHost&> && !ReachesTheMachine<ThreadedHost&>);
static_assert(!std::is_convertible_v<ThreadedHost&, MachineHost&>);
static_assert(std::is_same_v<decltype(std::declval<ThreadedHost&>().Unthreaded()), HostAccess&>);
static_assert(std::is_same_v<decltype(std::declval<ThreadedHost&>().Handle()), HostHandle>);

TEST(HostAccess, WorkForAHostWithoutAThreadRunsAtOnceWithItsToken) {
  MachineHost host;
  const HostHandle handle(host);
  EXPECT_FALSE(handle.IsRunByThread());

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

TEST(HostAccess, TheOwnerGivesItsHostOnlyWhileNoThreadRunsIt) {
  ThreadedHost owner;
  const HostHandle handle = owner.Handle();
  EXPECT_TRUE(handle.IsRunByThread());
  EXPECT_TRUE(handle.Is(owner.Unthreaded().Host()));
  owner.Runner().Start();
  EXPECT_THROW(owner.Unthreaded(), std::logic_error);
  // The handle's work goes to the thread, and comes back with its value.
  EXPECT_EQ(OnHost(handle, [](HostAccess& access) { return access->GetId(); }), handle.GetId());
  owner.Runner().Stop();
  EXPECT_NO_THROW(owner.Unthreaded());
}

}  // namespace
