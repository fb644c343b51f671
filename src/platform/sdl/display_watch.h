// display_watch.h -- noticing that the window system went away under a running game
#pragma once

#include <string>

struct SDL_Window;
struct wl_display;

namespace platform {

// On X11, Xlib ends the process itself when the connection breaks, after printing its own text;
// the watch puts the game's one line and status in their place, and takes an X error about the
// window (destroyed by another program) as the display lost. On Wayland, SDL only sends a quit
// event when the compositor goes; the connection's own error says whether that is what happened.
class DisplayWatch {
public:
    void attach(SDL_Window* window);
    void detach();
    // Empty while the display lives; otherwise what happened to it.
    std::string lost() const;

private:
    wl_display* wayland_ = nullptr;
    bool x11_ = false;
};

}  // namespace platform
