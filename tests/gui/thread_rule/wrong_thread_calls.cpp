// Calls of a host from the wrong thread, as a window's code would write
// them: scripts/check_thread_rule.py compiles this unit once as it stands
// (each call written the right way, which must compile) and once for each
// form with WRONG_FORM set to its number, which must fail at that form's
// own lines. The unit is no part of any target.

#include <filesystem>
#include <memory>

#include "core/host/machine_host.h"
#include "debugger/disassembly_model.h"
#include "host_access.h"
#include "host_lock.h"
#include "machine_run_thread.h"

#ifndef WRONG_FORM
#define WRONG_FORM 0
#endif

namespace {

const std::filesystem::path kFile("game.tap");

// A window: it keeps the main window's handle, its own preview host (no
// thread runs it) and the debugger's model.
struct Window {
  HostHandle host;
  MachineHost* preview = nullptr;
  disasm_view::DisassemblyModel* model = nullptr;

  void Load() {
    // form 1: a host operation through the handle
#if WRONG_FORM == 1
    host->LoadFile(kFile, true);
#else
    (void)OnHost(host, [](HostAccess& access) { return access->LoadFile(kFile, true); });
#endif
  }

  bool HasMachine() {
    // form 2: the machine through the handle
#if WRONG_FORM == 2
    return host->GetMachine() != nullptr;
#else
    return OnHost(host, [](HostAccess& access) { return access->GetMachine() != nullptr; });
#endif
  }

  void Pause() {
    // form 3: the handle taken as the host
#if WRONG_FORM == 3
    MachineHost& owned = host;
    owned.SetPaused(true);
#else
    OnHost(host, [](MachineHost& owned) { owned.SetPaused(true); });
#endif
  }

  void PausePreview() {
    // form 4: a token made from a host by hand
#if WRONG_FORM == 4
    HostAccess access(*preview);
    access->SetPaused(true);
#else
    HostLock lock{HostHandle(*preview)};
    lock.Access()->SetPaused(true);
#endif
  }

  void Mute() {
    // form 5: the token copied out of the work
#if WRONG_FORM == 5
    OnHost(host, [](HostAccess& access) {
      HostAccess copy = access;
      copy->SetMute(true);
    });
#else
    OnHost(host, [](HostAccess& access) { access->SetMute(true); });
#endif
  }

  void Throttle() {
    // form 6: a null runner passed to OnHost beside the handle
#if WRONG_FORM == 6
    OnHost(nullptr, host, [](HostAccess& access) { access->SetThrottle(false); });
#else
    OnHost(host, [](HostAccess& access) { access->SetThrottle(false); });
#endif
  }

  void Reset() {
    // form 7: a null runner passed to the lock beside the handle
#if WRONG_FORM == 7
    HostLock lock(nullptr, host);
#else
    HostLock lock(host);
#endif
    lock.Access()->ResetMachine(false);
  }

  void Stop() {
    // form 8: a null runner passed to PostToHost beside the handle
#if WRONG_FORM == 8
    PostToHost(nullptr, host, [](HostAccess& access) { access->SetPaused(true); });
#else
    PostToHost(host, [](HostAccess& access) { access->SetPaused(true); });
#endif
  }

  void ShowPc() {
    // form 9: the host the disassembly model was made with
#if WRONG_FORM == 9
    model->Host().SetPaused(true);
#else
    OnHost(host, [this](HostAccess& access) { model->Paint(access, nullptr); });
#endif
  }

  void LoadLater() {
    // form 10: a host pointer kept from a job and used afterwards
#if WRONG_FORM == 10
    MachineHost* kept = OnHost(host, [](HostAccess& access) { return &access.Host(); });
    kept->LoadFile(kFile, true);
#else
    (void)OnHost(host, [](HostAccess& access) { return access->LoadFile(kFile, true); });
#endif
  }

  void LoadPreview() {
    // form 11: a host handed where a handle goes (its thread unknown)
#if WRONG_FORM == 11
    OnHost(*preview, [](HostAccess& access) { return access->LoadFile(kFile, true); });
#else
    (void)OnHost(HostHandle(*preview), [](HostAccess& access) { return access->LoadFile(kFile, true); });
#endif
  }
};

// The main window: it owns its host with the thread that runs it.
struct MainWindow {
  std::unique_ptr<ThreadedHost> owner;

  void Close() {
    owner->Runner().Stop();
    // form 12: the owned host reached past its owner
#if WRONG_FORM == 12
    MachineHost& host = *owner;
    host.Recording().StopRecordingGif();
#else
    MachineHost& host = owner->Unthreaded();
    host.Recording().StopRecordingGif();
#endif
  }
};

// Keeps the forms from being unused.
[[maybe_unused]] void ThreadRuleForms(Window& window, MainWindow& main) {
  window.Load();
  (void)window.HasMachine();
  window.Pause();
  window.PausePreview();
  window.Mute();
  window.Throttle();
  window.Reset();
  window.Stop();
  window.ShowPc();
  window.LoadLater();
  window.LoadPreview();
  main.Close();
}

}  // namespace
