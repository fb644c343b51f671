// display_watch_test.cpp -- which X errors say a window of the game's is gone, and which one
#include "platform/sdl/display_watch.h"

#include <gtest/gtest.h>

#include <string>

// After gtest: X's macros would break its names.
#include <X11/X.h>

namespace platform {
namespace {

// A connection whose ids are 0x1A00000 plus the low 21 bits, as an X server with 256 clients
// hands out; the game's window is one of them.
constexpr unsigned long kBase = 0x1A00000, kMask = 0x1FFFFF;
constexpr unsigned long kGameWindow = 0x1A00007;
constexpr unsigned long kOtherOfOurs = 0x1A00032;   // another window the game's connection made
constexpr unsigned long kSomeoneElses = 0x0C00015;  // a drag's source, an input method's window

constexpr const char* kDestroyed = "the window was destroyed by another program";
constexpr const char* kOtherGone = "a window of the game's is gone";

struct ErrorCase {
    const char* name;
    int code;
    unsigned long resource;
    const char* cause;  // "" where the run goes on
};

void PrintTo(const ErrorCase& c, std::ostream* os) { *os << c.name; }

class WindowGone : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(WindowGone, NamesTheGamesOwnWindowsOnly) {
    const ErrorCase& c = GetParam();
    EXPECT_EQ(std::string(windowGone(c.code, c.resource, kGameWindow, kBase, kMask)), c.cause);
}

INSTANTIATE_TEST_SUITE_P(
    Errors, WindowGone,
    ::testing::Values(
        // Asked about or drawn into: whichever request of the frame meets the destroyed window first.
        ErrorCase{"AskingTheGamesWindow", BadWindow, kGameWindow, kDestroyed},
        ErrorCase{"DrawingIntoTheGamesWindow", BadDrawable, kGameWindow, kDestroyed},
        ErrorCase{"AskingAnotherWindowOfOurs", BadWindow, kOtherOfOurs, kOtherGone},
        ErrorCase{"DrawingIntoAnotherWindowOfOurs", BadDrawable, kOtherOfOurs, kOtherGone},
        ErrorCase{"TheFirstIdOfOurs", BadWindow, kBase, kOtherGone},
        ErrorCase{"TheLastIdOfOurs", BadDrawable, kBase | kMask, kOtherGone},
        // Someone else's window, and ids just outside our range.
        ErrorCase{"AskingAnotherProgramsWindow", BadWindow, kSomeoneElses, ""},
        ErrorCase{"DrawingIntoAnotherProgramsWindow", BadDrawable, kSomeoneElses, ""},
        ErrorCase{"JustBelowOurIds", BadWindow, kBase - 1, ""},
        ErrorCase{"JustAboveOurIds", BadWindow, kBase + kMask + 1, ""},
        // Other errors about our own window say nothing of it being gone.
        ErrorCase{"BadValueOnTheGamesWindow", BadValue, kGameWindow, ""},
        ErrorCase{"BadMatchOnTheGamesWindow", BadMatch, kGameWindow, ""},
        ErrorCase{"BadPixmapOfOurs", BadPixmap, kOtherOfOurs, ""}),
    [](const auto& info) { return std::string(info.param.name); });

// Before a window is watched there is no window of the game's to match a resource of 0.
TEST(WindowGone, NoWatchedWindowMatchesNothingOfItsOwn) {
    EXPECT_EQ(std::string(windowGone(BadWindow, 0, 0, kBase, kMask)), "");
    EXPECT_EQ(std::string(windowGone(BadWindow, kOtherOfOurs, 0, kBase, kMask)), kOtherGone);
}

}  // namespace
}  // namespace platform
