// pad_rig.cpp -- the game on a thread of the test's process, standard error caught, virtual pads
#include "pad_rig.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <stdexcept>

#include "platform/sdl/sdl_system.h"
#include "shell/frame.h"
#include "shell/game.h"

namespace e2e {

// Makes an unnamed file (unlinked at once, so it lives only through file_), keeps a copy of the
// old descriptor 2 in saved_, then points descriptor 2 at the file; throws when mkstemp fails.
StderrCapture::StderrCapture() {
    char path[] = "/tmp/craterduel-stderr-XXXXXX";
    file_ = mkstemp(path);
    if (file_ < 0) throw std::runtime_error("no file to catch standard error in");
    unlink(path);
    saved_ = dup(STDERR_FILENO);
    dup2(file_, STDERR_FILENO);
}

StderrCapture::~StderrCapture() {
    // Shown again, so a failing run's output still says what the game wrote.
    const std::string caught = text();
    // Descriptor 2 is restored before the caught text is written, so the copy goes to the original
    // standard error and not back into the file.
    dup2(saved_, STDERR_FILENO);
    close(saved_);
    close(file_);
    if (!caught.empty() && write(STDERR_FILENO, caught.data(), caught.size()) < 0) return;
}

// fstat gives the current size and pread reads from offset 0 without moving the offset that
// descriptor 2 shares with file_, so the game's later writes still append; a failed stat or read
// gives empty text.
std::string StderrCapture::text() const {
    struct stat st {};
    if (fstat(file_, &st) != 0) return {};
    std::string text(static_cast<std::size_t>(st.st_size), '\0');
    const ssize_t got = pread(file_, text.data(), text.size(), 0);
    text.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
    return text;
}

// The text is checked before the clock, so text already present returns true even with a zero
// deadline; otherwise it is re-read every 10 ms.
bool StderrCapture::waitFor(const std::string& wanted, milliseconds deadline) const {
    const auto end = Clock::now() + deadline;
    for (;;) {
        if (text().find(wanted) != std::string::npos) return true;
        if (Clock::now() >= end) return false;
        std::this_thread::sleep_for(milliseconds(10));
    }
}

// Forwards to the real backend; records standard output, runs the test's actions after each
// frame is shown, and stops the loop as SIGTERM would when the test is done with it.
class InProcessGame::Rig final : public platform::System {
public:
    explicit Rig(InProcessGame& owner) : owner_(owner) {}
    // Set by run once the Game exists; while null, present shows the frame but runs no queued
    // actions.
    shell::Game* game = nullptr;

    void prompt(std::string_view text) override { real_.prompt(text); }
    std::optional<std::string> readLine() override { return real_.readLine(); }
    // Standard output never reaches the real backend: each line is appended to out_ with its
    // newline, under the owner's lock.
    void writeLine(std::string_view text) override {
        std::lock_guard lock(owner_.mutex_);
        owner_.out_ += std::string(text) + "\n";
    }
    void writeError(std::string_view text) override { real_.writeError(text); }
    std::uint32_t nowMs() override { return real_.nowMs(); }
    void sleepMs(std::uint32_t ms) override { real_.sleepMs(ms); }
    std::string openDisplay(int width, int height, bool fullScreen) override {
        return real_.openDisplay(width, height, fullScreen);
    }
    int displayWidth() const override { return real_.displayWidth(); }
    int displayHeight() const override { return real_.displayHeight(); }
    bool presentWaitsForRetrace() override { return real_.presentWaitsForRetrace(); }
    // The frame is shown first, then the test's queued actions run on this game thread, between
    // this frame and the next.
    void present(const platform::Canvas& canvas, std::span<const platform::Rect> changed) override {
        real_.present(canvas, changed);
        if (game) owner_.betweenFrames(*game);
    }
    void movePointer(int x, int y) override { real_.movePointer(x, y); }
    void closeDisplay() override { real_.closeDisplay(); }
    void pumpEvents(platform::Input& input) override { real_.pumpEvents(input); }
    // A real signal takes precedence; otherwise the loop sees SIGTERM once the destructor has set
    // stop_.
    int stopSignal() override {
        if (const int signal = real_.stopSignal()) return signal;
        return owner_.stopAsked() ? SIGTERM : 0;
    }
    std::string displayLost() override { return real_.displayLost(); }

private:
    InProcessGame& owner_;
    platform::SdlSystem real_;
};

// thread_ is the last declared member, so the mutex, condition variable and fields it uses are
// built before the thread starts.
InProcessGame::InProcessGame(shell::Answers answers, std::uint64_t seed, std::function<void()> beforeStart)
    : thread_(
          [this, answers, seed, beforeStart = std::move(beforeStart)] { run(answers, seed, beforeStart); }) {}

InProcessGame::~InProcessGame() {
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    thread_.join();
}

// The game pointer and seed are set before start-up, so frames shown during startGame can already
// run actions. When startGame reports a problem the loop is skipped and the status is
// shell::exitNoDisplay; the display is closed either way, then the result is published and waiters
// woken.
void InProcessGame::run(const shell::Answers& answers, std::uint64_t seed,
                        const std::function<void()>& beforeStart) {
    Rig sys(*this);
    shell::Game game(sys);
    sys.game = &game;
    game.random.seed(seed);
    if (beforeStart) beforeStart();
    const std::string problem = shell::startGame(game, answers);
    const int status = problem.empty() ? shell::runLoop(game) : shell::exitNoDisplay;
    sys.closeDisplay();
    std::lock_guard lock(mutex_);
    ended_ = true;
    status_ = status;
    problem_ = problem;
    changed_.notify_all();
}

// Actions run in queue order with mutex_ held, so an action that calls out, act, startProblem or
// writeLine through the game deadlocks on the same non-recursive mutex.
void InProcessGame::betweenFrames(shell::Game& game) {
    // Under the lock: a test that gave up waiting can then never see its action half run.
    std::lock_guard lock(mutex_);
    if (tasks_.empty()) return;
    for (Task* task : tasks_) {
        (*task->action)(game);
        task->done = true;
    }
    tasks_.clear();
    changed_.notify_all();
}

bool InProcessGame::stopAsked() {
    std::lock_guard lock(mutex_);
    return stop_;
}

// The Task lives on this stack; on a timeout it is erased from tasks_ before returning, so
// betweenFrames never reaches a dead task. A game that has already ended returns false without
// queueing.
bool InProcessGame::act(const std::function<void(shell::Game&)>& action, milliseconds deadline) {
    Task task{&action, false};
    std::unique_lock lock(mutex_);
    if (ended_) return false;
    tasks_.push_back(&task);
    changed_.wait_for(lock, deadline, [&] { return task.done || ended_; });
    if (!task.done) std::erase(tasks_, &task);
    return task.done;
}

std::string InProcessGame::out() {
    std::lock_guard lock(mutex_);
    return out_;
}

// Empty when the deadline passes before run has published its status.
std::optional<int> InProcessGame::waitExit(milliseconds deadline) {
    std::unique_lock lock(mutex_);
    if (!changed_.wait_for(lock, deadline, [&] { return ended_; })) return std::nullopt;
    return status_;
}

std::string InProcessGame::startProblem() {
    std::lock_guard lock(mutex_);
    return problem_;
}

// With bare set the pad has no axes or buttons. The instance ID is kept because unplug cannot rely
// on the device index.
std::optional<VirtualPad> VirtualPad::plugIn(const char* name, bool bare) {
    // Before the game starts SDL, the pad needs SDL's joysticks running; the game's SDL_Quit
    // ends them with everything else.
    if (!SDL_WasInit(SDL_INIT_JOYSTICK) && SDL_InitSubSystem(SDL_INIT_JOYSTICK) != 0) return std::nullopt;
    SDL_VirtualJoystickDesc desc;
    SDL_zero(desc);
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    desc.naxes = bare ? 0 : SDL_CONTROLLER_AXIS_MAX;
    desc.nbuttons = bare ? 0 : SDL_CONTROLLER_BUTTON_MAX;
    desc.name = name;
    const int index = SDL_JoystickAttachVirtualEx(&desc);
    if (index < 0) return std::nullopt;
    VirtualPad pad;
    pad.id_ = SDL_JoystickGetDeviceInstanceID(index);
    pad.joystick_ = SDL_JoystickOpen(index);
    if (!pad.joystick_) return std::nullopt;
    return pad;
}

void VirtualPad::press(SDL_GameControllerButton button, bool down) {
    // A standard controller's virtual buttons and axes are numbered as SDL's controller ones.
    SDL_JoystickSetVirtualButton(joystick_, button, down ? SDL_PRESSED : SDL_RELEASED);
}

void VirtualPad::push(SDL_GameControllerAxis axis, Sint16 value) {
    SDL_JoystickSetVirtualAxis(joystick_, axis, value);
}

// If no device carries id_ any more, nothing is detached; the handle is still closed and cleared,
// so a second call only searches.
void VirtualPad::unplug() {
    // Detaching goes by device index, which shifts as other pads come and go.
    for (int index = 0; index < SDL_NumJoysticks(); ++index) {
        if (SDL_JoystickGetDeviceInstanceID(index) == id_) {
            SDL_JoystickDetachVirtual(index);
            break;
        }
    }
    if (joystick_) SDL_JoystickClose(joystick_);
    joystick_ = nullptr;
}

}  // namespace e2e
