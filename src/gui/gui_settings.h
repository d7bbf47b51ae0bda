#pragma once

// The one way to change a setting from a thread other than the GUI thread
// (the emulation thread's machine changes, scripts): the change runs under
// the settings lock, which the GUI thread also holds while it writes the
// settings to the database.

#include <functional>
#include <mutex>

class Config;

namespace gui_settings {
// The lock held around every off-thread change and around writing.
std::recursive_mutex& Lock();
// Runs `change` on the settings under the lock.
void Set(const std::function<void(Config&)>& change);
// Writes what changed to the application database under the lock.
bool WriteAll();
// The write as the program ends: the wait for another program that holds
// the database is bounded, and what could not be stored is logged.
bool WriteAtExit();
}  // namespace gui_settings
