// weston_session.h -- a Wayland desktop for a test: weston nested in a private Xvfb, with XWayland
#pragma once

#include <sys/types.h>

#include <map>
#include <memory>
#include <string>

#include "x_server.h"

namespace e2e {

// weston's X11 backend fills the Xvfb with its output, so the Xvfb's keyboard and pointer are
// weston's seat and a grab of the Xvfb's root is what weston shows, native and XWayland windows
// alike. The desktop is plain blue with no panel, so nothing of its own looks like the game.
class WestonSession {
public:
    // Throws std::runtime_error if weston or its XWayland does not come up in a few seconds.
    WestonSession(int width, int height);
    ~WestonSession();
    WestonSession(const WestonSession&) = delete;
    WestonSession& operator=(const WestonSession&) = delete;

    // The Xvfb under weston: input goes in and screenshots come out here.
    XServer& screen() { return *x_; }
    // What a game needs to open natively on weston (no DISPLAY), or through its XWayland.
    std::map<std::string, std::string> nativeEnv() const;
    std::map<std::string, std::string> xwaylandEnv() const;
    // XWayland's display, as a game on it is started.
    const std::string& xwaylandDisplay() const { return xwayland_; }
    void killCompositor();
    // weston's X11 backend moves its own pointer by the Xvfb pointer's steps, not to where it is,
    // and a game's pointer warp moves only weston's: the two can be apart, and then every
    // position a window receives is off by as much. Both are pressed into the far corner,
    // through the near one, where weston's pointer stops at its output's edge as the Xvfb's does;
    // then both rest at the centre.
    void alignPointers();

private:
    std::unique_ptr<XServer> x_;
    int width_, height_;
    std::string runtimeDir_;
    std::string socket_;
    std::string xwayland_;
    pid_t weston_ = -1;
};

inline constexpr uint32_t kDesktopBlue = 0x0000FF;

}  // namespace e2e
