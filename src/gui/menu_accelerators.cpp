/*
 * Matches a key press against the accelerators of a menu bar and carries out the item found. Key
 * codes from both sides pass through AcceleratorKeyCode before they are compared, so two spellings
 * of one key still meet. A caller hands FindAcceleratorItem's result to RunMenuItem, which takes
 * null as nothing to do.
 */
#include "menu_accelerators.h"

#include <cctype>
#include <cstring>
#include <memory>

#include <wx/accel.h>
#include <wx/defs.h>
#include <wx/menu.h>

namespace {

constexpr int kModifierMask = wxMOD_ALT | wxMOD_CONTROL | wxMOD_SHIFT;

wxMenuItem* FindIn(wxMenu* menu, int keyCode, int modifiers) {
  if (menu == nullptr) return nullptr;
  for (wxMenuItem* item : menu->GetMenuItems()) {
    if (item->IsSeparator()) continue;
    if (item->IsSubMenu()) {
      if (wxMenuItem* found = FindIn(item->GetSubMenu(), keyCode, modifiers)) return found;
      continue;
    }
    // GetAccel makes a new entry that the caller owns, or gives null for an item without an
    // accelerator.
    const std::unique_ptr<wxAcceleratorEntry> accel(item->GetAccel());
    if (!accel || !accel->IsOk()) continue;
    const int flags = accel->GetFlags() & kModifierMask;
    // The modifiers must match exactly: Ctrl+Shift+S does not find an item on Ctrl+S.
    if (flags == modifiers && AcceleratorKeyCode(accel->GetKeyCode(), flags) == keyCode) return item;
  }
  return nullptr;
}

}  // namespace

int AcceleratorKeyCode(int keyCode, int modifiers) {
  if (keyCode >= 'a' && keyCode <= 'z') return keyCode - 'a' + 'A';
  if (keyCode == WXK_NUMPAD_ENTER) return WXK_RETURN;
  if ((modifiers & wxMOD_SHIFT) != 0 && keyCode > 32 && keyCode < 128) {
    // The characters above the digits 1 to 9 and 0 on US and UK keyboards.
    static const char* const kShifted[] = {")", "!", "@\"", "#", "$", "%", "^", "&", "*", "("};
    // The index is the digit: '@' and '"' are both in entry 2, so either gives '2'.
    for (int digit = 0; digit < 10; ++digit) {
      if (std::strchr(kShifted[digit], keyCode) != nullptr) return '0' + digit;
    }
  }
  return keyCode;
}

wxMenuItem* FindAcceleratorItem(wxMenuBar* bar, int keyCode, int modifiers, wxMenu** topMenu) {
  if (bar == nullptr) return nullptr;
  modifiers &= kModifierMask;
  keyCode = AcceleratorKeyCode(keyCode, modifiers);
  for (std::size_t m = 0; m < bar->GetMenuCount(); ++m) {
    wxMenu* menu = bar->GetMenu(m);
    if (wxMenuItem* item = FindIn(menu, keyCode, modifiers)) {
      if (topMenu != nullptr) *topMenu = menu;
      return item;
    }
  }
  return nullptr;
}

void RunMenuItem(wxMenuItem* item) {
  if (item == nullptr || !item->IsEnabled()) return;
  wxMenu* menu = item->GetMenu();
  if (menu == nullptr) return;
  int checked = -1;
  if (item->GetKind() == wxITEM_RADIO) {
    // Chosen again, a ticked radio item still carries out its command.
    item->Check(true);
    checked = 1;
  } else if (item->IsCheckable()) {
    // Toggled before it is read, so the event carries the new state.
    item->Toggle();
    checked = item->IsChecked() ? 1 : 0;
  }
  menu->SendEvent(item->GetId(), checked);
}
