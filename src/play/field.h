// The play field's geometry, in px from the screen's top-left corner: the screen it fills,
// the floor, and the 16 px columns of the door, the hero's respawn and the menu's rocks.
#pragma once

#include <cstdint>

inline constexpr int32_t screenWidth = 320;  // the display's width, the field's too
inline constexpr int32_t screenHeight = 240; // the display's height
inline constexpr int32_t floorY = 208;       // y of a rock or the hero standing on the floor
inline constexpr int32_t floorTileY = 224;   // y of the floor's row of tiles, its top edge
inline constexpr int32_t rightEdgeX = 304;   // hero.x against the right edge: 320 less its 16 px
inline constexpr int32_t columnWidth = 16;   // width of a column
inline constexpr int32_t columnCount = 20;   // columns across the screen
inline constexpr int32_t fallStep = 2; // px per frame of a rock's fall and the hero's rise and fall
inline constexpr int32_t heroStep = 2; // the hero's walking speed, px per frame

// A column's x at random, 0 to 304, a multiple of 16: one draw of the game's generator.
int32_t randomColumn();
