// pad_probe.cpp -- pad to screen beside key to screen, in one run of the real game: its start-up and
// frame loop on SDL in this process (where SDL's virtual pads live), an 800x600 window on $DISPLAY.
// A press lands at a random moment, from a pad (SDL's virtual pad, set from this thread as a pad's
// driver would) or from the keyboard (XTest), and the window's pixels around the red fighter are
// read back from the X server until they change. A shot (west / J) and a step (D-pad / arrow keys)
// are timed apart, keyboard and pad presses taking turns.
//   pad_probe [PRESSES]   (bench/pad_latency.sh starts the X server; default 40 presses each)
#include <SDL.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <random>
#include <thread>
#include <vector>

#include "pad_rig.h"
#include "screen_timing.h"
#include "x_window.h"

namespace {

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point t) {
    return std::chrono::duration<double, std::milli>(Clock::now() - t).count();
}

}  // namespace

int main(int argc, char** argv) {
    const int presses = argc > 1 ? std::atoi(argv[1]) : 40;
    Display* x = XOpenDisplay(nullptr);
    if (!x) return std::fprintf(stderr, "pad_probe: no X display\n"), 1;
    XSetErrorHandler(bench::ignoreXError);

    e2e::InProcessGame game(shell::Answers{800, 600, 0});
    Window window = 0;
    for (auto start = Clock::now(); msSince(start) < 5000 && !(window && bench::showsAFrame(x, window));) {
        if (!window) window = bench::gameWindow(x, getpid());
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    if (!window || !bench::showsAFrame(x, window))
        return std::fprintf(stderr, "pad_probe: no frame within 5 s\n"), 1;
    XSetInputFocus(x, window, RevertToParent, CurrentTime);
    XSync(x, False);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));

    SDL_Joystick* pad = nullptr;
    game.act([&](shell::Game&) {
        SDL_VirtualJoystickDesc desc;
        SDL_zero(desc);
        desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
        desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
        desc.naxes = SDL_CONTROLLER_AXIS_MAX;
        desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
        desc.name = "Probe";
        const int index = SDL_JoystickAttachVirtualEx(&desc);
        if (index >= 0) pad = SDL_JoystickOpen(index);
    });
    if (!pad) return std::fprintf(stderr, "pad_probe: no virtual pad: %s\n", SDL_GetError()), 1;
    std::this_thread::sleep_for(std::chrono::milliseconds(200));  // the game opens it at its next frame

    // As a pad's driver does: the state changes at any moment, the game reads it when it pumps.
    const auto padButton = [&](SDL_GameControllerButton button) {
        return [&, button](bool down) {
            SDL_LockJoysticks();
            SDL_JoystickSetVirtualButton(pad, button, down ? SDL_PRESSED : SDL_RELEASED);
            SDL_UnlockJoysticks();
        };
    };
    const auto key = [&](const char* name) {
        return [&, name](bool down) {
            bench::setKey(x, name, down);
            XSync(x, False);
        };
    };

    std::mt19937 random{std::random_device{}()};
    std::vector<double> keyShots, padShots, keySteps, padSteps;
    for (int n = 0; n < presses; ++n) {
        keyShots.push_back(bench::pressToScreen(x, window, key("j"), random));
        padShots.push_back(bench::pressToScreen(x, window, padButton(SDL_CONTROLLER_BUTTON_X), random));
    }
    // To and fro, so the fighter stays in the area and clear of the walls.
    for (int n = 0; n < presses; ++n) {
        keySteps.push_back(bench::pressToScreen(x, window, key(n % 2 ? "Right" : "Left"), random));
        padSteps.push_back(bench::pressToScreen(
            x, window, padButton(n % 2 ? SDL_CONTROLLER_BUTTON_DPAD_LEFT : SDL_CONTROLLER_BUTTON_DPAD_RIGHT),
            random));
    }

    bench::setKey(x, "Escape", true);
    bench::setKey(x, "Escape", false);
    XSync(x, False);
    const auto status = game.waitExit(std::chrono::milliseconds(3000));
    XCloseDisplay(x);

    const bench::Figures ks = bench::summarise(keyShots), ps = bench::summarise(padShots),
                         kt = bench::summarise(keySteps), pt = bench::summarise(padSteps);
    std::printf("pad and key to screen, 800x600 window, %d presses each (pixels read back)\n", presses);
    std::printf("  %-26s median %5.1f ms  p90 %5.1f ms  missed %d\n", "shot, keyboard (J)", ks.median, ks.p90,
                ks.missed);
    std::printf("  %-26s median %5.1f ms  p90 %5.1f ms  missed %d\n", "shot, pad (west)", ps.median, ps.p90,
                ps.missed);
    std::printf("  %-26s median %5.1f ms  p90 %5.1f ms  missed %d\n", "step, keyboard (arrows)", kt.median,
                kt.p90, kt.missed);
    std::printf("  %-26s median %5.1f ms  p90 %5.1f ms  missed %d\n", "step, pad (D-pad)", pt.median, pt.p90,
                pt.missed);
    // One line for scripts.
    std::printf("  figures key_shot=%.2f pad_shot=%.2f key_step=%.2f pad_step=%.2f\n", ks.median, ps.median,
                kt.median, pt.median);
    const bool clean = status && *status == 0;
    return clean && ks.missed + ps.missed + kt.missed + pt.missed == 0 ? 0 : 1;
}
