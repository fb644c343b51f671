// x_window.h -- the real game's window as the probes see it from outside: found by its process,
// read back from the X server, and typed into through XTest
#pragma once

#include <X11/Xlib.h>
#include <sys/types.h>

namespace bench {

// The top-level window whose _NET_WM_PID is the game's, or 0 while it has none.
Window gameWindow(Display* x, pid_t pid);
// The window may be read before it is mapped, or after the game has gone: such requests fail,
// and the poll simply tries again. Install with XSetErrorHandler.
int ignoreXError(Display*, XErrorEvent*);
// True once the window shows anything but black. The top-left cell is always wall, never black.
bool showsAFrame(Display* x, Window w);
// Presses or lets go of a key (an X keysym name, e.g. "j" or "Left") as a player would.
void setKey(Display* x, const char* name, bool down);

}  // namespace bench
