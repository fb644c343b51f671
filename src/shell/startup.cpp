// startup.cpp -- from the first prompt to the first frame, in a fixed order
#include "shell/startup.h"

#include <cmath>
#include <new>
#include <string>

#include "arena/grid.h"
#include "arena/layer.h"
#include "shell/convert.h"
#include "shell/frame.h"
#include "shell/game.h"

namespace shell {

// The questions are asked one at a time, each prompt followed by its read, so a failed read ends
// the dialogue before the later prompts appear.
std::optional<Answers> askAnswers(platform::System& sys) {
    const char* const prompts[] = {
        "Graphics Width: ", "Graphics Height: ", "Graphics Mode (0 = windowed, 1 = full screen) : "};
    std::int32_t values[3] = {};
    for (int n = 0; n < 3; ++n) {
        sys.prompt(prompts[n]);
        const auto line = sys.readLine();
        if (!line) return std::nullopt;
        values[n] = toInt(*line);
    }
    return Answers{values[0], values[1], values[2]};
}

std::string displaySizeProblem(std::int32_t width, std::int32_t height) {
    // The lower bound is checked first, so 0 by 20000 reports the 1-pixel rule, while 20000 by 600
    // gets "the largest size supported is 16384x16384".
    if (width < 1 || height < 1) return "width and height must be at least 1 pixel";
    // Checked before anything is allocated: a mistyped size must fail at once, not after
    // trying to find gigabytes for the back buffer.
    if (width > maxDisplaySide || height > maxDisplaySide)
        return "the largest size supported is " + std::to_string(maxDisplaySide) + "x" +
               std::to_string(maxDisplaySide);
    return {};
}

std::string openDisplay(Game& game, const Answers& answers) {
    const bool fullScreen = answers.mode != 0;
    std::string problem = displaySizeProblem(answers.width, answers.height);
    // Each step runs only if every step before it left problem empty, so the first failure is the
    // one reported. The canvas takes the size the system reports for the open display, not the
    // typed answers.
    if (problem.empty()) problem = game.sys.openDisplay(answers.width, answers.height, fullScreen);
    if (problem.empty()) {
        try {
            game.canvas = platform::Canvas(game.sys.displayWidth(), game.sys.displayHeight());
        } catch (const std::bad_alloc&) {
            // Closing the display again means a failed back buffer leaves nothing open, as the
            // header promises.
            game.sys.closeDisplay();
            problem = "not enough memory for the back buffer";
        }
    }
    if (problem.empty()) return {};
    return "craterduel: cannot open a " + std::to_string(answers.width) + "x" +
           std::to_string(answers.height) + (fullScreen ? " full screen: " : " window: ") + problem + "\n";
}

void setUp(Game& game) {
    auto& sys = game.sys;
    game.canvas.setAutoMidHandle(true);
    arena::makeBlockImage(game);

    const int width = game.canvas.width();
    const int height = game.canvas.height();
    // The count is rounded up so a partly visible cell still exists. With the 16-pixel cells the
    // tests use, 800x600 gives 50 x 38 cells, and the last row shows only pixels 592..599.
    game.cols = std::int32_t(std::ceil(width / double(arena::cellSize)));
    game.rows = std::int32_t(std::ceil(height / double(arena::cellSize)));
    sys.writeLine(std::to_string(game.cols));
    sys.writeLine(std::to_string(game.rows));

    game.grid.assign(std::size_t(game.cols) * std::size_t(game.rows), 0);

    // Red starts 80 pixels in from the right edge and cyan keeps its default x of 80; both start
    // at mid-height. Both last-shot times are set to now, so neither fighter fires until shotDelay
    // has passed.
    game.p1x = width - 80;
    game.p1y = height / 2;
    game.p1shot = std::int32_t(sys.nowMs());
    game.p2y = height / 2;
    game.p2shot = std::int32_t(sys.nowMs());

    arena::makeGrid(game);
    arena::setUpLayer(game);
}

std::string startGame(Game& game, const Answers& answers) {
    if (std::string problem = openDisplay(game, answers); !problem.empty()) return problem;
    game.pacer.start(game.sys.nowMs());
    game.input.reset();
    if (answers.mode != 0) game.sys.movePointer(game.canvas.width() / 2, game.canvas.height() / 2);
    setUp(game);
    return {};
}

int run(platform::System& sys) {
    Game game(sys);
    game.bulletList.clear();
    game.random.seed(sys.nowMs());

    const auto answers = askAnswers(sys);
    // Without a complete set of answers no display is ever opened. The message has no line feed,
    // and the exit status is 255.
    if (!answers) {
        sys.writeError("Error reading from stream");
        return exitInputEnded;
    }

    // No closeDisplay is needed on this path, because openDisplay leaves nothing open when it
    // fails.
    if (const std::string problem = startGame(game, *answers); !problem.empty()) {
        sys.writeError(problem);
        return exitNoDisplay;
    }
    const int status = runLoop(game);
    sys.closeDisplay();
    return status;
}

}  // namespace shell
