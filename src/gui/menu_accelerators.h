#pragma once

// Finding the menu item a key press is the accelerator of. A window that
// gives the keyboard to something that takes almost every key (the
// emulated keyboard) asks here first, so that its menus' shortcuts come
// before that; GTK itself would offer the key to the focused child first.

class wxMenu;
class wxMenuBar;
class wxMenuItem;

// The key code as the accelerator tables write it: letters upper case, the
// keypad's Enter as Enter, and a digit key pressed with Shift as its digit
// (GTK reports the shifted character; UK and US layouts are known).
int AcceleratorKeyCode(int keyCode, int modifiers);

// The item of the menu bar whose accelerator is the key with the
// modifiers (wxMOD_ALT, wxMOD_CONTROL, wxMOD_SHIFT; any others are
// ignored); null when none. `topMenu`, when given, receives the menu of
// the menu bar the item is in.
wxMenuItem* FindAcceleratorItem(wxMenuBar* bar, int keyCode, int modifiers,
                                wxMenu** topMenu = nullptr);

// Carries out the item as choosing it in its menu would: nothing when it is
// disabled; a check item changes its tick and a radio item is ticked; the
// command event goes to the menu's window.
void RunMenuItem(wxMenuItem* item);
