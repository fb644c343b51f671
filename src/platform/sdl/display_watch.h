// display_watch.h -- noticing that the window system went away under a running game
#pragma once

#include <string>
#include <string_view>

struct SDL_Window;
struct wl_display;
struct _XDisplay;  // NOLINT(bugprone-reserved-identifier): Xlib's own name for Display

namespace platform {

// On X11, Xlib ends the process itself when the connection breaks, after printing its own text;
// the watch puts the game's one line and status in their place, and takes an X error saying one of
// the game's own windows is gone (destroyed by another program) as the display lost. On Wayland,
// SDL only sends a quit event when the compositor goes; the connection's own error says whether
// that is what happened, and why.
class DisplayWatch {
public:
    void attach(SDL_Window* window);
    void detach();
    // Empty while the display lives; otherwise what happened to it.
    std::string lost() const;
    // The caller has told the player why the display was lost: should the X connection break
    // too while the game takes its window down, the run ends without a second line.
    void told();
    // False once the connection itself is gone (a Wayland compositor that closed it): nothing
    // is left to take down. An X connection that breaks ends the run where it happens.
    bool connected() const;
    // SDL, hiding a window it takes for mapped, waits for the X server to say it was unmapped;
    // one destroyed by another program says nothing more, and SDL cannot tell it is gone. Where
    // the game's window is gone, the word SDL waits for is queued for it.
    void prepareToHide();
    // Takes in every X error still on its way, while the watch's handler is there to take it:
    // Xlib's own handler, which SDL puts back as it quits, would end the run for one.
    void drain();

private:
    wl_display* wayland_ = nullptr;
    _XDisplay* x11_ = nullptr;
};

// What an X error means for the run: the start of the lost display's line when it says that a
// window or drawable of the game's own connection is gone (`window` the game's window, the
// connection's ids `idBase` plus bits of `idMask`), empty for anything else.
std::string_view windowGone(int errorCode, unsigned long resource, unsigned long window, unsigned long idBase,
                            unsigned long idMask);

}  // namespace platform
