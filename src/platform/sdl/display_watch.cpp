// display_watch.cpp -- the X11 error handlers and the Wayland connection's error, as a lost display
#include "platform/sdl/display_watch.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <unistd.h>
#include <wayland-client-core.h>

#include <cstring>

#include "platform/system.h"

namespace platform {

namespace {

// Xlib calls its handlers with no room for a pointer of ours, so what they need lives here: the
// window watched, what was lost, and the handlers that were there before.
Window watchedWindow = 0;
std::string xLost;
XErrorHandler earlierErrorHandler = nullptr;
XIOErrorHandler earlierIoHandler = nullptr;

int onXError(Display* display, XErrorEvent* error) {
    // SDL catches the errors it expects with handlers of its own; a window that is not there
    // when SDL draws in it or asks where it is was destroyed by another program, or by a server
    // on its way down (XWayland's windows go before its connections). Nothing the game draws can
    // be seen any more. Any other error is for the handler before ours.
    if (error->error_code == BadWindow || error->error_code == BadDrawable) {
        if (xLost.empty()) {
            char text[128] = {};
            XGetErrorText(display, error->error_code, text, sizeof text);
            xLost = error->resourceid == watchedWindow ? "the window was destroyed by another program"
                                                       : "a window of the game's is gone";
            xLost += " (X error: " + std::string(text) + ")";
        }
        return 0;
    }
    return earlierErrorHandler ? earlierErrorHandler(display, error) : 0;
}

// Xlib ends the process once this returns, so the line is written and the run ended here; a
// broken connection leaves nothing to clean up that the system does not.
[[noreturn]] int onXConnectionBroken(Display* display) {
    const std::string line = "craterduel: lost the display: the connection to the X server " +
                             std::string(DisplayString(display)) + " broke\n";
    [[maybe_unused]] const auto written = write(STDERR_FILENO, line.data(), line.size());
    _exit(exitLostDisplay);
}

}  // namespace

void DisplayWatch::attach(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info)) return;
    if (info.subsystem == SDL_SYSWM_WAYLAND) {
        wayland_ = info.info.wl.display;
    } else if (info.subsystem == SDL_SYSWM_X11) {
        x11_ = true;
        watchedWindow = info.info.x11.window;
        xLost.clear();
        earlierErrorHandler = XSetErrorHandler(onXError);
        earlierIoHandler = XSetIOErrorHandler(onXConnectionBroken);
    }
}

void DisplayWatch::detach() {
    if (x11_) {
        XSetErrorHandler(earlierErrorHandler);
        XSetIOErrorHandler(earlierIoHandler);
        watchedWindow = 0;
    }
    x11_ = false;
    wayland_ = nullptr;
}

std::string DisplayWatch::lost() const {
    if (x11_) return xLost;
    if (wayland_) {
        if (const int error = wl_display_get_error(wayland_))
            return "the Wayland compositor closed the connection (" + std::string(std::strerror(error)) + ")";
    }
    return {};
}

}  // namespace platform
