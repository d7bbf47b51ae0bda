#pragma once

// MainWinInput: the main window's input to the machine. It owns the window's
// record of the keys and controllers (what the display panel's key events
// and the host joysticks hold), the latch that keeps a quick tap until a
// frame has run with it, the hand-over of that record to the machine in a
// posted job, the host joysticks (the first two feed Controller 1 and
// Controller 2 through their controller profiles) and the emulated mouse
// (the pointer record the Kempston mouse reads, and the capture that holds
// the pointer on the picture).
//
// Thread: the GUI thread; the posted jobs run on the emulation thread and
// share the key record under its mutex; the mouse record is read there
// (atomics).
//
// Needs from the window: its display panel (cursor, capture, pointer), the
// picture (where it sits and its scale), the host (created after this
// object: it is handed the mouse record) and the window's runner (null
// before the emulation thread starts and after the close), and the model the
// window knows the machine to be (9: none).

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

#include <wx/gdicmn.h>

#include "core/machine/keyboard_state.h"
#include "host_access.h"
#include "joysticks.h"
#include "key_input.h"

class MachineHost;
class MainWinPicture;
class wxKeyEvent;
class wxWindow;

class MainWinInput {
 public:
  MainWinInput(wxWindow& panel, const MainWinPicture& picture, const HostHandle& host,
               const std::atomic<int32_t>& model);
  MainWinInput(const MainWinInput&) = delete;
  MainWinInput& operator=(const MainWinInput&) = delete;
  ~MainWinInput();

  // ---- Keys -------------------------------------------------------------
  // A key of the display panel; true when the emulated keyboard (or the
  // release of the captured pointer, Escape) took it.
  bool HandleKey(int keyCode, bool pressed);
  // Releases every emulated key (focus lost).
  void ReleaseAllKeys();
  // The keyboard record as the window last handed it to the host.
  KeyboardState Keyboard();
  // Notes which Shift key a raw key event pressed or released (GTK reports
  // one Shift key code for both).
  static void NoteShift(const wxKeyEvent& event, bool down);
  // How the Shift keys are read; tests replace it.
  static std::function<ShiftKeysHeld()> s_shiftKeysHeld;

  // ---- The emulated mouse ---------------------------------------------------
  // A left click on the picture while the Kempston mouse is attached hides
  // the pointer and keeps it inside the picture; Escape or a lost capture
  // gives it back.
  void OnLeftDown();
  void OnMouseCaptureLost();
  // Gives a captured pointer back (nothing when none is captured).
  void ReleaseMouse();
  bool IsMouseCaptured() const { return m_mouseCaptured; }
  // The Kempston mouse came or went (the machine's notifications, any
  // thread).
  void SetMouseAttached(bool attached) { m_mouseAttached.store(attached); }
  bool IsEmulatedMouseAttached() const { return m_mouseAttached.load(); }
  // Copies the host pointer (in emulated pixels) and buttons into the
  // record the Kempston mouse reads; the repaint timer calls it.
  void SampleMouse();
  // The record the host's Kempston mouse reads.
  MouseState& Mouse() { return m_mouse; }

  // ---- Joysticks --------------------------------------------------------------
  // Tests replace the devices before the window is built.
  static std::function<std::unique_ptr<JoystickDevices>()> s_makeJoystickDevices;
  void InitialiseJoysticks();
  // Polls the captured joysticks (every repaint tick); without one, asks
  // once a second whether devices came or went.
  void PollJoysticks();
  // Asks the idle handler to bind the joysticks to the profiles again.
  void RequestJoystickRemap() { m_joystickRemap.store(1); }
  // A remap asked for and not yet made (the next idle makes it).
  bool JoystickRemapPending() const { return m_joystickRemap.load() != 0; }
  // Devices that came or went, or a remap: work for the idle handler.
  bool JoystickWorkWaiting() const { return m_joystickRefresh.load() != 0 || JoystickRemapPending(); }
  // The idle handler's part: opens the devices again when they changed and
  // binds them to the profiles when asked.
  void ProcessJoystickIdle();
  // Closes the joysticks and their devices (shutdown).
  void CloseJoysticks();
  const PhysicalJoystick* JoystickSlot(int slot) const;
  uint32_t InputChangeCount() const { return m_inputChanges; }

 private:
  // Hands the record of the keys to the machine in a job
  // (MachineHost::SetKeyboardState): every key pressed since the last
  // hand-over is seen by the machine for at least one tick, however quickly
  // it was released.
  void PostKeyboard();
  void ReleaseSeenKeys(MachineHost& host, KeyboardState seen, uint64_t frame);
  void ReleaseMouse(bool releaseToolkitCapture);
  void RefreshJoysticks();
  void FillJoystickRecord(PhysicalJoystick& record);
  void MapJoysticksToProfiles();
  void OnJoystickEvent(const JoystickEvent& event);

  wxWindow& m_panel;
  const MainWinPicture& m_picture;
  const HostHandle& m_host;  // the main window's, set once its host is made
  const std::atomic<int32_t>& m_model;

  KeyboardState m_keyboard;  // the keys and controllers the window's events hold
  std::mutex m_keyMutex;     // m_keyboard and m_latched, between the threads
  KeyboardState m_latched;   // pressed since the last hand-over
  KeyTranslator m_keys;

  MouseState m_mouse;  // read by the Kempston mouse on the emulation thread
  std::atomic<bool> m_mouseAttached{false};
  bool m_mouseCaptured = false;
  wxRect m_clipRect;  // the picture in screen coordinates while captured

  std::unique_ptr<JoystickDevices> m_joystickDevices;
  std::array<std::unique_ptr<PhysicalJoystick>, 2> m_joysticks;
  std::array<int32_t, 16> m_joystickTable{};
  int m_joystickQuietTicks = 0;
  uint32_t m_inputChanges = 0;
  std::atomic<uint8_t> m_joystickRefresh{0};
  std::atomic<uint8_t> m_joystickRemap{0};
};
