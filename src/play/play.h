// The play screen.
#pragma once

// Play screen handler, once per frame of play.
void runPlay();
