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

#include "x_window.h"

namespace {

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point t) {
    return std::chrono::duration<double, std::milli>(Clock::now() - t).count();
}

// Around the red fighter of an 800x600 arena (centre 720, 300): its cross and health, and the
// first 80 pixels a shot fired left flies through.
constexpr int areaX = 640, areaY = 268, areaWidth = 160, areaHeight = 64;

std::vector<char> readArea(Display* x, Window w) {
    XImage* image = XGetImage(x, w, areaX, areaY, areaWidth, areaHeight, AllPlanes, ZPixmap);
    if (!image) return {};
    std::vector<char> pixels(image->data, image->data + std::size_t(image->bytes_per_line) * areaHeight);
    XDestroyImage(image);
    return pixels;
}

// Waits until the area has shown the same pixels for 50 ms: the last shot has flown out of it
// and its crater, if any, is drawn. Returns those pixels.
std::vector<char> settledArea(Display* x, Window w) {
    auto last = readArea(x, w);
    for (auto since = Clock::now(); msSince(since) < 50;) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        auto now = readArea(x, w);
        if (now != last) last = std::move(now), since = Clock::now();
    }
    return last;
}

// Presses the key after a random pause (so it lands anywhere in the 60 Hz cadence), then reads
// the area until it differs from before the press. Milliseconds, or -1 after half a second.
double pressToScreen(Display* x, Window w, const char* key, std::mt19937& random) {
    std::this_thread::sleep_for(
        std::chrono::microseconds(std::uniform_int_distribution(100000, 300000)(random)));
    const auto before = settledArea(x, w);
    std::this_thread::sleep_for(std::chrono::microseconds(std::uniform_int_distribution(0, 16667)(random)));
    const auto pressed = Clock::now();
    bench::setKey(x, key, true);
    XSync(x, False);
    double ms = -1;
    while (msSince(pressed) < 500) {
        if (readArea(x, w) != before) {
            ms = msSince(pressed);
            break;
        }
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    bench::setKey(x, key, false);
    XSync(x, False);
    return ms;
}

struct Figures {
    double median = -1, p90 = -1;
    int missed = 0;
};

Figures summarise(std::vector<double> ms) {
    Figures f;
    f.missed = int(std::count(ms.begin(), ms.end(), -1.0));
    std::erase(ms, -1.0);
    if (ms.empty()) return f;
    std::sort(ms.begin(), ms.end());
    const auto at = [&](double q) { return ms[std::min(ms.size() - 1, std::size_t(q * double(ms.size())))]; };
    f.median = ms.size() % 2 ? ms[ms.size() / 2] : (ms[ms.size() / 2 - 1] + ms[ms.size() / 2]) / 2;
    f.p90 = at(0.9);
    return f;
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
    for (int n = 0; n < presses; ++n) shots.push_back(pressToScreen(x, window, "j", random));
    // To and fro, so the fighter stays in the area and clear of the walls.
    for (int n = 0; n < presses; ++n)
        steps.push_back(pressToScreen(x, window, n % 2 ? "Right" : "Left", random));

    bench::setKey(x, "Escape", true);
    bench::setKey(x, "Escape", false);
    XSync(x, False);
    int status = 0;
    for (int waited = 0; waitpid(game, &status, WNOHANG) == 0; ++waited) {
        if (waited == 3000) kill(game, SIGKILL);
        usleep(1000);
    }
    XCloseDisplay(x);

    const Figures shot = summarise(shots), step = summarise(steps);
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
