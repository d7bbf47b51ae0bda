// MainWinInput: keys of the display turned into the emulated keyboard (the
// two Shift keys told apart) and handed to the machine, and the emulated
// mouse that holds the pointer on the picture while it is captured. And the
// window's menu shortcuts, taken before the machine sees the keys.

#include "main_win_input.h"

#include <algorithm>
#include <atomic>

#include <wx/cursor.h>
#include <wx/event.h>
#include <wx/menu.h>
#include <wx/utils.h>
#include <wx/window.h>

#include "core/database/config.h"
#include "core/host/machine_host.h"
#include "main_win.h"
#include "main_win_picture.h"
#include "menu_accelerators.h"

namespace {

// The two Shift keys as the last raw key events left them (GTK reports one
// Shift key code for both; the X key symbols tell them apart).
std::atomic<bool> g_leftShiftHeld{false};
std::atomic<bool> g_rightShiftHeld{false};
constexpr uint32_t kKeysymShiftL = 0xFFE1;
constexpr uint32_t kKeysymShiftR = 0xFFE2;

}  // namespace

std::function<ShiftKeysHeld()> MainWinInput::s_shiftKeysHeld = [] {
  return ShiftKeysHeld{g_leftShiftHeld.load(), g_rightShiftHeld.load()};
};

MainWinInput::MainWinInput(wxWindow& panel, const MainWinPicture& picture,
                           const HostHandle& host,
                           const std::atomic<int32_t>& model)
    : m_panel(panel), m_picture(picture), m_host(host), m_model(model) {}

MainWinInput::~MainWinInput() = default;

void MainWinInput::NoteShift(const wxKeyEvent& event, bool down) {
  if (event.GetRawKeyCode() == kKeysymShiftL) g_leftShiftHeld.store(down);
  if (event.GetRawKeyCode() == kKeysymShiftR) g_rightShiftHeld.store(down);
}

void MainWinInput::ReleaseAllKeys() {
  {
    std::lock_guard<std::mutex> lock(m_keyMutex);
    KeyTranslator::ReleaseAll(m_keyboard);
    m_latched = KeyboardState{};
    g_leftShiftHeld.store(false);
    g_rightShiftHeld.store(false);
  }
  PostKeyboard();
}

bool MainWinInput::HandleKey(int keyCode, bool pressed) {
  const int32_t model = m_model.load();
  // Escape gives the captured pointer back and goes no further.
  if (model != static_cast<int32_t>(Model::none) && keyCode == WXK_ESCAPE && m_mouseCaptured) {
    ReleaseMouse(true);
    return true;
  }
  bool handled = false;
  {
    std::lock_guard<std::mutex> lock(m_keyMutex);
    handled = m_keys.HandleKey(m_keyboard, model, keyCode, pressed, Config::Get().ShiftKeys,
                               s_shiftKeysHeld);
    for (std::size_t r = 0; r < 8; ++r) m_latched.matrix[r] |= m_keyboard.matrix[r];
    m_latched.directions[0] |= m_keyboard.directions[0];
  }
  if (model != static_cast<int32_t>(Model::none)) PostKeyboard();
  return handled;
}

void MainWinInput::OnLeftDown() {
  if (!m_mouseAttached.load() || m_mouseCaptured) return;
  m_mouseCaptured = true;
  m_panel.SetCursor(wxCursor(wxCURSOR_BLANK));
  if (!m_panel.HasCapture()) m_panel.CaptureMouse();
  // The pointer is kept on the picture (the window may be larger).
  const wxRect picture = m_picture.Rect().Intersect(wxRect(m_panel.GetClientSize()));
  m_clipRect = wxRect(m_panel.ClientToScreen(picture.GetTopLeft()), picture.GetSize());
}

void MainWinInput::OnMouseCaptureLost() {
  // The toolkit's capture is already gone.
  if (m_mouseCaptured) ReleaseMouse(false);
}

void MainWinInput::ReleaseMouse() {
  if (m_mouseCaptured) ReleaseMouse(true);
}

void MainWinInput::ReleaseMouse(bool releaseToolkitCapture) {
  if (releaseToolkitCapture && m_panel.HasCapture()) m_panel.ReleaseMouse();
  m_panel.SetCursor(wxNullCursor);
  m_mouseCaptured = false;
}

void MainWinInput::SampleMouse() {
  const wxMouseState state = wxGetMouseState();
  wxPoint screen = state.GetPosition();
  // X has no cursor clip: a captured pointer that left the picture is put
  // back on its edge.
  if (m_mouseCaptured && m_clipRect.width > 0 && m_clipRect.height > 0 &&
      !m_clipRect.Contains(screen)) {
    screen.x = std::clamp(screen.x, m_clipRect.GetLeft(), m_clipRect.GetRight());
    screen.y = std::clamp(screen.y, m_clipRect.GetTop(), m_clipRect.GetBottom());
    const wxPoint client = m_panel.ScreenToClient(screen);
    m_panel.WarpPointer(client.x, client.y);
  }
  // In emulated pixels from the picture's corner (the picture is centred in
  // a window larger than it).
  const wxPoint origin = m_picture.Rect().GetPosition();
  const wxPoint client = m_panel.ScreenToClient(screen) - origin;
  const double scale = m_picture.Scale() > 0 ? m_picture.Scale() : 1.0;
  m_mouse.x.store(static_cast<int32_t>(client.x / scale), std::memory_order_relaxed);
  m_mouse.y.store(static_cast<int32_t>(client.y / scale), std::memory_order_relaxed);
  m_mouse.left.store(state.LeftIsDown(), std::memory_order_relaxed);
  m_mouse.right.store(state.RightIsDown(), std::memory_order_relaxed);
}

KeyboardState MainWinInput::Keyboard() {
  std::lock_guard<std::mutex> lock(m_keyMutex);
  return m_keyboard;
}

void MainWinInput::PostKeyboard() {
  if (!m_host) return;
  // The machine sees the keys held now and every key pressed since the last
  // hand-over; a key already let go is released once a frame has run with
  // it held, so a quick tap is never lost between two frames.
  m_host->Post([this](MachineHost& host) {
    std::lock_guard<std::mutex> lock(m_keyMutex);
    const KeyboardState seen = m_latched;
    KeyboardState state = m_keyboard;
    bool released = false;
    for (std::size_t r = 0; r < 8; ++r) {
      state.matrix[r] |= seen.matrix[r];
      released |= (seen.matrix[r] & ~m_keyboard.matrix[r]) != 0;
    }
    state.directions[0] |= seen.directions[0];
    released |= (seen.directions[0] & ~m_keyboard.directions[0]) != 0;
    host.SetKeyboardState(state);
    if (released) ReleaseSeenKeys(host, seen, host.GetFrameCount());
  });
  m_host->Wake();
}

void MainWinInput::ReleaseSeenKeys(MachineHost& host, KeyboardState seen, uint64_t frame) {
  // Waits, a tick at a time, until a frame has run with the keys held.
  host.Post([this, seen, frame](MachineHost& h) {
    if (h.GetFrameCount() == frame && h.GetMachine() != nullptr &&
        h.GetExecutionState() == ExecutionState::Running) {
      ReleaseSeenKeys(h, seen, frame);
      return;
    }
    std::lock_guard<std::mutex> inner(m_keyMutex);
    KeyboardState now = m_keyboard;
    for (std::size_t r = 0; r < 8; ++r) {
      m_latched.matrix[r] &= static_cast<uint8_t>(~seen.matrix[r]);
      now.matrix[r] |= m_latched.matrix[r];
    }
    m_latched.directions[0] &= static_cast<uint16_t>(~seen.directions[0]);
    now.directions[0] |= m_latched.directions[0];
    h.SetKeyboardState(now);
  });
}

void MainWin::OnCharHook(wxKeyEvent& event) {
  // The menus' shortcuts come before the emulated keyboard (GTK would offer
  // the key to the focused picture first, which takes most keys), and F10
  // runs its command instead of opening GTK's menu bar. Keys of the tool
  // windows pass through here too: those are theirs.
  wxWindow* origin = wxDynamicCast(event.GetEventObject(), wxWindow);
  if (origin != nullptr && wxGetTopLevelParent(origin) == this &&
      RunMenuAccelerator(event.GetKeyCode(), event.GetModifiers())) {
    return;
  }
  event.Skip();
}

bool MainWin::RunMenuAccelerator(int keyCode, int modifiers) {
  wxMenu* top = nullptr;
  const wxMenuItem* found = FindAcceleratorItem(m_menubar, keyCode, modifiers, &top);
  if (found == nullptr) return false;
  const int id = found->GetId();
  // The menu's states as if it had been opened; that may rebuild items.
  if (top != nullptr) UpdateMenu(top);
  RunMenuItem(m_menubar->FindItem(id));
  return true;
}
