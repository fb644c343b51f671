// fitted_pointer_e2e_test.cpp -- the pointer on a full screen the window system sizes otherwise than
// the game: on the picture's centre until the player clicks, then where the player put it
#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "arena_view.h"
#include "game_fixture.h"

namespace e2e {
namespace {

using FittedPointer = GameFixture;

// What a compositor does to a full-screen window through XWayland: gives it a size of its own.
void resize(XServer& x, Window w, int width, int height) {
    XResizeWindow(x.display(), w, static_cast<unsigned>(width), static_cast<unsigned>(height));
    XSync(x.display(), False);
}

// Polls until the pointer is at `p`; says where it was otherwise.
::testing::AssertionResult pointerReaches(XServer& x, Point p) {
    const auto end = Clock::now() + kWindowDeadline;
    while (!(x.pointer() == p) && Clock::now() < end) std::this_thread::sleep_for(milliseconds(10));
    if (x.pointer() == p) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "the pointer is at " << describe(x.pointer()) << ", not " << describe(p);
}

// A 640x480 full screen, first sized 640x400 (the picture scaled by 5/6 to 533x400, 53 columns
// of band left of it), then 600x480 (scaled by 15/16 to 600x450, 15 rows of band above). Where
// the pointer stands is read from the X server itself, with no pointer moved by the test before.
TEST_F(FittedPointer, StartsOnThePicturesCentreAndStaysWhereThePlayerClicked) {
    startServer(640, 480);
    x_->movePointer(17, 23);
    auto win = openWindow("640\n480\n1\n");
    ASSERT_TRUE(win) << launchProblem_;
    ASSERT_TRUE(game_->waitForOut(std::string(kPrompts) + "40\n30\n", kWindowDeadline)) << game_->out();
    EXPECT_TRUE(pointerReaches(*x_, {320, 240})) << "at the start";

    // Until the player clicks, the pointer follows the picture's centre, pixel (320, 240), to
    // where it shows now: 53 + 267 across, 200 down.
    resize(*x_, *win, 640, 400);
    EXPECT_TRUE(pointerReaches(*x_, {320, 200})) << "once the window was made 640x400";

    // The player clicks on game pixel (56, 121); then the window changes size again.
    x_->click(*win, 100, 101);
    ASSERT_TRUE(game_->waitForOut(std::string(kPrompts) + "40\n30\n56\n121\n", kWindowDeadline))
        << game_->out();
    resize(*x_, *win, 600, 480);
    // The game has taken in the new size once the picture shows below its band.
    const auto moved = x_->waitForPixels(
        *win, [](const Image& img) { return img.at(300, 14) == kBlack && img.at(300, 15) == kGrey; },
        kWindowDeadline);
    EXPECT_TRUE(moved) << "the picture did not move below a band of 15 rows";
    EXPECT_EQ(describe(x_->pointer()), describe(Point{100, 101}))
        << "the pointer left where the player put it";

    pressEscape();
    EXPECT_TRUE(exitsWith(*game_, 0));
}

}  // namespace
}  // namespace e2e
