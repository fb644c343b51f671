// hostile_e2e_test.cpp -- odd but real desktops: an X server that refuses the game, windows of
// other programs that vanish under it, its own window destroyed on a switched mode
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "arena_view.h"
#include "game_fixture.h"
#include "game_process.h"
#include "weston_session.h"
#include "xorg_fixture.h"

// After gtest: Xlib's macros would break its names.
#include <X11/Xlib.h>

namespace e2e {
namespace {

const std::string kLostLine = "craterduel: lost the display: ";

// ---------------------------------------------------------------------------
// An X server that is there but refuses the game says so, in the server's own words, apart from
// one that is not there at all.

// An authority file holding one MIT-MAGIC-COOKIE-1 for any host and display, as xauth writes it.
void writeCookie(const std::string& path, const std::string& cookie) {
    std::ofstream out(path, std::ios::binary);
    const auto field = [&](const std::string& bytes) {
        out.put(char(bytes.size() >> 8))
            .put(char(bytes.size() & 0xFF))
            .write(bytes.data(), std::streamsize(bytes.size()));
    };
    out.put(char(0xFF)).put(char(0xFF));  // FamilyWild
    field("");
    field("");
    field("MIT-MAGIC-COOKIE-1");
    field(cookie);
}

// A private Xvfb that lets in only clients with the cookie in `authority`, and at most `clients`.
struct GuardedServer {
    std::string name;
    pid_t pid = -1;

    GuardedServer(const std::string& authority, int clients) {
        for (int n = 120; n < 200 && pid < 0; ++n) {
            if (displayLooksTaken(n)) continue;
            int ready[2];
            if (pipe2(ready, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
            SpawnRequest request;
            request.argv = {"Xvfb",
                            ":" + std::to_string(n),
                            "-auth",
                            authority,
                            "-maxclients",
                            std::to_string(clients),
                            "-screen",
                            "0",
                            "1280x1024x24",
                            "-nolisten",
                            "tcp",
                            "-displayfd",
                            "3"};
            request.env = environmentWith({});
            request.fd3 = ready[1];
            const pid_t started = spawn(request);
            close(ready[1]);
            const bool up = waitUntilReady(ready[0], milliseconds(5000));
            close(ready[0]);
            if (!up) {
                stopProcess(started, SIGKILL);
                continue;
            }
            name = ":" + std::to_string(n);
            pid = started;
        }
        if (pid < 0) throw std::runtime_error("no Xvfb could be started on :120-:199");
    }
    ~GuardedServer() { stopProcess(pid, SIGTERM); }
    GuardedServer(const GuardedServer&) = delete;
    GuardedServer& operator=(const GuardedServer&) = delete;
};

struct Refusal {
    const char* name;
    const char* authority;  // "right", "wrong" or "none": the game's cookie
    bool fillSlots;         // every client slot taken first
    const char* said;       // the server's reason, as the game passes it on
};

void PrintTo(const Refusal& r, std::ostream* os) { *os << r.name; }

class RefusedConnection : public ::testing::TestWithParam<Refusal> {
protected:
    void SetUp() override {
        char dir[] = "/tmp/craterduel-auth-XXXXXX";
        ASSERT_TRUE(mkdtemp(dir));
        folder_ = dir;
        writeCookie(folder_ + "/server", "0123456789abcdef");
        writeCookie(folder_ + "/wrong", "fedcba9876543210");
    }
    void TearDown() override { std::filesystem::remove_all(folder_); }

    std::string folder_;
};

TEST_P(RefusedConnection, IsNamedAsRefusingWithTheServersReason) {
    const Refusal& r = GetParam();
    GuardedServer server(folder_ + "/server", 64);
    const std::string authority = std::string(r.authority) == "none"    ? folder_ + "/none"
                                  : std::string(r.authority) == "wrong" ? folder_ + "/wrong"
                                                                        : folder_ + "/server";
    // The test's own connections, with the right cookie, take every slot the server has.
    std::vector<Display*> held;
    if (r.fillSlots) {
        setenv("XAUTHORITY", (folder_ + "/server").c_str(), 1);
        while (Display* d = XOpenDisplay(server.name.c_str())) held.push_back(d);
        unsetenv("XAUTHORITY");
        ASSERT_FALSE(held.empty()) << "the right cookie did not let the test in";
    }
    GameProcess game(server.name, "800\n600\n0\n", true, Launch{{{"XAUTHORITY", authority}}, {}});
    EXPECT_TRUE(exitsWith(game, 1));
    for (Display* d : held) XCloseDisplay(d);
    const std::string err = game.err();
    const std::string said =
        "craterduel: cannot open a 800x600 window: no display to open on (DISPLAY is \"" + server.name +
        "\": the X server there refused the connection (" + r.said + ")";
    EXPECT_EQ(err.rfind(said, 0), 0u) << err;
    EXPECT_EQ(err.find('\n'), err.size() - 1) << "more than the one line: " << err;
    EXPECT_EQ(game.out(), kPrompts);
}

INSTANTIATE_TEST_SUITE_P(
    Servers, RefusedConnection,
    ::testing::Values(Refusal{"WrongCookie", "wrong", false, "Invalid MIT-MAGIC-COOKIE-1 key"},
                      Refusal{"NoCookie", "none", false,
                              "Authorization required, but no authorization protocol specified"},
                      Refusal{"NoClientSlotLeft", "right", true, "Maximum number of clients reached"}),
    [](const auto& info) { return std::string(info.param.name); });

// The same server and cookie files let in a game that has the right cookie: the refusals above
// are the cookie's and the slots', not the server's set-up.
TEST_F(RefusedConnection, TheRightCookieOpensTheGame) {
    GuardedServer server(folder_ + "/server", 64);
    GameProcess game(server.name, "800\n600\n0\n", false, Launch{{{"XAUTHORITY", folder_ + "/server"}}, {}});
    EXPECT_TRUE(game.waitForOut(std::string(kPrompts) + "50\n38\n", kWindowDeadline)) << game.err();
    game.sendSignal(SIGTERM);
    EXPECT_TRUE(exitsWith(game, 143));
    EXPECT_EQ(game.err(), "");
}

// ---------------------------------------------------------------------------
// A window of another program that is gone when the game speaks to it (a drag's source, here)
// takes nothing of the game's with it: it plays on.

using OtherProgramsWindow = GameFixture;

TEST_F(OtherProgramsWindow, GoneUnderADragOverTheGameLeavesItPlaying) {
    startServer(1280, 1024);
    auto win = openWindow("800\n600\n0\n");
    ASSERT_TRUE(win) << launchProblem_;
    ASSERT_TRUE(game_->waitForOut("50\n38\n", kWindowDeadline)) << game_->out();
    Display* dpy = x_->display();
    const Atom position = XInternAtom(dpy, "XdndPosition", False);
    const Atom status = XInternAtom(dpy, "XdndStatus", False);
    const Atom copy = XInternAtom(dpy, "XdndActionCopy", False);
    // What a file manager sends as it drags over the window: the game answers the drag's source.
    const auto dragOver = [&](Window source) {
        XEvent e{};
        e.xclient.type = ClientMessage;
        e.xclient.window = *win;
        e.xclient.message_type = position;
        e.xclient.format = 32;
        e.xclient.data.l[0] = long(source);
        e.xclient.data.l[2] = (400L << 16) | 300L;
        e.xclient.data.l[3] = CurrentTime;
        e.xclient.data.l[4] = long(copy);
        XSendEvent(dpy, *win, False, NoEventMask, &e);
        XSync(dpy, False);
    };
    const Window source = XCreateSimpleWindow(dpy, x_->root(), 0, 0, 1, 1, 0, 0, 0);
    dragOver(source);
    XEvent answer{};
    bool answered = false;
    for (const auto end = Clock::now() + kWindowDeadline; !answered && Clock::now() < end;) {
        answered = XCheckTypedWindowEvent(dpy, source, ClientMessage, &answer) &&
                   answer.xclient.message_type == status;
        if (!answered) std::this_thread::sleep_for(milliseconds(10));
    }
    ASSERT_TRUE(answered) << "the game never answered the drag's source";

    // The source goes away before the game answers it.
    XDestroyWindow(dpy, source);
    dragOver(source);
    x_->keyDown("Left");
    const bool walked = x_->waitForPixels(
                              *win,
                              [](const Image& img) {
                                  const auto at = findCross(img, kRed);
                                  return at && at->x < kRedStart.x;
                              },
                              kWindowDeadline)
                            .has_value();
    x_->keyUp("Left");
    ASSERT_TRUE(game_->running()) << "stderr: " << game_->err();
    EXPECT_TRUE(walked) << "the red fighter did not walk";
    pressEscape();
    EXPECT_TRUE(exitsWith(*game_, 0));
    EXPECT_EQ(game_->err(), "");
}

// ---------------------------------------------------------------------------
// The game's own window destroyed by another program on a server that lives on: the one line and
// status 3, and the desktop's own mode given back on the way out.

class OwnWindowDestroyed : public XorgFixture, public ::testing::WithParamInterface<bool> {};

TEST_P(OwnWindowDestroyed, OnASwitchedModeGivesTheModeBack) {
    startXorg(GetParam());
    auto win = openWindow("800\n600\n1\n");
    ASSERT_TRUE(win) << launchProblem_;
    ASSERT_TRUE(game_->waitForOut("50\n38\n", kWindowDeadline)) << game_->out();
    ASSERT_EQ(mode(), "800x600");

    XDestroyWindow(x_->display(), *win);
    XSync(x_->display(), False);
    EXPECT_TRUE(exitsWith(*game_, 3));
    // The game is gone, so nothing but the game itself can have put the mode back.
    EXPECT_EQ(mode(), kDesktopMode);
    // Whichever request of the frame met the window first: asking about it, or drawing into it.
    const std::string err = game_->err();
    EXPECT_EQ(err.rfind(kLostLine + "the window was destroyed by another program (X error: Bad", 0), 0u)
        << err;
    EXPECT_EQ(err.find('\n'), err.size() - 1) << "more than the one line: " << err;
}

INSTANTIATE_TEST_SUITE_P(Desktops, OwnWindowDestroyed, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "UnderOpenbox" : "Alone"; });

// ---------------------------------------------------------------------------
// Native Wayland: a shared-memory buffer that cannot be made is named by the call that failed and
// its reason, at start-up and mid-run alike; a compositor that ends the connection for the
// buffer's sake says which object and which error.

struct BufferFault {
    const char* name;
    const char* fault;  // what the preloaded faults make go wrong: the call, and which buffer
    int status;
    const char* said;  // how the one line on the error stream starts
    bool played;       // the game opened before the fault
};

void PrintTo(const BufferFault& f, std::ostream* os) { *os << f.name; }

class WaylandBufferFault : public ::testing::TestWithParam<BufferFault> {};

TEST_P(WaylandBufferFault, IsNamedWithItsReason) {
    const BufferFault& f = GetParam();
    WestonSession desk(1280, 1024);
    Launch launch;
    launch.env = desk.nativeEnv();
    launch.env["LD_PRELOAD"] = CRATERDUEL_SHM_FAULTS;
    launch.env["CRATERDUEL_SHM_FAULT"] = f.fault;
    // The faults come first among the libraries, before the sanitizers' own; the Wayland
    // libraries keep blocks to the end.
    launch.env["ASAN_OPTIONS"] = "detect_leaks=0:verify_asan_link_order=0";
    GameProcess game("", "800\n600\n0\n", false, launch);
    EXPECT_TRUE(exitsWith(game, f.status));
    const std::string err = game.err();
    // libwayland says a protocol error its own way first; the game's line is the last.
    const std::size_t last = err.rfind('\n', err.size() - 2) + 1;
    EXPECT_EQ(err.compare(last, std::strlen(f.said), f.said), 0) << err;
    EXPECT_EQ(game.out(), std::string(kPrompts) + (f.played ? "50\n38\n" : "")) << err;
}

#define NO_BUFFER "craterduel: cannot open a 800x600 window: no shared-memory buffer for the window ("
#define NO_NEXT_BUFFER "craterduel: lost the display: no shared-memory buffer for the next frame ("

INSTANTIATE_TEST_SUITE_P(
    Faults, WaylandBufferFault,
    ::testing::Values(
        BufferFault{"NoFileAtStart", "memfd_create:1", 1, NO_BUFFER "memfd_create: Too many open files)\n",
                    false},
        BufferFault{"FileTooLargeAtStart", "ftruncate:1", 1, NO_BUFFER "ftruncate: File too large)\n", false},
        BufferFault{"NoMemoryAtStart", "mmap:1", 1, NO_BUFFER "mmap: Cannot allocate memory)\n", false},
        // The second buffer is made at the second frame, while the compositor holds the first.
        BufferFault{"NoFileMidRun", "memfd_create:2", 3,
                    NO_NEXT_BUFFER "memfd_create: Too many open files)\n", true},
        BufferFault{"FileTooLargeMidRun", "ftruncate:2", 3, NO_NEXT_BUFFER "ftruncate: File too large)\n",
                    true},
        BufferFault{"NoMemoryMidRun", "mmap:2", 3, NO_NEXT_BUFFER "mmap: Cannot allocate memory)\n", true},
        BufferFault{
            "FileShorterThanTheBuffer", "short:2", 3,
            "craterduel: lost the display: the Wayland compositor closed the connection for a protocol "
            "error (error 2 on wl_buffer@",
            true}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace e2e
