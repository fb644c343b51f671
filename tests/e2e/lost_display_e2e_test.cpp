// lost_display_e2e_test.cpp -- a display that goes away under a running game: its server or
// compositor killed, its window destroyed by another program; and what a run that finds no
// display says it looked for
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>

#include "game_fixture.h"
#include "game_process.h"
#include "weston_session.h"
#include "xorg_server.h"

// After gtest: Xlib's macros would break its names.
#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>

namespace e2e {

namespace {

const std::string kOpened = std::string(kPrompts) + "50\n38\n";
const std::string kLostLine = "craterduel: lost the display: ";

// Once the display is gone the window system's libraries keep what they had; that is theirs.
std::map<std::string, std::string> withoutLeakCheck(std::map<std::string, std::string> env) {
    env["ASAN_OPTIONS"] = "detect_leaks=0";
    return env;
}

// The run ends within a second of the loss, with the one line and the status of its own.
void expectLostWithin(GameProcess& game, milliseconds deadline) {
    const auto status = game.waitExit(deadline);
    ASSERT_TRUE(status) << "still running a second after the display went; stderr: " << game.err();
    EXPECT_EQ(describeStatus(*status), "exited with 3") << game.err();
    const std::string err = game.err();
    EXPECT_EQ(err.rfind(kLostLine, 0), 0u) << err;
    EXPECT_EQ(err.find('\n'), err.size() - 1) << "more than the one line: " << err;
}

enum class Path { native, xwayland };

class CompositorKilled : public ::testing::TestWithParam<Path> {};

TEST_P(CompositorKilled, EndsTheRunWithTheOneLineAndStatusThree) {
    WestonSession desk(1280, 1024);
    Launch launch;
    launch.env = withoutLeakCheck(GetParam() == Path::native ? desk.nativeEnv() : desk.xwaylandEnv());
    GameProcess game(GetParam() == Path::native ? "" : desk.xwaylandDisplay(), "800\n600\n0\n", false,
                     launch);
    ASSERT_TRUE(game.waitForOut(kOpened, milliseconds(5000))) << game.err();
    std::this_thread::sleep_for(milliseconds(300));  // a few frames in
    desk.killCompositor();
    expectLostWithin(game, milliseconds(1000));
}

INSTANTIATE_TEST_SUITE_P(Paths, CompositorKilled, ::testing::Values(Path::native, Path::xwayland),
                         [](const auto& info) { return info.param == Path::native ? "Native" : "XWayland"; });

TEST(LostDisplay, XServerKilledUnderTheWindowEndsTheRunWithTheOneLine) {
    // A server of our own, with no connection of the test's to lose along with it.
    int n = 240;
    while (displayLooksTaken(n)) ++n;
    SpawnRequest request;
    request.argv = {"Xvfb", ":" + std::to_string(n), "-screen", "0", "1280x1024x24", "-nolisten", "tcp"};
    request.env = environmentWith({});
    const pid_t xvfb = spawn(request);
    GameProcess* game = nullptr;
    std::unique_ptr<GameProcess> owned;
    for (int tries = 0; tries < 50 && !game; ++tries) {
        std::this_thread::sleep_for(milliseconds(100));
        if (!std::filesystem::exists("/tmp/.X11-unix/X" + std::to_string(n))) continue;
        owned = std::make_unique<GameProcess>(":" + std::to_string(n), "800\n600\n0\n");
        game = owned.get();
    }
    ASSERT_TRUE(game) << "no Xvfb on :" << n;
    ASSERT_TRUE(game->waitForOut(kOpened, milliseconds(5000))) << game->err();
    stopProcess(xvfb, SIGKILL);
    expectLostWithin(*game, milliseconds(1000));
}

TEST(WindowDestroyed, ByAnotherProgramEndsTheRunWithTheOneLine) {
    XServer x(1280, 1024);
    GameProcess game(x.name(), "800\n600\n0\n", false, Launch{withoutLeakCheck({}), {}});
    auto win = x.waitForSettledWindowOf(game.pid(), milliseconds(300), kWindowDeadline);
    ASSERT_TRUE(win) << game.err();
    XDestroyWindow(x.display(), *win);
    XSync(x.display(), False);
    expectLostWithin(game, milliseconds(1000));
}

// Nothing to open on: the message names what was looked for and where.
struct Unopenable {
    const char* name;
    std::map<std::string, std::string> env;
    std::vector<std::string> said;
};

class NothingToOpen : public ::testing::TestWithParam<Unopenable> {};

TEST_P(NothingToOpen, NamesWhatWasLookedFor) {
    const Unopenable& c = GetParam();
    std::map<std::string, std::string> env = c.env;
    if (env["XDG_RUNTIME_DIR"] == "empty") {
        char folder[] = "/tmp/craterduel-empty-XXXXXX";
        ASSERT_TRUE(mkdtemp(folder));
        env["XDG_RUNTIME_DIR"] = folder;
    }
    GameProcess game("", "800\n600\n0\n", true, Launch{env, {}});
    EXPECT_TRUE(exitsWith(game, 1));
    const std::string err = game.err();
    EXPECT_EQ(err.rfind("craterduel: cannot open a 800x600 window: no display to open on (", 0), 0u) << err;
    for (const std::string& part : c.said)
        EXPECT_NE(err.find(part), std::string::npos) << part << " in " << err;
    if (env["XDG_RUNTIME_DIR"].starts_with("/tmp/craterduel-empty-"))
        std::filesystem::remove(env["XDG_RUNTIME_DIR"]);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, NothingToOpen,
    ::testing::Values(
        Unopenable{"NoRuntimeFolder",
                   {{"WAYLAND_DISPLAY", "wayland-7"}, {"XDG_RUNTIME_DIR", ""}},
                   {"DISPLAY is unset", "WAYLAND_DISPLAY is \"wayland-7\"", "XDG_RUNTIME_DIR", "is unset"}},
        Unopenable{"NoXServer",
                   {{"DISPLAY", ":239"}, {"XDG_RUNTIME_DIR", ""}},
                   {"DISPLAY is \":239\", with no X server there"}},
        Unopenable{"NoCompositor",
                   {{"XDG_RUNTIME_DIR", "empty"}},
                   {"DISPLAY is unset", "WAYLAND_DISPLAY is unset, with no Wayland compositor there"}},
        Unopenable{"AskedForWayland",
                   {{"SDL_VIDEODRIVER", "wayland"}, {"XDG_RUNTIME_DIR", "empty"}},
                   {"SDL_VIDEODRIVER is \"wayland\": WAYLAND_DISPLAY is unset, with no Wayland compositor"}}),
    [](const auto& info) { return std::string(info.param.name); });

// An X server whose only output is switched off has no screen to show a window on; SDL's reason
// is passed on, beside the display that was tried.
TEST(NothingToOpen, AnXServerWithNoActiveOutputSaysSo) {
    if (geteuid() != 0) GTEST_SKIP() << "Xorg with the dummy video driver needs root; run as root to test it";
    const StartedServer server = startXorg();
    Display* dpy = XOpenDisplay(server.name.c_str());
    ASSERT_TRUE(dpy) << "no connection to " << server.name;
    XRRScreenResources* res = XRRGetScreenResources(dpy, DefaultRootWindow(dpy));
    ASSERT_TRUE(res);
    for (int i = 0; i < res->ncrtc; ++i)
        XRRSetCrtcConfig(dpy, res, res->crtcs[i], CurrentTime, 0, 0, None, RR_Rotate_0, nullptr, 0);
    XRRFreeScreenResources(res);
    XCloseDisplay(dpy);
    ASSERT_EQ(screenMode(server.name), "none");

    GameProcess game(server.name, "800\n600\n0\n", true,
                     Launch{withoutLeakCheck({{"WAYLAND_DISPLAY", ""}}), {}});
    EXPECT_TRUE(exitsWith(game, 1));
    const std::string err = game.err();
    EXPECT_EQ(err.rfind("craterduel: cannot open a 800x600 window: no display to open on (", 0), 0u) << err;
    EXPECT_NE(err.find("DISPLAY is \"" + server.name + "\": No available displays"), std::string::npos)
        << err;
    stopProcess(server.pid, SIGTERM);
    std::filesystem::remove_all(server.folder);
}

}  // namespace

}  // namespace e2e
