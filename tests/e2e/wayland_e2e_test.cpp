// wayland_e2e_test.cpp -- the game on a Wayland desktop (weston in an Xvfb), natively and through
// XWayland: a window of its size, keys and clicks, a full screen scaled to fit the output
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "arena_view.h"
#include "game_process.h"
#include "weston_session.h"

namespace e2e {

namespace {

enum class Path { native, xwayland };

std::string pathName(const ::testing::TestParamInfo<Path>& info) {
    return info.param == Path::native ? "Native" : "XWayland";
}

// The pixels of one colour on the whole screen, as a box; empty when there are none.
std::optional<Rect> boxOf(const Image& img, uint32_t colour) {
    int x0 = img.width, y0 = img.height, x1 = -1, y1 = -1;
    for (int y = 0; y < img.height; ++y) {
        for (int x = 0; x < img.width; ++x) {
            if (img.at(x, y) != colour) continue;
            x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
        }
    }
    if (x1 < 0) return std::nullopt;
    return Rect{x0, y0, x1 - x0 + 1, y1 - y0 + 1};
}

bool rowIs(const Image& img, int y, uint32_t colour) {
    for (int x = 0; x < img.width; ++x)
        if (img.at(x, y) != colour) return false;
    return true;
}

class WaylandDesktop : public ::testing::TestWithParam<Path> {
protected:
    void SetUp() override { desk_ = std::make_unique<WestonSession>(1280, 1024); }

    void startGame(const std::string& answers) {
        Launch launch;
        launch.env = GetParam() == Path::native ? desk_->nativeEnv() : desk_->xwaylandEnv();
        // libdecor, fontconfig and the GL driver SDL loads on Wayland keep blocks to the end.
        launch.env["ASAN_OPTIONS"] = "detect_leaks=0";
        const std::string display = GetParam() == Path::native ? "" : desk_->xwaylandDisplay();
        game_ = std::make_unique<GameProcess>(display, answers, false, launch);
    }

    XServer& screen() { return desk_->screen(); }

    // Clicks at a point of weston's output; what the game printed for it, if anything.
    std::optional<Point> clickAt(Point at) {
        const std::string before = game_->out();
        // The compositor gives the pointer to a window as it moves there, not with the press.
        screen().movePointer(at.x, at.y);
        std::this_thread::sleep_for(milliseconds(150));
        screen().click(screen().root(), at.x, at.y);
        std::optional<Point> printed;
        const auto end = Clock::now() + milliseconds(2000);
        while (!printed && Clock::now() < end) {
            std::istringstream lines(game_->out().substr(before.size()));
            if (Point p; lines >> p.x >> p.y) printed = p;
            if (!printed) std::this_thread::sleep_for(milliseconds(20));
        }
        return printed;
    }

    std::optional<Image> waitForScreen(const std::function<bool(const Image&)>& ready) {
        return screen().waitForPixels(screen().root(), ready, milliseconds(5000));
    }

    // Holds Left until the red fighter, whose box was `red`, shows further left; then its box
    // as the output shows it a moment later. A frame shown only in part widens the box with what
    // it left behind.
    std::optional<Rect> walkRedLeft(const Rect& red) {
        screen().holdKey("Left", milliseconds(400));
        EXPECT_TRUE(waitForScreen([&](const Image& img) {
            const auto now = boxOf(img, kRed);
            return now && now->x < red.x;
        })) << "the red fighter did not walk";
        std::this_thread::sleep_for(milliseconds(100));
        const auto walked = screen().grab(screen().root());
        if (!walked) return std::nullopt;
        return boxOf(*walked, kRed);
    }

    std::unique_ptr<WestonSession> desk_;  // declared first so the game goes before its desktop
    std::unique_ptr<GameProcess> game_;
};

using WaylandWindow = WaylandDesktop;

TEST_P(WaylandWindow, OpensAtItsSizeAndPlaysToEscape) {
    startGame("800\n600\n0\n");
    ASSERT_TRUE(game_->waitForOut(std::string(kPrompts) + "50\n38\n", milliseconds(5000))) << game_->err();
    auto shown = waitForScreen([](const Image& img) { return boxOf(img, kRed).has_value(); });
    ASSERT_TRUE(shown) << "the red fighter never showed; stderr: " << game_->err();
    const Rect red = *boxOf(*shown, kRed);

    // The pointer comes onto the window from the desktop, as a player's does: a window that
    // appeared under a pointer at rest may not have it yet.
    std::optional<Point> desktop;
    for (int y = 0; y < shown->height && !desktop; y += 16)
        for (int x = 0; x < shown->width && !desktop; x += 16)
            if (shown->at(x, y) == kDesktopBlue) desktop = Point{x, y};
    ASSERT_TRUE(desktop) << "the window covers the whole desktop";
    screen().movePointer(desktop->x, desktop->y);
    std::this_thread::sleep_for(milliseconds(150));

    // Where the compositor put the window, from a click on the red fighter; then its far corner
    // is exactly 799,599 away, as a window of 800x600 unscaled.
    const Point onRed{red.x + red.width / 2, red.y + red.height / 2};
    const auto printed = clickAt(onRed);
    ASSERT_TRUE(printed) << "a click on the window printed nothing";
    const Point origin{onRed.x - printed->x, onRed.y - printed->y};
    EXPECT_EQ(clickAt({origin.x + 799, origin.y + 599}), (Point{799, 599}));
    EXPECT_EQ(clickAt(origin), (Point{0, 0}));

    // A click on rock blasts it.
    auto rock = screen().grab(screen().root());
    ASSERT_TRUE(rock);
    std::optional<Point> grey;
    for (int y = 100; y < 500 && !grey; y += 8)
        for (int x = 120; x < 680 && !grey; x += 8)
            if (rock->at(origin.x + x, origin.y + y) == kGrey) grey = Point{origin.x + x, origin.y + y};
    ASSERT_TRUE(grey) << "no rock to blast";
    ASSERT_TRUE(clickAt(*grey));
    // weston draws its pointer into the output, right over the pixel clicked.
    screen().movePointer(grey->x < 640 ? 1279 : 0, 1023);
    EXPECT_TRUE(waitForScreen([&](const Image& img) { return img.at(grey->x, grey->y) == kBlack; }))
        << "the rock clicked at " << grey->x << "," << grey->y << " is still there";

    // The red fighter walks left, then fires left. Each of the compositor's buffers is drawn
    // only where it is behind: one that missed a step would still show the fighter where it stood.
    const auto after = walkRedLeft(red);
    ASSERT_TRUE(after);
    EXPECT_EQ(after->width, red.width) << "the fighter left a trail";
    screen().keyDown("j");
    EXPECT_TRUE(waitForScreen([](const Image& img) { return countColour(img, kYellow) > 0; })) << "no shot";
    screen().keyUp("j");

    screen().holdKey("Escape", milliseconds(100));
    EXPECT_TRUE(exitsWith(*game_, 0));
}

INSTANTIATE_TEST_SUITE_P(Paths, WaylandWindow, ::testing::Values(Path::native, Path::xwayland), pathName);

// A full screen on a 1280x1024 output that does not change its mode: the arena scaled to the
// largest size that fits, centred, black above and below, clicks in game pixels.
struct Click {
    Point output, game;
};

struct FullScreenCase {
    int width, height;
    const char* grid;
    int top;                    // the first row of the picture on the output
    std::vector<Click> clicks;  // the picture's corners and centre, each to the game pixel it shows
};

class WaylandFullScreen : public WaylandDesktop {
protected:
    void check(const FullScreenCase& c) {
        startGame(std::to_string(c.width) + "\n" + std::to_string(c.height) + "\n1\n");
        ASSERT_TRUE(game_->waitForOut(std::string(kPrompts) + c.grid, milliseconds(5000))) << game_->err();
        const int bottom = 1024 - c.top;  // the first row below the picture
        auto shown = waitForScreen([&](const Image& img) {
            return countColour(img, kDesktopBlue) == 0 && rowIs(img, c.top - 1, kBlack) &&
                   rowIs(img, bottom, kBlack) && !rowIs(img, c.top, kBlack) &&
                   !rowIs(img, bottom - 1, kBlack);
        });
        EXPECT_TRUE(shown) << "the picture is not 1280 wide and centred between black bands; stderr: "
                           << game_->err();
        // Where the game put the pointer at the start only weston knows; the clicks come from
        // the Xvfb's.
        desk_->alignPointers();
        for (const Click& click : c.clicks)
            EXPECT_EQ(clickAt(click.output), click.game)
                << "clicked at " << click.output.x << "," << click.output.y;

        // From frame to frame only what changed is scaled onto the output again: a walking
        // fighter leaves no copy of itself behind. Its box may gain a pixel, as its edges fall
        // on the output's pixels differently.
        const auto before = screen().grab(screen().root());
        ASSERT_TRUE(before);
        const auto red = boxOf(*before, kRed);
        ASSERT_TRUE(red) << "no red fighter on the output";
        const auto after = walkRedLeft(*red);
        ASSERT_TRUE(after);
        EXPECT_LE(after->width, red->width + 1) << "the fighter left a trail";

        screen().holdKey("Escape", milliseconds(100));
        EXPECT_TRUE(exitsWith(*game_, 0));
    }
};

// Scaled by 1.6 and by 1.25 between bands of 32 rows: the output's last column and the picture's
// last row show the game's last pixels, and the output's centre the game's.
TEST_P(WaylandFullScreen, ScalesTheArenaToFit800x600) {
    check(
        {800, 600, "50\n38\n", 32, {{{0, 32}, {0, 0}}, {{1279, 991}, {799, 599}}, {{640, 512}, {400, 300}}}});
}
TEST_P(WaylandFullScreen, ScalesTheArenaToFit1024x768) {
    check({1024,
           768,
           "64\n48\n",
           32,
           {{{0, 32}, {0, 0}}, {{1279, 991}, {1023, 767}}, {{640, 512}, {512, 384}}}});
}

INSTANTIATE_TEST_SUITE_P(Paths, WaylandFullScreen, ::testing::Values(Path::native, Path::xwayland), pathName);

}  // namespace

}  // namespace e2e
