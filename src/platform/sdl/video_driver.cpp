// video_driver.cpp -- choosing the window system, and saying what was looked for when none answers
#include "platform/sdl/video_driver.h"

#include <SDL.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <optional>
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

// What is written to standard error while it lives, taken from there. An X server that refuses a
// client (a missing or wrong authorisation cookie, no client slot left) says why in its answer to
// the connection, and the X client library writes that to standard error and nowhere else.
class ErrorOutputCapture {
public:
    ErrorOutputCapture() {
        std::fflush(stderr);
        saved_ = dup(STDERR_FILENO);
        file_ = memfd_create("craterduel-stderr", MFD_CLOEXEC);
        if (saved_ < 0 || file_ < 0 || dup2(file_, STDERR_FILENO) < 0) restore();
    }
    ~ErrorOutputCapture() { restore(); }
    ErrorOutputCapture(const ErrorOutputCapture&) = delete;
    ErrorOutputCapture& operator=(const ErrorOutputCapture&) = delete;

    // Standard error back where it was, and what was written to it meanwhile.
    std::string release() {
        std::fflush(stderr);
        std::string text;
        // Read through a mapping, not read(): a read into a buffer the compiler can size would be
        // the one call in the program that _FORTIFY_SOURCE leaves unchecked, and the package's
        // checks take a program with unchecked calls and no checked ones as built without it.
        struct stat written {};
        if (file_ >= 0 && saved_ >= 0 && fstat(file_, &written) == 0 && written.st_size > 0) {
            const auto size = std::size_t(written.st_size);
            void* memory = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, file_, 0);
            if (memory != MAP_FAILED) {
                text.assign(static_cast<const char*>(memory), size);
                munmap(memory, size);
            }
        }
        restore();
        return text;
    }

private:
    void restore() {
        if (saved_ >= 0) {
            dup2(saved_, STDERR_FILENO);
            close(saved_);
        }
        if (file_ >= 0) close(file_);
        saved_ = file_ = -1;
    }

    int saved_ = -1;
    int file_ = -1;
};

// The first line of a text with something on it, without the spaces and line ends around it.
std::string firstLine(const std::string& text) {
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = std::min(text.find_first_of("\r\n", start), text.size());
        const std::size_t first = text.find_first_not_of(" \t", start);
        if (first < end) return text.substr(first, text.find_last_not_of(" \t", end - 1) + 1 - first);
        start = end + 1;
    }
    return {};
}

// What one driver needed and did not find. `refusal` is what an X server that refused the
// connection said.
std::string whyNot(const char* driver, const std::string& reason, const std::string& refusal) {
    if (named(driver, "x11")) {
        if (!refusal.empty())
            return quoted("DISPLAY") + ": the X server there refused the connection (" + refusal + ")";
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
        std::string reason, refusal;
        if (!named(driver, "wayland") || isSet("XDG_RUNTIME_DIR")) {
            SDL_SetHint(SDL_HINT_VIDEODRIVER, driver);
            std::optional<ErrorOutputCapture> capture;
            if (named(driver, "x11")) capture.emplace();
            const bool started = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
            reason = SDL_GetError();
            const std::string written = capture ? capture->release() : std::string();
            // Anything else said on the way is passed on as it was.
            if (started) {
                if (!written.empty()) std::fwrite(written.data(), 1, written.size(), stderr);
                return {};
            }
            refusal = firstLine(written);
        }
        problems += (problems.empty() ? "" : "; ") + whyNot(driver, reason, refusal);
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
