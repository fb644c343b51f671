# core_sources.cmake -- the game's core, as lists of sources: the game, the web page and the fuzzer
# all build it from these. Each list is one library:
#   platform  the plain facilities: input model, console, clock, random, pacing, rectangles
#   canvas    the software back buffer and its font
#   game      the arena, the fighters and shots, and the shell that runs them
set(CRATERDUEL_PLATFORM_SOURCES
  src/platform/clock.cpp
  src/platform/console.cpp
  src/platform/gamepad.cpp
  src/platform/input.cpp
  src/platform/random.cpp
  src/platform/retrace.cpp
  src/platform/rect_list.cpp
)
set(CRATERDUEL_CANVAS_SOURCES
  src/platform/canvas/canvas.cpp
  src/platform/canvas/canvas_image.cpp
  src/platform/canvas/font.cpp
)
set(CRATERDUEL_GAME_SOURCES
  src/arena/grid.cpp
  src/arena/layer.cpp
  src/combat/bullet.cpp
  src/combat/fighter.cpp
  src/shell/convert.cpp
  src/shell/frame.cpp
  src/shell/options.cpp
  src/shell/startup.cpp
)
foreach(list CRATERDUEL_PLATFORM_SOURCES CRATERDUEL_CANVAS_SOURCES CRATERDUEL_GAME_SOURCES)
  list(TRANSFORM ${list} PREPEND "${CMAKE_CURRENT_LIST_DIR}/../")
endforeach()
# Everything the game runs on but a backend and a main.
set(CRATERDUEL_CORE_SOURCES ${CRATERDUEL_PLATFORM_SOURCES} ${CRATERDUEL_CANVAS_SOURCES} ${CRATERDUEL_GAME_SOURCES})
