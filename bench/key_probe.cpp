// key_probe.cpp -- key to screen in the real game's 800x600 window on $DISPLAY: a key sent through
// XTest at a random moment, then the window's pixels around the red fighter read back from the X
// server until they change. A shot (J: a yellow bar appears) and a step (Left or Right: the
// fighter moves) are timed apart.
//   key_probe GAME [PRESSES]   (bench/key_latency.sh starts the X server; default 40 presses each)
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "screen_timing.h"
#include "x_window.h"

namespace {

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point t) {
    return std::chrono::duration<double, std::milli>(Clock::now() - t).count();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return std::fprintf(stderr, "usage: key_probe GAME [PRESSES]\n"), 2;
    const int presses = argc > 2 ? std::atoi(argv[2]) : 40;
    Display* x = XOpenDisplay(nullptr);
    if (!x) return std::fprintf(stderr, "key_probe: no X display\n"), 1;
    XSetErrorHandler(bench::ignoreXError);

    int answers[2];
    if (pipe(answers) != 0) return std::perror("pipe"), 1;
    const pid_t game = fork();
    if (game == 0) {
        dup2(answers[0], 0);
        if (!std::freopen("/dev/null", "w", stdout)) _exit(127);
        close(answers[1]);
        execl(argv[1], argv[1], static_cast<char*>(nullptr));
        _exit(127);
    }
    close(answers[0]);
    if (write(answers[1], "800\n600\n0\n", 10) != 10) return std::perror("write"), 1;

    Window window = 0;
    for (auto start = Clock::now(); msSince(start) < 5000 && !(window && bench::showsAFrame(x, window));) {
        if (!window) window = bench::gameWindow(x, game);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    if (!window || !bench::showsAFrame(x, window)) {
        kill(game, SIGKILL);
        return std::fprintf(stderr, "key_probe: no frame within 5 s\n"), 1;
    }
    XSetInputFocus(x, window, RevertToParent, CurrentTime);
    XSync(x, False);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));

    std::mt19937 random{std::random_device{}()};
    std::vector<double> shots, steps;
    const auto key = [&](const char* name) {
        return [&, name](bool down) {
            bench::setKey(x, name, down);
            XSync(x, False);
        };
    };
    for (int n = 0; n < presses; ++n) shots.push_back(bench::pressToScreen(x, window, key("j"), random));
    // To and fro, so the fighter stays in the area and clear of the walls.
    for (int n = 0; n < presses; ++n)
        steps.push_back(bench::pressToScreen(x, window, key(n % 2 ? "Right" : "Left"), random));

    bench::setKey(x, "Escape", true);
    bench::setKey(x, "Escape", false);
    XSync(x, False);
    int status = 0;
    for (int waited = 0; waitpid(game, &status, WNOHANG) == 0; ++waited) {
        if (waited == 3000) kill(game, SIGKILL);
        usleep(1000);
    }
    XCloseDisplay(x);

    const bench::Figures shot = bench::summarise(shots), step = bench::summarise(steps);
    std::printf("key to screen, %s, 800x600 window, %d presses each (XTest key, pixels read back)\n", argv[1],
                presses);
    std::printf("  shot (J: a yellow bar)      median %5.1f ms  p90 %5.1f ms  missed %d\n", shot.median,
                shot.p90, shot.missed);
    std::printf("  step (Left/Right: it moves) median %5.1f ms  p90 %5.1f ms  missed %d\n", step.median,
                step.p90, step.missed);
    // One line for scripts.
    std::printf("  figures shot=%.2f shot_p90=%.2f step=%.2f step_p90=%.2f\n", shot.median, shot.p90,
                step.median, step.p90);
    const bool clean = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return clean && shot.missed == 0 && step.missed == 0 ? 0 : 1;
}
