// frame.cpp -- the order of a frame and the paced loop around it
#include "shell/frame.h"

#include "arena/grid.h"
#include "arena/layer.h"
#include "combat/bullet.h"
#include "combat/fighter.h"
#include "shell/game.h"

namespace shell {

namespace {

// The two frames differ only in how the terrain gets under everything else.
void playOnTerrain(Game& game) {
    arena::handleClick(game);
    if (game.winner != 2) combat::updatePlayer1(game);
    if (game.winner != 1) combat::updatePlayer2(game);
    combat::defeatCheck(game);
    combat::bullet::update(game);
}

}  // namespace

void runGameFrame(Game& game) {
    arena::restoreTerrain(game);
    playOnTerrain(game);
}

void runReferenceFrame(Game& game) {
    game.canvas.clear();
    arena::drawGrid(game);
    playOnTerrain(game);
}

void waitForFrame(Game& game) {
    // Without a retrace to wait for (a window, or a full screen lost to another program) the
    // schedule is kept in software, so the game neither races nor stalls unseen.
    const bool retrace = game.sys.presentWaitsForRetrace();
    game.pacer.followRetrace(retrace, game.sys.nowMs());
    if (retrace) return;
    const std::uint32_t wait = game.pacer.nextFrame(game.sys.nowMs());
    if (wait > 0) game.sys.sleepMs(wait);
}

void showFrame(Game& game) { game.sys.present(game.canvas, arena::mergeDrawnIntoChanged(game)); }

void presentFrame(Game& game) {
    waitForFrame(game);
    showFrame(game);
}

int runLoop(Game& game) {
    for (;;) {
        // The wait comes before the input is read, not between drawing and showing: a key
        // pressed during it is in the frame shown right after, a whole frame sooner.
        waitForFrame(game);
        const bool escape = game.input.keyHits(platform::vk::escape) > 0;
        if (const int signal = game.sys.stopSignal()) return 128 + signal;
        if (const std::string lost = game.sys.displayLost(); !lost.empty()) {
            game.sys.writeError("craterduel: lost the display: " + lost + "\n");
            return platform::exitLostDisplay;
        }
        if (escape) return 0;
        runGameFrame(game);
        showFrame(game);
    }
}

}  // namespace shell
