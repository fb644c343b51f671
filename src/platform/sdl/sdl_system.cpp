// sdl_system.cpp -- the SDL backend: console and clock, opening a window or a full screen, closing
#include "platform/sdl/sdl_system.h"

#include <SDL.h>

#include "platform/clock.h"
#include "platform/console.h"
#include "platform/sdl/stop_signals.h"
#include "platform/sdl/video_driver.h"

namespace platform {

namespace {

std::string sdlError(const char* what) { return std::string(what) + ": " + SDL_GetError(); }

}  // namespace

SdlSystem::SdlSystem(FullScreenPath path) : path_(path) { ignoreBrokenPipe(); }

SdlSystem::~SdlSystem() { closeDisplay(); }

void SdlSystem::prompt(std::string_view text) { writeFlushed(stdout, text); }
std::optional<std::string> SdlSystem::readLine() { return platform::readLine(stdin); }
void SdlSystem::writeLine(std::string_view text) { writeLineFlushed(stdout, text); }
void SdlSystem::writeError(std::string_view text) { writeFlushed(stderr, text); }

std::uint32_t SdlSystem::nowMs() { return steadyNowMs(); }
void SdlSystem::sleepMs(std::uint32_t ms) { sleepForMs(ms); }

std::string SdlSystem::openDisplay(int width, int height, bool fullScreen) {
    // Our own handlers, not SDL's: SDL would turn Ctrl+C into a quit event the game ignores.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // The click that focuses the window is a click in the game too.
    SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
    // The window surface is written straight from the back buffer; no GL context is needed.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (std::string problem = startVideo(); !problem.empty()) {
        SDL_Quit();  // whatever the attempts started on the way
        return problem;
    }
    sdlStarted_ = true;
    catchStopSignals();
    pads_.start();

    fullScreen_ = fullScreen;
    fit_ = {0, 0, width, height, 1.0};
    shownRects_.reserve(64);  // a busy frame's worth, so presenting does not allocate as play warms up
    std::string problem = fullScreen ? openFullScreen(width, height) : openWindow(width, height);
    if (problem.empty()) watch_.attach(window_);
    if (!problem.empty()) closeDisplay();
    return problem;
}

std::string SdlSystem::openWindow(int width, int height) {
    // Wayland's compositor places every window itself; a client cannot even ask.
    const bool wayland = onWayland();
    int left = SDL_WINDOWPOS_UNDEFINED;
    int top = SDL_WINDOWPOS_UNDEFINED;
    if (!wayland) {
        // Centred by hand: SDL's own centring rounds odd sizes differently.
        SDL_Rect screen{};
        if (SDL_GetDisplayBounds(0, &screen) != 0) return sdlError("no screen");
        left = screen.x + screen.w / 2 - width / 2;
        top = screen.y + screen.h / 2 - height / 2;
    }
    window_ = SDL_CreateWindow("", left, top, width, height, SDL_WINDOW_SHOWN);
    if (!window_) return sdlError("no window");
    SDL_GetWindowSize(window_, &width_, &height_);
    focus_.attach(window_);
    // SDL's Wayland driver has no window surface of its own without GL; shared memory handed to
    // the compositor costs a copy of the frame, GL drawn in software many times that.
    if (wayland) return shared_.attach(window_) ? showShared() : openRenderer(width, height);
    return showSurface();
}

std::string SdlSystem::openFullScreen(int width, int height) {
    // Wayland never changes the output's mode (SDL would stretch the picture over it to pretend
    // it had): the window covers the output and the picture is scaled to fit in it. Made at the
    // output's own size, it has that size from the start, when the pointer is put on the
    // picture's centre, and not only once the compositor has answered.
    if (onWayland()) {
        SDL_DisplayMode output{};
        if (SDL_GetDesktopDisplayMode(0, &output) != 0) return sdlError("no screen");
        window_ = SDL_CreateWindow("", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, output.w, output.h,
                                   SDL_WINDOW_FULLSCREEN_DESKTOP);
        if (!window_) return sdlError("no full-screen window");
        width_ = width;
        height_ = height;
        return shared_.attach(window_) ? showShared() : openRenderer(width, height);
    }
    // Exactly the mode asked for, or nothing: SDL would quietly hand over the closest one.
    SDL_DisplayMode mode{};
    bool found = false;
    for (int n = SDL_GetNumDisplayModes(0) - 1; n >= 0 && !found; --n) {
        SDL_DisplayMode m{};
        if (SDL_GetDisplayMode(0, n, &m) != 0) continue;
        // A refresh rate of 0 means the driver does not know it (a virtual screen).
        found = m.w == width && m.h == height && SDL_BYTESPERPIXEL(m.format) == 4 &&
                (m.refresh_rate == 60 || m.refresh_rate == 0);
        if (found) mode = m;
    }
    if (!found) {
        std::string got = "none";
        SDL_DisplayMode desktop{};
        if (SDL_GetDesktopDisplayMode(0, &desktop) == 0)
            got = std::to_string(desktop.w) + "x" + std::to_string(desktop.h);
        return "the screen has no " + std::to_string(width) + "x" + std::to_string(height) +
               " mode at 32-bit colour and 60 Hz (its desktop mode is " + got + ")";
    }

    // Made at the screen's origin: with no window manager to move it, SDL leaves a full-screen
    // window where it was made, and anywhere else part of the arena would be off the screen.
    SDL_Rect screen{};
    if (SDL_GetDisplayBounds(0, &screen) != 0) return sdlError("no screen");
    const Uint32 flags = SDL_WINDOW_FULLSCREEN | SDL_WINDOW_HIDDEN;
    window_ = SDL_CreateWindow("", screen.x, screen.y, width, height, flags);
    if (!window_) return sdlError("no full-screen window");
    if (SDL_SetWindowDisplayMode(window_, &mode) != 0) return sdlError("cannot set the mode");
    SDL_ShowWindow(window_);
    // XWayland reports the mode asked for without switching, and the compositor sizes the window
    // to its output: presenting looks at the window's real size and scales the picture to fit.
    SDL_DisplayMode got{};
    if (SDL_GetWindowDisplayMode(window_, &got) != 0 || got.w != width || got.h != height)
        return "the screen did not switch to " + std::to_string(width) + "x" + std::to_string(height);
    width_ = width;
    height_ = height;

    // A GPU behind the X server gives a real retrace to wait for. Without one, GL is drawn in
    // software at several times the cost of a window, waits for no retrace, and leaves blocks
    // behind when its driver is unloaded; the window surface shows the same pixels for the
    // cost of a window.
    const bool onX11 = focus_.attach(window_);
    bool useRenderer = path_ == FullScreenPath::renderer;
    if (path_ == FullScreenPath::chosen) useRenderer = !onX11 || offersDirectRendering(focus_.display());
    return useRenderer ? openRenderer(width, height) : showSurface();
}

void SdlSystem::movePointer(int x, int y) {
    // Asked for before any events were read, the picture's place must be known all the same: a
    // pointer put by the unscaled mapping lands off the picture's centre. A compositor may size
    // the window to its output only later (XWayland), so the pointer is put again when the
    // window's size changes, until the player first clicks.
    placedPointer_ = Point{x, y};
    updateFit();
    if (window_)
        SDL_WarpMouseInWindow(window_, toOutput(x, fit_.x, fit_.scale), toOutput(y, fit_.y, fit_.scale));
}

void SdlSystem::closeDisplay() {
    // A display that went away has nothing left to take down: each request to it would only
    // raise one more error, and SDL's own shutdown gives Xlib back its handlers that print them.
    const bool lost = !watch_.lost().empty();
    shared_.detach();
    if (!lost) {
        if (canvasSurface_) SDL_FreeSurface(canvasSurface_);
        if (texture_) SDL_DestroyTexture(texture_);
        if (renderer_) SDL_DestroyRenderer(renderer_);
        // Destroying a full-screen window puts the desktop mode back.
        if (window_) SDL_DestroyWindow(window_);
    }
    canvasSurface_ = nullptr;
    texture_ = nullptr;
    renderer_ = nullptr;
    window_ = nullptr;
    retraceTrusted_ = false;
    focus_.detach();
    pads_.stop();
    if (sdlStarted_ && !lost) SDL_Quit();
    sdlStarted_ = false;
    // Only now: taking a lost window down raises X errors of its own.
    watch_.detach();
    shownSurface_ = nullptr;
    showWhole_ = true;
    placedPointer_.reset();
}

int SdlSystem::stopSignal() { return caughtStopSignal(); }

}  // namespace platform
