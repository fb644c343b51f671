// system.h -- what the game asks of the machine: console, clock, display and its events
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "platform/rect.h"

namespace platform {

class Canvas;
class Input;

// Called by the shell only. Three backends are real: SDL on Linux desktops (X11 and Wayland,
// src/platform/sdl/), Win32 (src/platform/win32/) and the browser (src/platform/web/); the tests
// script their own (tests/support/scripted_system.h).
//
// How a frame reaches the screen: the game draws into the Canvas, which records the box of every
// drawing in the layer's list (arena/layer.h); the next frame the layer puts the terrain back
// under those boxes instead of redrawing it all, and mergeDrawnIntoChanged hands present() the
// boxes of both frames, and the cells that changed, as `changed`; the backend copies only those.
//
// A new backend implements every pure function below, in this order of use: the console and the
// clock from the first prompt; openDisplay, then movePointer for a full screen; each frame
// presentWaitsForRetrace (and the clock, to wait), pumpEvents (through the input queries),
// stopSignal and displayLost where the platform can end a run from outside, then present;
// closeDisplay at the end. Its main() builds it and hands it to shell::runCommandLine (the page's,
// having no command line, to shell::run).
class System {
public:
    virtual ~System() = default;

    // Console. A prompt has no line break and is flushed at once.
    virtual void prompt(std::string_view text) = 0;
    // One line without its line feed or carriage returns; nothing when input ended before
    // the line feed or could not be read.
    virtual std::optional<std::string> readLine() = 0;
    virtual void writeLine(std::string_view text) = 0;
    virtual void writeError(std::string_view text) = 0;

    // Clock: milliseconds on a 32-bit counter that wraps.
    virtual std::uint32_t nowMs() = 0;
    virtual void sleepMs(std::uint32_t ms) = 0;

    // Display. openDisplay returns an empty string on success, otherwise why it failed.
    virtual std::string openDisplay(int width, int height, bool fullScreen) = 0;
    virtual int displayWidth() const = 0;
    virtual int displayHeight() const = 0;
    // True while presenting waits for the vertical retrace itself; otherwise the caller
    // paces frames in software.
    virtual bool presentWaitsForRetrace() = 0;
    // Shows the back buffer. `changed` covers every pixel that differs from the frame shown
    // before (the whole buffer on the first frame); the backend may show more, and shows the
    // whole frame whenever the window system may have lost what it had.
    virtual void present(const Canvas& canvas, std::span<const Rect> changed) = 0;
    virtual void movePointer(int x, int y) = 0;
    virtual void closeDisplay() = 0;

    // Hands every pending window event to the input model, and every gamepad's arrival, state
    // and leaving as input.h describes; then writes the model's pad notices to the error stream.
    virtual void pumpEvents(Input& input) = 0;
    // Non-zero once the platform's own way of ending a program asked the run to end; the run then
    // ends with status 128 + this number. On POSIX the signal's number (SIGINT 2, SIGTERM 15,
    // SIGHUP 1, SIGQUIT 3); on Windows Ctrl+C 2, Ctrl+Break 21, the console closed 1.
    virtual int stopSignal() { return 0; }
    // Empty while the display lives; once it went away (its server or compositor gone, the window
    // destroyed by another program), what happened, for the one line the run ends with.
    virtual std::string displayLost() { return {}; }
};

// The status of a run whose display went away under it.
inline constexpr int exitLostDisplay = 3;

}  // namespace platform
