// weston_session.cpp -- starting weston inside an Xvfb, finding its socket and its XWayland display
#include "weston_session.h"

#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace e2e {

namespace {

// Reads the whole file into a string; a file that cannot be opened yet, as the log before weston
// writes it, gives an empty string, and the polling loop below simply tries again.
std::string readFile(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace

WestonSession::WestonSession(int width, int height)
    : x_(std::make_unique<XServer>(width, height)), width_(width), height_(height) {
    char folder[] = "/tmp/craterduel-weston-XXXXXX";  // mkdtemp makes it 0700, as Wayland wants
    if (mkdtemp(folder) == nullptr) throw std::runtime_error("no runtime folder for weston");
    runtimeDir_ = folder;
    socket_ = "craterduel-" + std::to_string(getpid());
    const std::string log = runtimeDir_ + "/weston.log";
    // The ARGB colour 0xff0000ff is the opaque blue the tests look for as kDesktopBlue, and
    // panel-position=none keeps weston's panel off the output.
    std::ofstream(runtimeDir_ + "/weston.ini")
        << "[shell]\nbackground-color=0xff0000ff\npanel-position=none\n";
    SpawnRequest request;
    // The output is sized like the Xvfb so it fills it; pixman draws in software, so no GL is
    // needed in the Xvfb.
    request.argv = {"weston",
                    "--backend=x11-backend.so",
                    "--use-pixman",
                    "--xwayland",
                    "--width=" + std::to_string(width),
                    "--height=" + std::to_string(height),
                    "--socket=" + socket_,
                    "--config=" + runtimeDir_ + "/weston.ini",
                    "--log=" + log};
    // DISPLAY sends weston's X11 backend to the private Xvfb, and the private runtime folder
    // receives weston's Wayland socket.
    request.env =
        environmentWith({{"DISPLAY", x_->name()}, {"XDG_RUNTIME_DIR", runtimeDir_}, {"WAYLAND_DISPLAY", ""}});
    weston_ = spawn(request);
    // weston opens its socket and XWayland's at start-up; XWayland itself starts at the first client.
    const auto end = Clock::now() + milliseconds(10000);
    const std::string said = "xserver listening on display ";
    // Polls the log every 50 ms until it names XWayland's display and the Wayland socket file
    // exists; a log line ending in ":1" gives ":1". If the line has no newline yet, find returns
    // npos and substr takes the rest of the text.
    while (Clock::now() < end && xwayland_.empty()) {
        const std::string text = readFile(log);
        if (const auto at = text.find(said);
            at != std::string::npos && std::filesystem::exists(runtimeDir_ + "/" + socket_)) {
            const auto from = at + said.size();
            xwayland_ = text.substr(from, text.find('\n', from) - from);
        }
        if (xwayland_.empty()) std::this_thread::sleep_for(milliseconds(50));
    }
    // A throwing constructor runs no destructor, so weston and the folder are cleaned up here
    // before the error leaves.
    if (xwayland_.empty()) {
        stopProcess(weston_, SIGKILL);
        std::filesystem::remove_all(runtimeDir_);
        throw std::runtime_error("weston did not come up; its log: " + readFile(log));
    }
    // Both pointers start together, so the first input a test sends lands where it aims.
    alignPointers();
}

WestonSession::~WestonSession() {
    // weston is stopped before its folder is removed; the Xvfb member is destroyed only after this
    // body, so it outlives the compositor.
    killCompositor();
    std::filesystem::remove_all(runtimeDir_);
}

void WestonSession::alignPointers() {
    x_->movePointer(0, 0);
    x_->movePointer(width_ - 1, height_ - 1);
    x_->movePointer(width_ / 2, height_ / 2);
    // Gives weston time to take in the three motions before a caller sends input of its own.
    std::this_thread::sleep_for(milliseconds(100));
}

void WestonSession::killCompositor() {
    // Resetting to -1 makes a second call a no-op, as when the destructor follows an explicit
    // kill.
    if (weston_ > 0) stopProcess(weston_, SIGTERM);
    weston_ = -1;
}

// With DISPLAY empty, the Wayland socket is the only display the game is given.
std::map<std::string, std::string> WestonSession::nativeEnv() const {
    return {{"DISPLAY", ""}, {"WAYLAND_DISPLAY", socket_}, {"XDG_RUNTIME_DIR", runtimeDir_}};
}

std::map<std::string, std::string> WestonSession::xwaylandEnv() const {
    return {{"DISPLAY", xwayland_}, {"WAYLAND_DISPLAY", socket_}, {"XDG_RUNTIME_DIR", runtimeDir_}};
}

}  // namespace e2e
