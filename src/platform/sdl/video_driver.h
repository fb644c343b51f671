// video_driver.h -- which window system the game opens on, and why none opened
#pragma once

#include <string>

namespace platform {

// Starts SDL's video on the first driver that reaches a real display, in SDL's own order (X11
// where DISPLAY is set, then Wayland); a driver named in SDL_VIDEODRIVER is the only one tried.
// Returns an empty string, or what was looked for and not found.
std::string startVideo();

// Whether SDL's video runs on its Wayland driver.
bool onWayland();

}  // namespace platform
