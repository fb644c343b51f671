// gamepad_e2e_test.cpp -- pads in a real window: SDL's virtual pads, in this process, drive the real
// start-up and frame loop on a private Xvfb; what the window shows is read back from the X server
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "arena/grid.h"
#include "arena_view.h"
#include "game_fixture.h"
#include "pad_rig.h"
#include "shell/game.h"
#include "x_server.h"

namespace e2e {
namespace {

// One way to hold a pad: a button, or an axis pushed to a value.
struct Hold {
    const char* name;
    int button = -1;  // an SDL_GameControllerButton, or -1 for an axis
    SDL_GameControllerAxis axis = SDL_CONTROLLER_AXIS_INVALID;
    Sint16 value = 0;
};

constexpr Hold button(const char* name, SDL_GameControllerButton b) { return Hold{name, b}; }
constexpr Hold stick(const char* name, SDL_GameControllerAxis axis, Sint16 value) {
    return Hold{name, -1, axis, value};
}

const Hold kDpadLeft = button("D-pad left", SDL_CONTROLLER_BUTTON_DPAD_LEFT);
const Hold kDpadRight = button("D-pad right", SDL_CONTROLLER_BUTTON_DPAD_RIGHT);
const Hold kWest = button("west", SDL_CONTROLLER_BUTTON_X);
const Hold kEast = button("east", SDL_CONTROLLER_BUTTON_B);

std::string drives(const std::string& name, const char* fighter) {
    return "craterduel: gamepad \"" + name + "\" drives " + fighter + "\n";
}

class GamepadE2E : public ::testing::Test {
protected:
    // The game in an 800x600 window on a 1280x1024 screen, focused, with rows 17-19 open from
    // wall to wall, as the other duels have it. `beforeStart` runs on the game's thread before
    // SDL starts; with `xterm` a second window that can take the focus is up first.
    ::testing::AssertionResult openDuel(const std::function<void()>& beforeStart = nullptr,
                                        bool xterm = false) {
        x_ = std::make_unique<XServer>(1280, 1024);
        if (xterm && !x_->startXterm(kWindowDeadline)) return ::testing::AssertionFailure() << "no xterm";
        setenv("DISPLAY", x_->name().c_str(), 1);
        unsetenv("WAYLAND_DISPLAY");
        unsetenv("SDL_VIDEODRIVER");
        err_ = std::make_unique<StderrCapture>();
        game_ = std::make_unique<InProcessGame>(shell::Answers{800, 600, 0}, 1, beforeStart);
        auto win = x_->waitForSettledWindowOf(getpid(), milliseconds(300), kWindowDeadline);
        if (!win) return ::testing::AssertionFailure() << "no window; " << game_->startProblem();
        win_ = *win;
        if (!x_->focus(win_, kWindowDeadline))
            return ::testing::AssertionFailure() << "the window took no focus";
        std::this_thread::sleep_for(kFocusSettle);
        // What a row of clicks along y = 300 does (see clearCorridor), without the clicks.
        const bool opened = game_->act([](shell::Game& g) {
            for (int x = 120; x <= 680; x += 32) arena::blast(g, x / kCellSize, 300 / kCellSize, 2.0f);
        });
        if (!opened) return ::testing::AssertionFailure() << "no frame came";
        auto open = [](const Image& img) {
            for (int i = 1; i < 49; ++i)
                for (int j = 17; j <= 19; ++j)
                    if (countColour(img, cellRect(img, Cell{i, j}), kGrey) != 0) return false;
            return true;
        };
        if (!x_->waitForPixels(win_, open, milliseconds(3000)))
            return ::testing::AssertionFailure() << "the corridor never showed open";
        return ::testing::AssertionSuccess();
    }

    // A new virtual pad, plugged in between two frames; its number for the calls below.
    int plugIn(const char* name, bool bare = false) {
        bool plugged = false;
        EXPECT_TRUE(game_->act([&](shell::Game&) {
            auto pad = VirtualPad::plugIn(name, bare);
            if (!pad) return;
            pads_.push_back(*pad);
            plugged = true;
        }));
        EXPECT_TRUE(plugged) << "SDL refused a virtual pad: " << SDL_GetError();
        return plugged ? int(pads_.size()) - 1 : -1;
    }
    void hold(int pad, const Hold& h, bool on) {
        if (pad < 0) return;
        EXPECT_TRUE(game_->act([&](shell::Game&) {
            if (h.button >= 0) {
                pads_[std::size_t(pad)].press(SDL_GameControllerButton(h.button), on);
            } else {
                pads_[std::size_t(pad)].push(h.axis, on ? h.value : Sint16(0));
            }
        })) << h.name;
    }
    void unplug(int pad) {
        if (pad < 0) return;
        EXPECT_TRUE(game_->act([&](shell::Game&) { pads_[std::size_t(pad)].unplug(); }));
    }

    Point fighter(uint32_t colour) {
        auto img = x_->grab(win_);
        if (!img) return Point{-1, -1};
        return findCross(*img, colour).value_or(Point{-1, -1});
    }
    // Waits until the fighter has gone from `from` the way (dx, dy) points.
    Point waitUntilWalked(uint32_t colour, Point from, int dx, int dy,
                          milliseconds deadline = milliseconds(2000)) {
        const auto walked = [&](Point at) {
            return (dx == 0 || (at.x - from.x) * dx > 0) && (dy == 0 || (at.y - from.y) * dy > 0);
        };
        auto img = x_->waitForPixels(
            win_,
            [&](const Image& i) {
                auto at = findCross(i, colour);
                return at && walked(*at);
            },
            deadline);
        return img ? findCross(*img, colour).value_or(from) : from;
    }
    // The fighter stands still for a while: where it stands, or (-1, -1) if it moved.
    Point standsStill(uint32_t colour, milliseconds span = milliseconds(300)) {
        std::this_thread::sleep_for(milliseconds(50));  // a frame already under way may still move it
        const Point a = fighter(colour);
        std::this_thread::sleep_for(span);
        const Point b = fighter(colour);
        return a == b ? a : Point{-1, -1};
    }

    std::unique_ptr<XServer> x_;  // the game goes first, then standard error, then the server
    std::unique_ptr<StderrCapture> err_;
    std::unique_ptr<InProcessGame> game_;
    Window win_ = 0;
    std::vector<VirtualPad> pads_;  // touched on the game's thread only
};

TEST_F(GamepadE2E, TheDPadAndTheLeftStickWalkAndAStickInsideTheDeadZoneDoesNot) {
    ASSERT_TRUE(openDuel());
    const int pad = plugIn("Walker");
    ASSERT_TRUE(err_->waitFor(drives("Walker", "red"), milliseconds(3000))) << err_->text();
    struct Case {
        Hold hold;
        int dx, dy;  // the way the red fighter walks; none inside the dead zone
    };
    const Case cases[] = {
        {kDpadLeft, -1, 0},
        {kDpadRight, 1, 0},
        {stick("left stick left to its -32768 extreme", SDL_CONTROLLER_AXIS_LEFTX, -32768), -1, 0},
        {stick("left stick right", SDL_CONTROLLER_AXIS_LEFTX, 32767), 1, 0},
        {stick("left stick a little left, inside the dead zone", SDL_CONTROLLER_AXIS_LEFTX, -9000), 0, 0},
        {stick("left stick a little down, inside the dead zone", SDL_CONTROLLER_AXIS_LEFTY, 9000), 0, 0},
        {stick("left stick down", SDL_CONTROLLER_AXIS_LEFTY, 32767), 0, 1},
        {button("D-pad up", SDL_CONTROLLER_BUTTON_DPAD_UP), 0, -1},
    };
    for (const Case& c : cases) {
        const Point from = standsStill(kRed);
        ASSERT_NE(describe(from), describe(Point{-1, -1})) << c.hold.name << ": red never stood still";
        hold(pad, c.hold, true);
        if (c.dx != 0 || c.dy != 0) {
            const Point to = waitUntilWalked(kRed, from, c.dx, c.dy);
            EXPECT_NE(describe(to), describe(from)) << c.hold.name << " never walked red the right way";
        } else {
            std::this_thread::sleep_for(milliseconds(400));
            EXPECT_EQ(describe(fighter(kRed)), describe(from)) << c.hold.name << " walked red";
        }
        hold(pad, c.hold, false);
        EXPECT_NE(describe(standsStill(kRed)), describe(Point{-1, -1}))
            << c.hold.name << ": red walked on once let go";
    }
    EXPECT_EQ(describe(fighter(kCyan)), describe(kCyanStart)) << "the pad walked cyan";
}

// Which ways from the fighter at `f` a shot shows: bands along its row and its column.
std::string shotsAround(const Image& img, Point f) {
    std::string ways;
    if (countColour(img, Rect{0, f.y - 8, f.x - 20, 17}, kYellow) > 0) ways += "L";
    if (countColour(img, Rect{f.x + 20, f.y - 8, img.width, 17}, kYellow) > 0) ways += "R";
    if (countColour(img, Rect{f.x - 8, 0, 17, f.y - 20}, kYellow) > 0) ways += "U";
    if (countColour(img, Rect{f.x - 8, f.y + 20, 17, img.height}, kYellow) > 0) ways += "D";
    return ways;
}

TEST_F(GamepadE2E, EachFaceButtonAndTheRightStickFireTheWayTheyPoint) {
    ASSERT_TRUE(openDuel());
    const int pad = plugIn("Shooter");
    ASSERT_TRUE(err_->waitFor(drives("Shooter", "red"), milliseconds(3000))) << err_->text();
    struct Case {
        Hold hold;
        std::string way;  // of the shots, as "L", "R", "U" or "D"; none inside the dead zone
    };
    const Case cases[] = {
        {kWest, "L"},
        {button("north", SDL_CONTROLLER_BUTTON_Y), "U"},
        {kEast, "R"},
        {button("south", SDL_CONTROLLER_BUTTON_A), "D"},
        {stick("right stick left to its -32768 extreme", SDL_CONTROLLER_AXIS_RIGHTX, -32768), "L"},
        {stick("right stick up", SDL_CONTROLLER_AXIS_RIGHTY, -32768), "U"},
        {stick("right stick right", SDL_CONTROLLER_AXIS_RIGHTX, 32767), "R"},
        {stick("right stick down", SDL_CONTROLLER_AXIS_RIGHTY, 32767), "D"},
        {stick("right stick a little left, inside the dead zone", SDL_CONTROLLER_AXIS_RIGHTX, -9000), ""},
    };
    const auto noShots = [](const Image& img) { return countColour(img, kYellow) == 0; };
    for (const Case& c : cases) {
        ASSERT_TRUE(x_->waitForPixels(win_, noShots, milliseconds(3000)))
            << c.hold.name << ": shots never gone";
        hold(pad, c.hold, true);
        // Shots live a few frames each: every way seen in 800 ms, or until the expected one shows.
        std::string seen;
        for (const auto end = Clock::now() + milliseconds(c.way.empty() ? 800 : 2000); Clock::now() < end;) {
            if (auto img = x_->grab(win_)) {
                for (char w : shotsAround(*img, kRedStart))
                    if (seen.find(w) == std::string::npos) seen += w;
            }
            if (!c.way.empty() && seen.find(c.way) != std::string::npos) break;
            std::this_thread::sleep_for(milliseconds(10));
        }
        hold(pad, c.hold, false);
        EXPECT_EQ(seen, c.way) << c.hold.name;
    }
    EXPECT_EQ(describe(fighter(kRed)), describe(kRedStart)) << "firing walked red";
}

TEST_F(GamepadE2E, APadPluggedInBeforeTheStartDrivesRedFromTheFirstFrames) {
    std::optional<VirtualPad> early;
    ASSERT_TRUE(openDuel([&] { early = VirtualPad::plugIn("Early"); }));
    ASSERT_TRUE(early) << SDL_GetError();
    ASSERT_TRUE(err_->waitFor(drives("Early", "red"), milliseconds(3000))) << err_->text();
    ASSERT_TRUE(game_->act([&](shell::Game&) { pads_.push_back(*early); }));
    hold(0, kDpadLeft, true);
    EXPECT_NE(describe(waitUntilWalked(kRed, kRedStart, -1, 0)), describe(kRedStart));
    hold(0, kDpadLeft, false);
}

// Unplugged mid-walk, a pad lets go of what it held: its fighter stops well short of the wall
// and the keyboard still walks it. Plugged in again, it drives the fighter it drove before, even
// with the first fighter free.
TEST_F(GamepadE2E, APadUnpluggedMidWalkStopsItsFighterAndDrivesItAgainWhenBack) {
    ASSERT_TRUE(openDuel());
    const int keeper = plugIn("Keeper");
    const int loose = plugIn("Loose");
    ASSERT_TRUE(err_->waitFor(drives("Keeper", "red") + drives("Loose", "cyan"), milliseconds(3000)))
        << err_->text();
    hold(loose, kDpadRight, true);
    const Point walking = waitUntilWalked(kCyan, kCyanStart, 1, 0);
    ASSERT_NE(describe(walking), describe(kCyanStart)) << "the pad never walked cyan";
    unplug(loose);
    const Point stopped = standsStill(kCyan);
    EXPECT_NE(describe(stopped), describe(Point{-1, -1})) << "cyan walked on after its pad was unplugged";
    EXPECT_LT(stopped.x, 500) << "it was the wall, not the unplugging, that stopped it";
    EXPECT_TRUE(err_->waitFor("craterduel: gamepad \"Loose\" left; it drove cyan\n", milliseconds(2000)))
        << err_->text();
    EXPECT_EQ(describe(fighter(kRed)), describe(kRedStart)) << "the other pad's fighter moved";

    x_->keyDown("h");
    EXPECT_NE(describe(waitUntilWalked(kCyan, stopped, 1, 0)), describe(stopped)) << "the keyboard lost cyan";
    x_->keyUp("h");

    unplug(keeper);
    const int back = plugIn("Loose");
    EXPECT_TRUE(err_->waitFor("craterduel: gamepad \"Keeper\" left; it drove red\n" + drives("Loose", "cyan"),
                              milliseconds(2000)))
        << "the pad back took another fighter than it drove: " << err_->text();
    const Point from = standsStill(kCyan);
    hold(back, kDpadRight, true);
    EXPECT_NE(describe(waitUntilWalked(kCyan, from, 1, 0)), describe(from)) << "the pad back walks cyan";
    hold(back, kDpadRight, false);
}

TEST_F(GamepadE2E, TwoPadsDriveOneFighterEachAndAThirdWaitsForAFreedOne) {
    ASSERT_TRUE(openDuel());
    // Two pads of one make, with one name: each gets its fighter.
    const int first = plugIn("Twin");
    const int second = plugIn("Twin");
    const int third = plugIn("Spare");
    ASSERT_TRUE(err_->waitFor(drives("Twin", "red") + drives("Twin", "cyan") +
                                  "craterduel: gamepad \"Spare\" waits: red and cyan have a gamepad each\n",
                              milliseconds(3000)))
        << err_->text();

    hold(first, kDpadLeft, true);
    hold(second, kDpadRight, true);
    EXPECT_NE(describe(waitUntilWalked(kRed, kRedStart, -1, 0)), describe(kRedStart)) << "the first pad";
    EXPECT_NE(describe(waitUntilWalked(kCyan, kCyanStart, 1, 0)), describe(kCyanStart)) << "the second pad";
    hold(first, kDpadLeft, false);
    hold(second, kDpadRight, false);

    // The waiting pad moves nothing; held while it waits, its button stays dead once it drives.
    const Point red = standsStill(kRed), cyan = standsStill(kCyan);
    hold(third, kDpadRight, true);
    std::this_thread::sleep_for(milliseconds(300));
    EXPECT_EQ(describe(fighter(kRed)), describe(red)) << "the waiting pad walked red";
    EXPECT_EQ(describe(fighter(kCyan)), describe(cyan)) << "the waiting pad walked cyan";
    unplug(first);
    ASSERT_TRUE(err_->waitFor("craterduel: gamepad \"Twin\" left; it drove red\n" + drives("Spare", "red"),
                              milliseconds(2000)))
        << err_->text();
    EXPECT_EQ(describe(standsStill(kRed)), describe(red)) << "a button held since it waited walked red";
    hold(third, kDpadRight, false);
    hold(third, kDpadRight, true);
    EXPECT_NE(describe(waitUntilWalked(kRed, red, 1, 0)), describe(red)) << "pressed again, it walks red";
    hold(third, kDpadRight, false);
}

TEST_F(GamepadE2E, StartAndBackTogetherEndTheRunAndNeitherAloneDoes) {
    ASSERT_TRUE(openDuel());
    const int pad = plugIn("Quitter");
    for (const Hold& alone :
         {button("Start", SDL_CONTROLLER_BUTTON_START), button("Back", SDL_CONTROLLER_BUTTON_BACK)}) {
        hold(pad, alone, true);
        std::this_thread::sleep_for(milliseconds(200));
        hold(pad, alone, false);
        EXPECT_FALSE(game_->waitExit(milliseconds(200))) << alone.name << " alone ended the run";
    }
    hold(pad, button("Start", SDL_CONTROLLER_BUTTON_START), true);
    hold(pad, button("Back", SDL_CONTROLLER_BUTTON_BACK), true);
    EXPECT_EQ(game_->waitExit(milliseconds(3000)), std::optional<int>(0));
    EXPECT_FALSE(x_->findWindowOf(getpid())) << "the window is still up";
}

// Pads are not read while another program has the focus, and what was held through the change
// counts as let go until it is, as keys do.
TEST_F(GamepadE2E, PadsGoDeadWhileAnotherWindowHasTheFocusAndAfterItUntilLetGo) {
    ASSERT_TRUE(openDuel(nullptr, /*xterm=*/true));
    auto term = x_->startXterm(kWindowDeadline);
    ASSERT_TRUE(term);
    const int pad = plugIn("Focus");
    hold(pad, kDpadLeft, true);
    ASSERT_NE(describe(waitUntilWalked(kRed, kRedStart, -1, 0)), describe(kRedStart));

    ASSERT_TRUE(x_->focus(*term, kWindowDeadline));
    std::this_thread::sleep_for(kFocusSettle);
    const Point away = standsStill(kRed);
    EXPECT_NE(describe(away), describe(Point{-1, -1})) << "walked on while the xterm had the focus";
    EXPECT_GT(away.x, 300) << "it was the wall, not the focus, that stopped it";
    hold(pad, kWest, true);  // pressed while away: no shot
    std::this_thread::sleep_for(milliseconds(300));
    auto img = x_->grab(win_);
    ASSERT_TRUE(img);
    EXPECT_EQ(countColour(*img, kYellow), 0) << "fired while the xterm had the focus";

    ASSERT_TRUE(x_->focus(win_, kWindowDeadline));
    std::this_thread::sleep_for(kFocusSettle);
    EXPECT_EQ(describe(standsStill(kRed)), describe(away)) << "the D-pad held through the change walked";
    img = x_->grab(win_);
    ASSERT_TRUE(img);
    EXPECT_EQ(countColour(*img, kYellow), 0) << "the button pressed while away fired";
    hold(pad, kDpadLeft, false);
    hold(pad, kDpadLeft, true);
    EXPECT_NE(describe(waitUntilWalked(kRed, away, -1, 0)), describe(away)) << "pressed again, it walks";
    hold(pad, kDpadLeft, false);
    hold(pad, kWest, false);
}

TEST_F(GamepadE2E, AKeyHeldOnTheKeyboardAndOnAPadWalksUntilBothLetGo) {
    ASSERT_TRUE(openDuel());
    const int pad = plugIn("Both");
    for (const bool keyboardFirst : {true, false}) {
        const std::string order = keyboardFirst ? "keyboard let go first" : "pad let go first";
        const Point from = standsStill(kRed);
        const int way = keyboardFirst ? -1 : 1;
        const char* key = keyboardFirst ? "Left" : "Right";
        const Hold& dpad = keyboardFirst ? kDpadLeft : kDpadRight;
        x_->keyDown(key);
        hold(pad, dpad, true);
        const Point walking = waitUntilWalked(kRed, from, way, 0);
        ASSERT_NE(describe(walking), describe(from)) << order;
        if (keyboardFirst) {
            x_->keyUp(key);
        } else {
            hold(pad, dpad, false);
        }
        std::this_thread::sleep_for(milliseconds(100));
        const Point still = fighter(kRed);
        EXPECT_NE(describe(waitUntilWalked(kRed, still, way, 0)), describe(still))
            << order << ": the other source still holds the key";
        if (keyboardFirst) {
            hold(pad, dpad, false);
        } else {
            x_->keyUp(key);
        }
        EXPECT_NE(describe(standsStill(kRed)), describe(Point{-1, -1}))
            << order << ": walked on once both let go";
    }
}

// Bad pads: one that comes and goes a hundred times, a frame each, holding the D-pad each time
// (with more that come and go between two frames, never seen), and one with no buttons or axes
// at all. The game plays on and nothing stays held.
TEST_F(GamepadE2E, PadsComingAndGoingAHundredTimesOrWithNothingLeaveTheGamePlaying) {
    ASSERT_TRUE(openDuel());
    const int steady = plugIn("Steady");
    ASSERT_TRUE(err_->waitFor(drives("Steady", "red"), milliseconds(3000))) << err_->text();
    std::optional<VirtualPad> last;
    for (int n = 0; n < 100; ++n) {
        ASSERT_TRUE(game_->act([&](shell::Game&) {
            if (last) last->unplug();
            last = VirtualPad::plugIn("Flaky");
            if (last) last->press(SDL_CONTROLLER_BUTTON_DPAD_RIGHT, true);
            if (n % 4 != 0) return;
            if (auto unseen = VirtualPad::plugIn("Unseen")) {
                unseen->press(SDL_CONTROLLER_BUTTON_DPAD_RIGHT, true);
                unseen->unplug();
            }
        }));
    }
    ASSERT_TRUE(game_->act([&](shell::Game&) { last->unplug(); }));
    EXPECT_NE(describe(standsStill(kCyan)), describe(Point{-1, -1})) << "a flaky pad left cyan walking";
    EXPECT_GT(fighter(kCyan).x, kCyanStart.x) << "the flaky pads never walked cyan while they were there";
    const std::string lines = err_->text();
    std::size_t seated = 0;
    for (auto at = lines.find(drives("Flaky", "cyan")); at != std::string::npos;
         at = lines.find(drives("Flaky", "cyan"), at + 1))
        ++seated;
    EXPECT_EQ(seated, 100u) << "each flaky pad drove cyan for its frame";

    const int bare = plugIn("Bare", /*bare=*/true);
    EXPECT_TRUE(err_->waitFor(drives("Bare", "cyan"), milliseconds(2000))) << err_->text();
    EXPECT_NE(describe(standsStill(kCyan)), describe(Point{-1, -1})) << "the bare pad walked cyan";
    const Point from = standsStill(kRed);
    hold(steady, kDpadLeft, true);
    EXPECT_NE(describe(waitUntilWalked(kRed, from, -1, 0)), describe(from)) << "the steady pad lost red";
    hold(steady, kDpadLeft, false);
    unplug(bare);
    x_->holdKey("Escape", milliseconds(100));
    EXPECT_EQ(game_->waitExit(milliseconds(3000)), std::optional<int>(0));
}

bool oneDown(const Image& img) { return !findCross(img, kRed) || !findCross(img, kCyan); }

// The window shows the fighter the game counts as the loser gone, and the winner still there.
::testing::AssertionResult showsTheDefeat(InProcessGame& game, const Image& img) {
    int winner = -1;
    if (!game.act([&](shell::Game& g) { winner = g.winner; }))
        return ::testing::AssertionFailure() << "no frame";
    const bool red = findCross(img, kRed).has_value(), cyan = findCross(img, kCyan).has_value();
    if (winner == 1 && red && !cyan) return ::testing::AssertionSuccess();
    if (winner == 2 && cyan && !red) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "winner " << winner << ", red " << (red ? "shown" : "gone")
                                         << ", cyan " << (cyan ? "shown" : "gone");
}

TEST_F(GamepadE2E, TwoPadsPlayAWholeDuelToADefeat) {
    ASSERT_TRUE(openDuel());
    const int red = plugIn("Red");
    const int cyan = plugIn("Cyan");
    // Cyan walks in a way, then both fire along the corridor at each other.
    hold(cyan, kDpadRight, true);
    EXPECT_NE(describe(waitUntilWalked(kCyan, kCyanStart, 1, 0)), describe(kCyanStart));
    hold(cyan, kDpadRight, false);
    hold(red, kWest, true);
    hold(cyan, kEast, true);
    auto img = x_->waitForPixels(win_, oneDown, milliseconds(20000));
    ASSERT_TRUE(img) << "no fighter went down";
    EXPECT_TRUE(showsTheDefeat(*game_, *img));
    hold(red, kWest, false);
    hold(cyan, kEast, false);
    EXPECT_FALSE(game_->waitExit(milliseconds(200))) << "the game runs on after a defeat";
}

TEST_F(GamepadE2E, OnePadAndTheKeyboardPlayADuelTogether) {
    ASSERT_TRUE(openDuel());
    const int pad = plugIn("Solo");
    ASSERT_TRUE(err_->waitFor(drives("Solo", "red"), milliseconds(3000))) << err_->text();
    // Both walk at once, red on the pad and cyan on the keyboard.
    hold(pad, kDpadLeft, true);
    x_->keyDown("h");
    EXPECT_NE(describe(waitUntilWalked(kRed, kRedStart, -1, 0)), describe(kRedStart)) << "the pad";
    EXPECT_NE(describe(waitUntilWalked(kCyan, kCyanStart, 1, 0)), describe(kCyanStart)) << "the keyboard";
    hold(pad, kDpadLeft, false);
    x_->keyUp("h");
    // Then they shoot it out.
    hold(pad, kWest, true);
    x_->keyDown("d");
    auto img = x_->waitForPixels(win_, oneDown, milliseconds(20000));
    x_->keyUp("d");
    hold(pad, kWest, false);
    ASSERT_TRUE(img) << "no fighter went down";
    EXPECT_TRUE(showsTheDefeat(*game_, *img));
}

}  // namespace
}  // namespace e2e
