// The play field's geometry, in px from the screen's top-left corner: the screen it fills,
// the floor, the 16 px columns of the door, the hero's respawn and the menu's rocks, the
// boxes of the hero and the rocks, where each starts, and the speeds.
#pragma once

#include <cstdint>

inline constexpr int32_t screenWidth = 320;  // the display's width, the field's too
inline constexpr int32_t screenHeight = 240; // the display's height
inline constexpr int32_t floorY = 208;       // y of a rock or the hero standing on the floor
inline constexpr int32_t floorTileY = 224;   // y of the floor's row of tiles, its top edge
inline constexpr int32_t rightEdgeX = 304;   // hero.x against the right edge: 320 less its 16 px
inline constexpr int32_t columnWidth = 16;   // width of a column
inline constexpr int32_t columnCount = 20;   // columns across the screen
inline constexpr int32_t heroSize = 16;      // the hero's box, across and down
inline constexpr int32_t rockHeight = 16;    // every rock's height; its width is rockSize
inline constexpr int32_t doorY = 48;         // y of the door at every level's start: its row
inline constexpr int32_t heroStartX = 160;   // x of the hero at every level's start
inline constexpr int32_t heroStartY = 176;   // y of the hero at every level's start, falling
inline constexpr int32_t rockStartY = -rockHeight; // y of a new rock, just above the screen
inline constexpr int32_t explosionPictures = 6;    // pictures an explosion shows, one a frame
inline constexpr int32_t menuRockSpread = 200;     // a menu rock's first y: 0 to 199 at random
inline constexpr int32_t fallStep = 2; // px per frame of a rock's fall and the hero's rise and fall
inline constexpr int32_t heroStep = 2; // the hero's walking speed, px per frame

// A column's x at random, 0 to 304, a multiple of 16: one draw of the game's generator.
int32_t randomColumn();
