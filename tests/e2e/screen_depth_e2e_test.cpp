// screen_depth_e2e_test.cpp -- the game on X screens of every depth Xvfb offers: after fighters
// walked and shots flew, the window shows exactly the frame the game drew, in the screen's format
#include <gtest/gtest.h>

#include <bit>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "arena/grid.h"
#include "arena_view.h"
#include "game_fixture.h"
#include "shell/frame.h"
#include "shell/game.h"
#include "support/scripted_system.h"

// After gtest: Xlib's macros would break its names.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace e2e {
namespace {

constexpr int kWidth = 800, kHeight = 600;

// A window's pixels as the X server holds them, with the masks that say where each channel is.
struct RawImage {
    int width = 0, height = 0;
    unsigned long red = 0, green = 0, blue = 0;
    std::vector<unsigned long> pixels;
    unsigned long at(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }

    // Whether pixel (x, y) shows the colour 0xRRGGBB as the screen's format can: a channel of
    // fewer than 8 bits holds the colour's top bits, one of more holds it in its own top 8.
    bool shows(int x, int y, uint32_t colour) const {
        const unsigned long value = at(x, y);
        const auto channel = [&](unsigned long mask, int shift) {
            const int bits = std::popcount(mask);
            const unsigned long held = (value & mask) >> std::countr_zero(mask);
            const unsigned long wanted = (colour >> shift) & 0xFF;
            return bits <= 8 ? held == wanted >> (8 - bits) : held >> (bits - 8) == wanted;
        };
        return channel(red, 16) && channel(green, 8) && channel(blue, 0);
    }
};

std::optional<RawImage> grabRaw(Display* dpy, Window w) {
    XImage* xi = XGetImage(dpy, w, 0, 0, kWidth, kHeight, AllPlanes, ZPixmap);
    if (xi == nullptr) return std::nullopt;
    RawImage img{kWidth, kHeight, xi->red_mask, xi->green_mask, xi->blue_mask, {}};
    img.pixels.reserve(static_cast<size_t>(kWidth) * kHeight);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) img.pixels.push_back(XGetPixel(xi, x, y));
    XDestroyImage(xi);
    return img;
}

// Every colour the game draws with. Each shows as a colour of its own at every depth.
constexpr uint32_t kPalette[] = {kBlack, kGrey, kRed, kCyan, kYellow};
constexpr uint32_t kNoGameColour = 0xFF00FF;

// The grab in the game's colours, pixels that show none of them as kNoGameColour, for the
// helpers that find fighters and count colours.
Image decode(const RawImage& raw) {
    Image img{raw.width, raw.height, std::vector<uint32_t>(raw.pixels.size(), kNoGameColour)};
    for (int y = 0; y < raw.height; ++y)
        for (int x = 0; x < raw.width; ++x)
            for (const uint32_t c : kPalette)
                if (raw.shows(x, y, c)) {
                    img.rgb[static_cast<size_t>(y) * raw.width + x] = c;
                    break;
                }
    return img;
}

// What the game would have drawn for the terrain and the fighters seen in `seen`, with both at
// full health and no shot in flight: the cells (solid where most of a cell shows rock) and the
// fighters' places are read from the grab, the frame is drawn by the game's own code.
std::optional<platform::Canvas> expectedFrame(const Image& seen, std::string& why) {
    const auto red = findCross(seen, kRed), cyan = findCross(seen, kCyan);
    if (!red || !cyan) {
        why = std::string(red ? "" : "no red fighter; ") + (cyan ? "" : "no cyan fighter");
        return std::nullopt;
    }
    testing_support::ScriptedSystem sys;
    shell::Game game(sys);
    game.canvas = platform::Canvas(kWidth, kHeight);
    game.canvas.setAutoMidHandle(true);
    arena::makeBlockImage(game);
    game.cols = (kWidth + 15) / 16;
    game.rows = (kHeight + 15) / 16;
    game.grid.assign(static_cast<size_t>(game.cols) * game.rows, 0);
    for (int i = 0; i < game.cols; ++i)
        for (int j = 0; j < game.rows; ++j) {
            const Rect r = cellRect(seen, Cell{i, j});
            if (2 * countColour(seen, r, kGrey) > r.width * r.height) game.cell(i, j) = arena::solidCell;
        }
    game.p1x = red->x, game.p1y = red->y;
    game.p2x = cyan->x, game.p2y = cyan->y;
    shell::runReferenceFrame(game);
    return std::move(game.canvas);
}

// Pixels of the window that do not show what the game drew there, as text; empty when none.
std::string differences(const RawImage& shown, const platform::Canvas& drawn) {
    int wrong = 0;
    std::string first;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            const uint32_t colour = drawn.at(x, y) & 0xFFFFFF;
            if (shown.shows(x, y, colour)) continue;
            if (wrong++ == 0) {
                char text[96];
                std::snprintf(text, sizeof text, "first at %d,%d: the game drew %06X, the screen holds %#lx",
                              x, y, colour, shown.at(x, y));
                first = text;
            }
        }
    return wrong == 0 ? "" : std::to_string(wrong) + " pixels differ; " + first;
}

class ScreenDepth : public GameFixture, public ::testing::WithParamInterface<int> {
protected:
    std::optional<Image> seen(Window w) {
        auto raw = grabRaw(x_->display(), w);
        if (!raw) return std::nullopt;
        return decode(*raw);
    }

    // Polls the window, decoded, until `ready` accepts it.
    std::optional<Image> waitUntil(Window w, const std::function<bool(const Image&)>& ready,
                                   milliseconds deadline = milliseconds(3000)) {
        const auto end = Clock::now() + deadline;
        for (;;) {
            auto img = seen(w);
            if (img && ready(*img)) return img;
            if (Clock::now() >= end) return std::nullopt;
            std::this_thread::sleep_for(milliseconds(20));
        }
    }

    // Holds `key` until `moved` accepts where the fighter of `colour` stands.
    bool walk(Window w, const char* key, uint32_t colour, const std::function<bool(Point)>& moved) {
        x_->keyDown(key);
        const bool done = waitUntil(w, [&](const Image& img) {
                              const auto at = findCross(img, colour);
                              return at && moved(*at);
                          }).has_value();
        x_->keyUp(key);
        return done;
    }
};

TEST_P(ScreenDepth, ShowsExactlyWhatTheGameDrewAfterWalkingAndShooting) {
    x_ = std::make_unique<XServer>(1280, 1024, GetParam());
    // At 30 bits SDL has no window surface and the game draws through GL, whose driver keeps
    // blocks to the end that can no longer be named once it is unloaded.
    if (GetParam() == 30) launch_.env["ASAN_OPTIONS"] = "detect_leaks=0";
    auto win = openWindow(std::to_string(kWidth) + "\n" + std::to_string(kHeight) + "\n0\n");
    ASSERT_TRUE(win) << launchProblem_;
    ASSERT_TRUE(game_->waitForOut("50\n38\n", kWindowDeadline)) << game_->out();
    std::vector<Point> along;
    for (int px = 120; px <= 680; px += 32) along.push_back(Point{px, 300});
    ASSERT_TRUE(clickAll(*x_, *win, *game_, along));

    // The first frame is drawn whole; every later one only where it changed.
    auto start = waitUntil(*win, [](const Image& img) {
        return findCross(img, kRed) == kRedStart && findCross(img, kCyan) == kCyanStart &&
               countColour(img, Rect{112, 280, 576, 32}, kGrey) == 0;
    });
    ASSERT_TRUE(start) << "the fighters are not at their start with the corridor open";

    // Cyan walks up out of the corridor, where red's shots will not reach it; red walks left.
    EXPECT_TRUE(walk(*win, "t", kCyan, [](Point p) { return p.y <= kCyanStart.y - 24; }))
        << "the cyan fighter did not walk up";
    EXPECT_TRUE(walk(*win, "Left", kRed, [](Point p) { return p.x <= kRedStart.x - 48; }))
        << "the red fighter did not walk left";
    // Red fires along the corridor: the shots are drawn as they fly.
    x_->keyDown("j");
    const bool shotSeen =
        waitUntil(*win, [](const Image& img) { return countColour(img, kYellow) > 0; }).has_value();
    std::this_thread::sleep_for(milliseconds(300));
    x_->keyUp("j");
    EXPECT_TRUE(shotSeen) << "no shot was drawn";

    // Once the picture holds still (every shot spent: a shot moves each frame), it is the game's
    // frame, pixel for pixel.
    std::optional<RawImage> last;
    std::string found = "the window never held still";
    const auto end = Clock::now() + milliseconds(5000);
    while (Clock::now() < end) {
        std::this_thread::sleep_for(milliseconds(100));
        auto raw = grabRaw(x_->display(), *win);
        ASSERT_TRUE(raw) << "the window is gone; stderr: " << game_->err();
        const bool still = last && last->pixels == raw->pixels;
        last = std::move(raw);
        if (!still) continue;
        if (const auto drawn = expectedFrame(decode(*last), found)) found = differences(*last, *drawn);
        break;
    }
    EXPECT_EQ(found, "") << "at depth " << GetParam();

    pressEscape();
    EXPECT_TRUE(exitsWith(*game_, 0));
    EXPECT_EQ(game_->err(), "");
}

INSTANTIATE_TEST_SUITE_P(Depths, ScreenDepth, ::testing::Values(15, 16, 24, 30),
                         [](const auto& info) { return "Depth" + std::to_string(info.param); });

}  // namespace
}  // namespace e2e
