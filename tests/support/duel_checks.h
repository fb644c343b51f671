// duel_checks.h -- what the tests, the soak and the fuzzer check a duel with: the sixteen keys,
// the grid's rules, and the game's frame against the reference frame
#pragma once

#include <algorithm>
#include <cstdint>
#include <ios>
#include <sstream>
#include <string>

#include "arena/grid.h"
#include "platform/canvas/canvas.h"
#include "platform/input.h"
#include "shell/game.h"

namespace testing_support {

// Red's and cyan's movement keys, then red's and cyan's fire keys.
inline constexpr int duelKeys[16] = {platform::vk::left,
                                     platform::vk::right,
                                     platform::vk::up,
                                     platform::vk::down,
                                     'F',
                                     'H',
                                     'T',
                                     'G',
                                     'J',
                                     'I',
                                     'L',
                                     'K',
                                     'A',
                                     'W',
                                     'D',
                                     'S'};

// The border ring solid and every cell empty or solid, or the first cell that is not.
inline std::string gridProblem(const shell::Game& g) {
    if (g.grid.size() != std::size_t(g.cols) * std::size_t(g.rows))
        return "grid holds " + std::to_string(g.grid.size()) + " cells";
    for (std::int32_t i = 0; i < g.cols; ++i) {
        for (std::int32_t j = 0; j < g.rows; ++j) {
            const std::int32_t v = g.cell(i, j);
            const bool border = i == 0 || j == 0 || i == g.cols - 1 || j == g.rows - 1;
            if (v != arena::solidCell && (border || v != 0))
                return std::string(border ? "border cell " : "cell ") + std::to_string(i) + "," +
                       std::to_string(j) + " holds " + std::to_string(v);
        }
    }
    return {};
}

// Where two buffers first differ, or an empty string.
inline std::string firstPixelApart(const platform::Canvas& a, const platform::Canvas& b) {
    if (a.width() != b.width() || a.height() != b.height()) return "sizes differ";
    const std::size_t n = std::size_t(a.width()) * std::size_t(a.height());
    if (std::equal(a.data(), a.data() + n, b.data())) return {};
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (a.at(x, y) != b.at(x, y)) {
                std::ostringstream out;
                out << "pixel " << x << "," << y << ": " << std::hex << a.at(x, y) << " against "
                    << b.at(x, y);
                return out.str();
            }
    return {};
}

// Pixels first, then the drawing state later drawing goes on with; an empty string when alike.
inline std::string canvasDifference(const platform::Canvas& a, const platform::Canvas& b) {
    if (auto p = firstPixelApart(a, b); !p.empty()) return "back buffers differ at " + p;
    if (a.red() != b.red() || a.green() != b.green() || a.blue() != b.blue() || a.alpha() != b.alpha() ||
        a.blend() != b.blend() || a.scaleX() != b.scaleX() || a.scaleY() != b.scaleY() ||
        a.rotation() != b.rotation())
        return "drawing state differs";
    return {};
}

// The game's frame held to the reference frame: the buffer, the drawing state and the game.
inline std::string frameDifference(const shell::Game& f, const shell::Game& g) {
    if (auto d = canvasDifference(f.canvas, g.canvas); !d.empty()) return d;
    if (f.grid != g.grid) return "grids differ";
    if (f.p1x != g.p1x || f.p1y != g.p1y || f.p2x != g.p2x || f.p2y != g.p2y || f.p1health != g.p1health ||
        f.p2health != g.p2health || f.p1shot != g.p1shot || f.p2shot != g.p2shot || f.winner != g.winner)
        return "fighters differ";
    if (f.bulletList.size() != g.bulletList.size()) return "shot counts differ";
    return {};
}

}  // namespace testing_support
