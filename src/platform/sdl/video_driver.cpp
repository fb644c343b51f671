// video_driver.cpp -- choosing the window system, and saying what was looked for when none answers
#include "platform/sdl/video_driver.h"

#include <SDL.h>

#include <vector>

namespace platform {

namespace {

// SDL falls back to these when nothing real answers; a game there runs unseen and cannot be
// reached by Escape.
bool showsNothing(const char* driver) {
    for (const char* name : {"offscreen", "dummy", "evdev"})
        if (SDL_strcasecmp(driver, name) == 0) return true;
    return false;
}

bool named(const char* driver, const char* name) { return SDL_strcasecmp(driver, name) == 0; }

std::string quoted(const char* variable) {
    const char* value = SDL_getenv(variable);
    return std::string(variable) + (value && *value ? std::string(" is \"") + value + "\"" : " is unset");
}

bool isSet(const char* variable) {
    const char* value = SDL_getenv(variable);
    return value && *value;
}

// SDL's words when a driver's client library found no server to talk to; anything else it says
// (an X server with no active output: "No available displays") is passed on as it is.
bool foundNoServer(const char* driver, const std::string& reason) {
    return reason.empty() || reason == "No available video device" ||
           reason == std::string(driver) + " not available";
}

// What one driver needed and did not find.
std::string whyNot(const char* driver, const std::string& reason) {
    if (named(driver, "x11")) {
        if (!foundNoServer(driver, reason)) return quoted("DISPLAY") + ": " + reason;
        return quoted("DISPLAY") + (isSet("DISPLAY") ? ", with no X server there" : "");
    }
    if (named(driver, "wayland")) {
        const std::string socket =
            isSet("WAYLAND_DISPLAY") ? quoted("WAYLAND_DISPLAY") : "WAYLAND_DISPLAY is unset";
        if (!isSet("XDG_RUNTIME_DIR"))
            return socket + " and XDG_RUNTIME_DIR, where its socket would be, is unset";
        if (!foundNoServer(driver, reason)) return socket + ": " + reason;
        return socket + ", with no Wayland compositor there (looked in " + quoted("XDG_RUNTIME_DIR") + ")";
    }
    return std::string(driver) + ": " + (reason.empty() ? "no display there" : reason);
}

}  // namespace

std::string startVideo() {
    std::vector<const char*> candidates;
    const bool asked = isSet("SDL_VIDEODRIVER");
    if (asked) {
        candidates.push_back(SDL_getenv("SDL_VIDEODRIVER"));
    } else {
        for (int n = 0; n < SDL_GetNumVideoDrivers(); ++n) candidates.push_back(SDL_GetVideoDriver(n));
    }
    std::string problems;
    for (const char* driver : candidates) {
        if (showsNothing(driver)) continue;
        // Wayland's client library complains on stderr when it has no runtime folder to look in,
        // so without one it is not asked.
        std::string reason;
        if (!named(driver, "wayland") || isSet("XDG_RUNTIME_DIR")) {
            SDL_SetHint(SDL_HINT_VIDEODRIVER, driver);
            if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) return {};
            reason = SDL_GetError();
        }
        problems += (problems.empty() ? "" : "; ") + whyNot(driver, reason);
    }
    if (asked)
        problems = quoted("SDL_VIDEODRIVER") +
                   (problems.empty() ? ", a driver that shows nothing" : ": " + problems);
    return "no display to open on (" + (problems.empty() ? std::string("no video driver") : problems) + ")";
}

bool onWayland() {
    const char* driver = SDL_GetCurrentVideoDriver();
    return driver && named(driver, "wayland");
}

}  // namespace platform
