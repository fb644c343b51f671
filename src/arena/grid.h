// grid.h -- the terrain: cell sprite, starting terrain, craters, drawing and mouse clicks
#pragma once

#include <cstdint>

namespace platform {
class Canvas;
struct Image;
}  // namespace platform

namespace shell {
struct Game;
}

namespace arena {

constexpr int cellSize = 16;
constexpr int halfCell = cellSize / 2;  // from a cell's corner to its centre
constexpr std::int32_t solidCell = 10;

// The white 16x16 sprite every solid cell and every shot is drawn with.
void makeBlockImage(shell::Game& game);
// Fills the grid and blasts eleven random craters and the two starting areas.
void makeGrid(shell::Game& game);
// Empties every inner cell within r cells of cell (cx, cy); the border ring never changes.
// Any centre is safe, however far outside the grid.
void blast(shell::Game& game, std::int32_t cx, std::int32_t cy, float r);
void drawGrid(shell::Game& game);
// Cell (i, j) holding `value`, drawn with the sprite `block` as drawGrid draws it; an empty cell
// draws nothing. Expects the terrain's drawing state.
void drawCell(platform::Canvas& canvas, const platform::Image& block, std::int32_t i, std::int32_t j,
              std::int32_t value);
// The drawing state the terrain is drawn with and leaves behind: no rotation, full alpha,
// alpha blending, white. The scale is left as it is.
void setTerrainDrawingState(platform::Canvas& canvas);
// A left click since the last frame prints where the pointer is and blasts a crater there.
void handleClick(shell::Game& game);

}  // namespace arena
