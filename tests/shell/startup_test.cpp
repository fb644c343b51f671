// startup_test.cpp -- the console dialogue, opening the display and the starting state
#include <gtest/gtest.h>

#include <string>

#include "platform/input.h"
#include "shell/game.h"
#include "shell/startup.h"
#include "support/scripted_system.h"

namespace {

using testing_support::ScriptedSystem;

// The three prompts run together with no line breaks, because each answer is read from the input
// rather than typed after it; a transcript that gets as far as the display adds the grid's columns
// and rows, one per line.
const std::string allPrompts =
    "Graphics Width: Graphics Height: Graphics Mode (0 = windowed, 1 = full screen) : ";

// Presses Escape before the first frame, so run() returns right after start-up.
void escapeAtOnce(ScriptedSystem& sys) {
    sys.events = [](platform::Input& in) { in.keyEvent(platform::vk::escape, true, false); };
}

// 800 by 600 gives a grid of 50 by 38: 800/16 = 50, and 600/16 = 37.5 is rounded up to 38.
TEST(Startup, TranscriptOfAWindowedStart) {
    ScriptedSystem sys("800\n600\n0\n");
    escapeAtOnce(sys);
    EXPECT_EQ(shell::run(sys), 0);
    EXPECT_EQ(sys.out, allPrompts + "50\n38\n");
    EXPECT_EQ(sys.err, "");
    EXPECT_FALSE(sys.fullScreen);
    EXPECT_TRUE(sys.presentTimes.empty())
        << "Escape before the first frame ends the run before anything is shown";
    EXPECT_EQ(sys.closes, 1) << "the display is closed before the program ends";
    EXPECT_TRUE(sys.pointerMoves.empty()) << "a window leaves the pointer alone";
}

// Any mode other than 0 opens the full screen. The pointer goes to the centre by integer halving,
// so 801x601 gives (400, 300).
TEST(Startup, FullScreenForAnyModeButZeroWithThePointerCentred) {
    for (const char* mode : {"1", "2", "-1"}) {
        ScriptedSystem sys(std::string("801\n601\n") + mode + "\n");
        escapeAtOnce(sys);
        EXPECT_EQ(shell::run(sys), 0);
        EXPECT_TRUE(sys.fullScreen) << mode;
        ASSERT_EQ(sys.pointerMoves.size(), 1u);
        EXPECT_EQ(sys.pointerMoves[0], std::make_pair(400, 300));
    }
}

// `input` is the whole of standard input; `promptsSeen` is the transcript up to the point where
// that input ran out.
struct EndOfInputCase {
    const char* input;
    std::string promptsSeen;
};

class EndOfInput : public ::testing::TestWithParam<EndOfInputCase> {};

// 255 is the minus one of the test's name, as an 8-bit exit status. The display is never opened.
TEST_P(EndOfInput, StopsWithTheMessageAndMinusOne) {
    ScriptedSystem sys(GetParam().input);
    EXPECT_EQ(shell::run(sys), 255);
    EXPECT_EQ(sys.err, "Error reading from stream") << "no line break after the message";
    EXPECT_EQ(sys.out, GetParam().promptsSeen);
    EXPECT_EQ(sys.opens, 0);
}

// An answer with no line break counts as missing. "800" alone shows only the first prompt, and
// "800\n600\n0" still fails at the mode.
INSTANTIATE_TEST_SUITE_P(AtEachPrompt, EndOfInput,
                         ::testing::Values(EndOfInputCase{"", "Graphics Width: "},
                                           EndOfInputCase{"800", "Graphics Width: "},
                                           EndOfInputCase{"800\n", "Graphics Width: Graphics Height: "},
                                           EndOfInputCase{"800\n600\n", allPrompts},
                                           EndOfInputCase{"800\n600\n0", allPrompts}));

struct BadSizeCase {
    const char* input;
    const char* named;
};

class BadSize : public ::testing::TestWithParam<BadSizeCase> {};

// Finding the first line break at the last character means the message is exactly one line. The
// earlier check that the size is named in it makes sure the message is not empty.
TEST_P(BadSize, OneClearLineAndStatusOneWithoutAskingTheDisplay) {
    ScriptedSystem sys(GetParam().input);
    EXPECT_EQ(shell::run(sys), 1);
    EXPECT_NE(sys.err.find(GetParam().named), std::string::npos) << sys.err;
    EXPECT_EQ(sys.err.find('\n'), sys.err.size() - 1) << "exactly one line: " << sys.err;
    EXPECT_EQ(sys.opens, 0);
    EXPECT_TRUE(sys.presentTimes.empty());
    EXPECT_EQ(sys.out, allPrompts) << "no grid size for a display that never opened";
}

// The named size is the value as the game read it, so "abc" appears as 0. Mode 1 is named "full
// screen" and 0 "window". Positive but very large sizes are refused too.
INSTANTIATE_TEST_SUITE_P(Sizes, BadSize,
                         ::testing::Values(BadSizeCase{"abc\n600\n0\n", "0x600 window"},
                                           BadSizeCase{"800\n0\n0\n", "800x0 window"},
                                           BadSizeCase{"-5\n600\n1\n", "-5x600 full screen"},
                                           BadSizeCase{"100000\n100000\n0\n", "100000x100000 window"},
                                           BadSizeCase{"2147483647\n1\n0\n", "2147483647x1 window"},
                                           BadSizeCase{"$FFFFFFFF\n10\n0\n", "-1x10 window"}));

// The error line names the program, the size and the mode, then the display's own reason. With no
// display, the pointer is never centred.
TEST(Startup, ADisplayThatRefusesGivesItsReasonAndNothingIsDrawn) {
    ScriptedSystem sys("800\n600\n1\n");
    sys.openProblem = "the screen has no 800x600 mode";
    EXPECT_EQ(shell::run(sys), 1);
    EXPECT_EQ(sys.err, "craterduel: cannot open a 800x600 full screen: the screen has no 800x600 mode\n");
    EXPECT_TRUE(sys.presentTimes.empty());
    EXPECT_TRUE(sys.pointerMoves.empty());
}

struct GridSizeCase {
    int width, height;
    int cols, rows;
};

class GridSize : public ::testing::TestWithParam<GridSizeCase> {};

// startGame is called directly, skipping the dialogue. Both last-shot times start at the current
// clock, here 123456. Red stands 80 pixels from the right edge and cyan 80 from the left, both at
// height/2.
TEST_P(GridSize, RoundsUpAndPlacesTheFighters) {
    const auto c = GetParam();
    ScriptedSystem sys(std::to_string(c.width) + "\n" + std::to_string(c.height) + "\n0\n");
    sys.clock = 123456;
    shell::Game game(sys);
    // An empty string from startGame means the game started.
    ASSERT_EQ(shell::startGame(game, {c.width, c.height, 0}), "");
    EXPECT_EQ(sys.out, std::to_string(c.cols) + "\n" + std::to_string(c.rows) + "\n");
    EXPECT_EQ(game.cols, c.cols);
    EXPECT_EQ(game.rows, c.rows);
    EXPECT_EQ(game.grid.size(), std::size_t(c.cols * c.rows));
    EXPECT_EQ(game.p1x, c.width - 80);
    EXPECT_EQ(game.p2x, 80);
    EXPECT_EQ(game.p1y, c.height / 2);
    EXPECT_EQ(game.p2y, c.height / 2);
    EXPECT_EQ(game.p1health, 100);
    EXPECT_EQ(game.p2health, 100);
    EXPECT_EQ(game.p1shot, 123456);
    EXPECT_EQ(game.p2shot, 123456);
    EXPECT_EQ(game.winner, 0);
    EXPECT_TRUE(game.bulletList.empty());
}

// Columns and rows round up to whole 16-pixel cells: 817/16 gives 52, 97x31 gives 7x2, and 1x1
// still gives one cell.
INSTANTIATE_TEST_SUITE_P(Displays, GridSize,
                         ::testing::Values(GridSizeCase{800, 600, 50, 38}, GridSizeCase{816, 601, 51, 38},
                                           GridSizeCase{817, 608, 52, 38}, GridSizeCase{1, 1, 1, 1},
                                           GridSizeCase{97, 31, 7, 2}, GridSizeCase{1920, 1080, 120, 68}));

}  // namespace
