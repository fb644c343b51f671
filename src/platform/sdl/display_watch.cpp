// display_watch.cpp -- the X11 error handlers and the Wayland connection's error, as a lost display
#include "platform/sdl/display_watch.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib-xcb.h>
#include <unistd.h>
#include <wayland-client-core.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

#include "platform/system.h"

namespace platform {

namespace {

// Xlib calls its handlers with no room for a pointer of ours, so what they need lives here: the
// window watched, what was lost and whether the player was told, and the handlers that were
// there before.
Window watchedWindow = 0;
bool watchedWindowGone = false;
std::string xLost;
bool xLossTold = false;
XErrorHandler earlierErrorHandler = nullptr;
XIOErrorHandler earlierIoHandler = nullptr;

int onXError(Display* display, XErrorEvent* error) {
    // SDL catches the errors it expects with handlers of its own. Its requests on a window of
    // ours that is not there any more (destroyed by another program, or by a server on its way
    // down: XWayland's windows go before its connections) fail with BadWindow, or BadDrawable
    // when it draws: nothing the game draws can be seen any more.
    const xcb_setup_t* setup = xcb_get_setup(XGetXCBConnection(display));
    const std::string_view gone = windowGone(error->error_code, error->resourceid, watchedWindow,
                                             setup->resource_id_base, setup->resource_id_mask);
    if (!gone.empty()) {
        watchedWindowGone = watchedWindowGone || error->resourceid == watchedWindow;
        if (xLost.empty()) {
            char text[128] = {};
            XGetErrorText(display, error->error_code, text, sizeof text);
            xLost = std::string(gone) + " (X error: " + text + ")";
        }
        return 0;
    }
    // Another program's window can go at any moment (a drag's source, an input method's window)
    // and takes nothing of the game's with it; the handler before ours is SDL's, which hands
    // every error on to Xlib's, which ends the run.
    if (error->error_code == BadWindow || error->error_code == BadDrawable) return 0;
    // Any other error is for the handler before ours.
    return earlierErrorHandler ? earlierErrorHandler(display, error) : 0;
}

// Xlib ends the process once this returns, so the line is written and the run ended here; a
// broken connection leaves nothing to clean up that the system does not. A loss already told
// (the window went first, and the connection broke while the game took it down) is not told twice.
[[noreturn]] int onXConnectionBroken(Display* display) {
    if (!xLossTold) {
        const std::string line = "craterduel: lost the display: the connection to the X server " +
                                 std::string(DisplayString(display)) + " broke\n";
        [[maybe_unused]] const auto written = write(STDERR_FILENO, line.data(), line.size());
    }
    _exit(exitLostDisplay);
}

}  // namespace

std::string_view windowGone(int errorCode, unsigned long resource, unsigned long window, unsigned long idBase,
                            unsigned long idMask) {
    if (errorCode != BadWindow && errorCode != BadDrawable) return {};
    if (resource == window && window != 0) return "the window was destroyed by another program";
    if ((resource & ~idMask) == idBase) return "a window of the game's is gone";
    return {};
}

void DisplayWatch::attach(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info)) return;
    if (info.subsystem == SDL_SYSWM_WAYLAND) {
        wayland_ = info.info.wl.display;
    } else if (info.subsystem == SDL_SYSWM_X11) {
        x11_ = info.info.x11.display;
        watchedWindow = info.info.x11.window;
        watchedWindowGone = false;
        xLost.clear();
        xLossTold = false;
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
    x11_ = nullptr;
    wayland_ = nullptr;
}

std::string DisplayWatch::lost() const {
    if (x11_) return xLost;
    if (wayland_) {
        const int error = wl_display_get_error(wayland_);
        if (error == EPROTO) {
            // The compositor ended the connection for something the game sent: which object, of
            // which interface, and the interface's own error code.
            const wl_interface* interface = nullptr;
            std::uint32_t id = 0;
            const std::uint32_t code = wl_display_get_protocol_error(wayland_, &interface, &id);
            return "the Wayland compositor closed the connection for a protocol error (error " +
                   std::to_string(code) + " on " + (interface ? interface->name : "object") + "@" +
                   std::to_string(id) + ")";
        }
        if (error != 0)
            return "the Wayland compositor closed the connection (" + std::string(std::strerror(error)) + ")";
    }
    return {};
}

void DisplayWatch::told() {
    if (x11_) xLossTold = true;
}

bool DisplayWatch::connected() const { return !wayland_ || wl_display_get_error(wayland_) == 0; }

void DisplayWatch::prepareToHide() {
    if (!x11_ || !watchedWindowGone) return;
    XEvent unmap{};
    unmap.xunmap.type = UnmapNotify;
    unmap.xunmap.send_event = True;
    unmap.xunmap.display = x11_;
    unmap.xunmap.event = watchedWindow;
    unmap.xunmap.window = watchedWindow;
    XPutBackEvent(x11_, &unmap);
}

void DisplayWatch::drain() {
    if (x11_) XSync(x11_, False);
}

}  // namespace platform
