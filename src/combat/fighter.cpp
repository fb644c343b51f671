// fighter.cpp -- drawing, walking and firing for both fighters, and the defeat check
#include "combat/fighter.h"

#include <cstdlib>
#include <string>

#include "arena/grid.h"
#include "combat/bullet.h"
#include "platform/input.h"
#include "shell/game.h"

namespace combat {

namespace {

// The only difference between the two fighters.
struct Controls {
    int red, green, blue;
    int left, right, up, down;
    int fireLeft, fireUp, fireRight, fireDown;
    std::int32_t team;
};

constexpr Controls redControls{.red = 255,
                               .green = 0,
                               .blue = 0,
                               .left = platform::vk::left,
                               .right = platform::vk::right,
                               .up = platform::vk::up,
                               .down = platform::vk::down,
                               .fireLeft = 'J',
                               .fireUp = 'I',
                               .fireRight = 'L',
                               .fireDown = 'K',
                               .team = 1};
constexpr Controls cyanControls{.red = 0,
                                .green = 255,
                                .blue = 255,
                                .left = 'F',
                                .right = 'H',
                                .up = 'T',
                                .down = 'G',
                                .fireLeft = 'A',
                                .fireUp = 'W',
                                .fireRight = 'D',
                                .fireDown = 'S',
                                .team = 2};

using arena::cellSize;
using arena::halfCell;

// The cross's arms reach a cell's width from the centre, the disc half of that; the disc is two
// pixels wider than twice its reach, so it sits a pixel right of and below the centre.
constexpr int armReach = cellSize;
constexpr int discReach = halfCell;
constexpr int discSize = 2 * discReach + 2;
// Push-out keeps a fighter's centre this far from a solid cell's centre on the axis it moved along.
constexpr std::int32_t keepOff = cellSize + halfCell;

struct Fighter {
    std::int32_t& x;
    std::int32_t& y;
    std::int32_t health;
    std::int32_t& lastShot;
};

void draw(shell::Game& game, const Fighter& f, const Controls& c) {
    auto& canvas = game.canvas;
    canvas.setColor(c.red, c.green, c.blue);
    canvas.fillRect(f.x - armReach, f.y - 2, 2 * armReach + 1, 5);
    canvas.fillRect(f.x - 2, f.y - armReach, 5, 2 * armReach + 1);
    canvas.fillEllipse(f.x - discReach, f.y - discReach, discSize, discSize);
    canvas.drawText(f.x - 15, f.y - 30, std::to_string(f.health));
    canvas.setColor(255, 255, 255);
}

// Beyond the grid the wall goes on: on a display too small for the fighters' 3x3 scan the
// cells outside count as solid, and nothing outside the grid is read.
bool solid(const shell::Game& game, std::int32_t i, std::int32_t j) {
    if (i < 0 || j < 0 || i >= game.cols || j >= game.rows) return true;
    return game.cell(i, j) > 0;
}

enum class Step { Left, Right, Up, Down };

// Puts the fighter back against every solid cell it now overlaps, on the side it came from.
// Each test sees the position left by the one before, so a push at one cell counts for the next.
void pushOut(const shell::Game& game, const Fighter& f, Step step) {
    const std::int32_t ci = f.x / cellSize;
    const std::int32_t cj = f.y / cellSize;
    for (std::int32_t i = ci - 1; i <= ci + 1; ++i) {
        for (std::int32_t j = cj - 1; j <= cj + 1; ++j) {
            const std::int32_t cx = cellSize * i + halfCell;
            const std::int32_t cy = cellSize * j + halfCell;
            if (!solid(game, i, j) || std::abs(f.x - cx) >= keepOff || std::abs(f.y - cy) >= keepOff)
                continue;
            switch (step) {
                case Step::Left: f.x = cx + keepOff; break;
                case Step::Right: f.x = cx - keepOff; break;
                case Step::Up: f.y = cy + keepOff; break;
                case Step::Down: f.y = cy - keepOff; break;
            }
        }
    }
}

void move(shell::Game& game, const Fighter& f, const Controls& c) {
    const struct {
        int key;
        Step step;
        std::int32_t dx, dy;
    } steps[] = {{c.left, Step::Left, -game.speed, 0},
                 {c.right, Step::Right, game.speed, 0},
                 {c.up, Step::Up, 0, -game.speed},
                 {c.down, Step::Down, 0, game.speed}};
    for (const auto& s : steps) {
        if (!game.input.keyDown(s.key)) continue;
        f.x += s.dx;
        f.y += s.dy;
        pushOut(game, f, s.step);
    }
}

void fire(shell::Game& game, const Fighter& f, const Controls& c) {
    const auto now = std::int32_t(game.sys.nowMs());
    // The clock is a 32-bit counter that wraps. Measured by wrapping subtraction, the time since
    // the last shot stays right across both wraps (2^31, where the signed value turns negative,
    // and 2^32); a clock that reads behind the last shot gives a negative time and may fire, so
    // a fighter is never locked out. Comparing the raw values instead would let a second shot
    // out within the delay at the 2^31 wrap.
    const auto since = std::int32_t(std::uint32_t(now) - std::uint32_t(f.lastShot));
    if (!(since > game.shotDelay || since < 0)) return;

    const std::int32_t v = game.bulletSpeed;
    const struct {
        int key;
        std::int32_t dx, dy;
    } shots[] = {{c.fireLeft, -v, 0}, {c.fireUp, 0, -v}, {c.fireRight, v, 0}, {c.fireDown, 0, v}};
    for (const auto& s : shots) {
        if (!game.input.keyDown(s.key)) continue;
        f.lastShot = now;
        bullet::Create(game, f.x, f.y, s.dx, s.dy, c.team);
        return;
    }
}

void takeTurn(shell::Game& game, const Fighter& f, const Controls& c) {
    draw(game, f, c);
    move(game, f, c);
    fire(game, f, c);
}

}  // namespace

void updatePlayer1(shell::Game& game) {
    takeTurn(game, {game.p1x, game.p1y, game.p1health, game.p1shot}, redControls);
}

void updatePlayer2(shell::Game& game) {
    takeTurn(game, {game.p2x, game.p2y, game.p2health, game.p2shot}, cyanControls);
}

void defeatCheck(shell::Game& game) {
    if (game.p1health <= 0) {
        game.p1health = 0;
        game.winner = 2;
    }
    if (game.p2health <= 0) {
        game.p2health = 0;
        game.winner = 1;
    }
}

}  // namespace combat
