/*
 * Asks for the window's attributes over a connection of its own, under an error handler that
 * records the error code and lets the process go on.
 */
#include "x_window.h"

#include <X11/Xlib.h>

namespace {

int g_errorCode = 0;

int NoteError(Display*, XErrorEvent* event) {
  g_errorCode = event->error_code;
  return 0;
}

}  // namespace

bool XWindowExists(uint64_t id) {
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) return true;
  // Only this connection's requests run until the handler is put back.
  g_errorCode = 0;
  const XErrorHandler previous = XSetErrorHandler(NoteError);
  XWindowAttributes attributes;
  const int got = XGetWindowAttributes(display, static_cast<Window>(id), &attributes);
  // Waits for the server's replies, so that a late error still reaches NoteError and not the
  // handler put back next.
  XSync(display, False);
  XSetErrorHandler(previous);
  XCloseDisplay(display);
  return got != 0 && g_errorCode == 0;
}
