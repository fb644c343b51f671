// pad_rig.h -- the real SDL backend in the test's own process, where SDL's virtual pads live: the
// game's start-up and frame loop on a thread of their own, a test that acts between two frames,
// and the process's standard error caught for the lines the game writes there
#pragma once

#include <SDL.h>

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "child_process.h"
#include "shell/startup.h"

namespace shell {
struct Game;
}

namespace e2e {

// Everything written to file descriptor 2 while it lives goes to a file it can read back.
class StderrCapture {
public:
    StderrCapture();
    ~StderrCapture();  // standard error back as it was, with what was caught copied to it
    StderrCapture(const StderrCapture&) = delete;
    StderrCapture& operator=(const StderrCapture&) = delete;

    std::string text() const;
    // Waits until the text holds `wanted`; false at the deadline.
    bool waitFor(const std::string& wanted, milliseconds deadline) const;

private:
    int saved_ = -1;
    int file_ = -1;
};

// The game as `craterduel` plays it after the dialogue (shell::startGame, then shell::runLoop)
// on platform::SdlSystem, on a thread of its own. The game opens its window on DISPLAY.
class InProcessGame {
public:
    // `beforeStart` runs on the game's thread before the display opens, e.g. to plug in a pad.
    explicit InProcessGame(shell::Answers answers, std::uint64_t seed = 1,
                           std::function<void()> beforeStart = nullptr);
    ~InProcessGame();  // a game still running is asked to stop, as by SIGTERM, and waited for
    InProcessGame(const InProcessGame&) = delete;
    InProcessGame& operator=(const InProcessGame&) = delete;

    // Runs `action` on the game's thread just after the next frame is shown. False when no frame
    // came before the deadline (the game ended, or hangs); the action then never runs.
    bool act(const std::function<void(shell::Game&)>& action, milliseconds deadline = milliseconds(5000));
    // What the game wrote to standard output (the grid size, the clicks).
    std::string out();
    // The loop's exit status once it has ended, or nothing at the deadline.
    std::optional<int> waitExit(milliseconds deadline);
    // Why the display did not open, once start-up has failed.
    std::string startProblem();

private:
    class Rig;
    void run(const shell::Answers& answers, std::uint64_t seed, const std::function<void()>& beforeStart);
    void betweenFrames(shell::Game& game);
    bool stopAsked();

    struct Task {
        const std::function<void(shell::Game&)>* action;
        bool done;
    };
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<Task*> tasks_;
    bool stop_ = false;
    bool ended_ = false;
    int status_ = 0;
    std::string out_;
    std::string problem_;
    std::thread thread_;
};

// A pad SDL takes for a real one: a virtual joystick with a game controller's buttons and axes
// (or none at all), which SDL maps as it would any pad it knows. Every call must run on the
// game's thread (inside InProcessGame::act).
class VirtualPad {
public:
    // Nothing when SDL refused it.
    static std::optional<VirtualPad> plugIn(const char* name, bool bare = false);
    void press(SDL_GameControllerButton button, bool down);
    void push(SDL_GameControllerAxis axis, Sint16 value);
    void unplug();

private:
    SDL_JoystickID id_ = -1;
    SDL_Joystick* joystick_ = nullptr;
};

}  // namespace e2e
