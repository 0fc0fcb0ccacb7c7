// The screens, one row each: its state, its name (in a recording's closing line and on the
// page), the rules of its handler, its picture, and whether its frames are play. A new
// screen is a new row, its update and its picture: the frame, the drawing, the recording's
// names, the checker and the page (web/page-constants.py reads the rows) take it from here.
//
// Each reader takes the columns it needs, so that a program without a display (the checker)
// never names a picture: SKYSCREE_SCREENS(ROW) calls ROW(state, name, update, picture, play)
// once per screen, in the order of their numbers from 0.
#pragma once

#include <cstdint>
#include <iterator>

#define SKYSCREE_SCREENS(ROW)                                                                      \
    ROW(Intro, "intro", updateIntro, drawIntro, false)                                             \
    ROW(Menu, "menu", updateMenu, drawMenu, false)                                                 \
    ROW(Play, "play", updatePlay, drawPlayfield, true)                                             \
    ROW(Pause, "pause", updatePause, drawPause, false)

// The screens by number.
#define SKYSCREE_SCREEN_STATE(state, name, update, picture, play) state,
enum ScreenState : int32_t { SKYSCREE_SCREENS(SKYSCREE_SCREEN_STATE) };
#undef SKYSCREE_SCREEN_STATE

#define SKYSCREE_SCREEN_NAME(state, name, update, picture, play) name,
// Each screen's name, by its number.
inline constexpr const char *screenNames[] = {SKYSCREE_SCREENS(SKYSCREE_SCREEN_NAME)};
#undef SKYSCREE_SCREEN_NAME

inline constexpr int32_t screenCount = int32_t(std::size(screenNames)); // screens in all

#define SKYSCREE_SCREEN_PLAY(state, name, update, picture, play) play,
// Whether a screen's frames are play, by its number: the checker counts the others off play.
inline constexpr bool screenIsPlay[] = {SKYSCREE_SCREENS(SKYSCREE_SCREEN_PLAY)};
#undef SKYSCREE_SCREEN_PLAY
