/*
 * Polls joysticks through SDL: TakeDeviceChanges pumps SDL's events, which refreshes the states
 * that Read then copies out. Open keeps a handle in m_open under the device number, where Read,
 * Close and GetCaps look it up. When the joystick subsystem did not start, Count gives 0, so
 * GetCaps and Open fail for every device.
 */
#include "platform/desktop/sdl_joysticks.h"

#include <SDL2/SDL.h>

namespace platform {

SdlJoysticks::SdlJoysticks() {
  // The program has no SDL window: joystick events must arrive all the same.
  SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
  m_available = SDL_InitSubSystem(SDL_INIT_JOYSTICK) == 0;
  // The devices present at start-up announce themselves; they are no change.
  if (m_available) (void)TakeDeviceChanges();
}

SdlJoysticks::~SdlJoysticks() {
  // The handles are closed while the subsystem still runs.
  for (auto& [device, joystick] : m_open) SDL_JoystickClose(joystick);
  m_open.clear();
  if (m_available) SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
}

int SdlJoysticks::Count() const {
  if (!m_available) return 0;
  const int count = SDL_NumJoysticks();
  return count < 0 ? 0 : count;
}

bool SdlJoysticks::GetCaps(int device, SdlJoystickCaps& caps) const {
  if (device < 0 || device >= Count()) return false;
  const char* name = SDL_JoystickNameForIndex(device);
  caps.name = name ? name : "";
  caps.productId = SDL_JoystickGetDeviceProduct(device);
  // SDL scales every axis to -32768..32767.
  caps.xMin = caps.yMin = -32768;
  caps.xMax = caps.yMax = 32767;
  caps.buttonCount = 0;
  // Buttons can be counted only on an open joystick, so a device not in m_open is opened just for
  // this. If that fails, the count stays 0 and the call still succeeds.
  if (auto it = m_open.find(device); it != m_open.end()) {
    caps.buttonCount = SDL_JoystickNumButtons(it->second);
  } else if (SDL_Joystick* joystick = SDL_JoystickOpen(device)) {
    caps.buttonCount = SDL_JoystickNumButtons(joystick);
    SDL_JoystickClose(joystick);
  }
  if (caps.buttonCount < 0) caps.buttonCount = 0;
  return true;
}

bool SdlJoysticks::Open(int device) {
  // A device already in m_open counts as opened, even if unplugged since; Close must drop the
  // entry before a new handle is made.
  if (m_open.count(device) != 0) return true;
  if (device < 0 || device >= Count()) return false;
  SDL_Joystick* joystick = SDL_JoystickOpen(device);
  if (joystick == nullptr) return false;
  m_open[device] = joystick;
  return true;
}

void SdlJoysticks::Close(int device) {
  auto it = m_open.find(device);
  if (it == m_open.end()) return;
  SDL_JoystickClose(it->second);
  m_open.erase(it);
}

bool SdlJoysticks::Read(int device, SdlJoystickState& state) {
  auto it = m_open.find(device);
  if (it == m_open.end() || !SDL_JoystickGetAttached(it->second)) return false;
  SDL_Joystick* joystick = it->second;
  const int axes = SDL_JoystickNumAxes(joystick);
  // An axis the device lacks reads as 0, the centre.
  state.x = axes > 0 ? SDL_JoystickGetAxis(joystick, 0) : 0;
  state.y = axes > 1 ? SDL_JoystickGetAxis(joystick, 1) : 0;
  state.z = axes > 2 ? SDL_JoystickGetAxis(joystick, 2) : 0;
  state.buttons = 0;
  const int buttons = SDL_JoystickNumButtons(joystick);
  // The mask has 32 bits, so later buttons are left out; buttons 0 and 3 held give 9.
  for (int b = 0; b < buttons && b < 32; ++b) {
    if (SDL_JoystickGetButton(joystick, b)) state.buttons |= 1u << b;
  }
  // A hat counts as the directions too, as many pads report their D-pad so.
  if (SDL_JoystickNumHats(joystick) > 0) {
    const Uint8 hat = SDL_JoystickGetHat(joystick, 0);
    // A held direction replaces the stick's value with full deflection. A diagonal sets two bits:
    // left with up gives -32768 in both x and y.
    if (hat & SDL_HAT_LEFT) state.x = -32768;
    if (hat & SDL_HAT_RIGHT) state.x = 32767;
    if (hat & SDL_HAT_UP) state.y = -32768;
    if (hat & SDL_HAT_DOWN) state.y = 32767;
  }
  return true;
}

bool SdlJoysticks::TakeDeviceChanges() {
  if (!m_available) return false;
  SDL_PumpEvents();
  SDL_Event events[16];
  bool changed = false;
  int got = 0;
  // Takes up to 16 events at a time until none is left, so several changes are reported as one.
  while ((got = SDL_PeepEvents(events, 16, SDL_GETEVENT, SDL_JOYDEVICEADDED, SDL_JOYDEVICEREMOVED)) > 0) {
    changed = true;
  }
  // The other joystick and device events are not read: the states are.
  SDL_FlushEvents(SDL_JOYAXISMOTION, SDL_CONTROLLERDEVICEREMAPPED);
  SDL_FlushEvents(SDL_AUDIODEVICEADDED, SDL_AUDIODEVICEREMOVED);
  return changed;
}

}  // namespace platform
