#!/bin/bash
# SKYSCREE on a Linux handheld, started by the firmware's ports menu through PortMaster.
# control.txt sets directory, DEVICE_ARCH, ESUDO, GPTOKEYB and sdl_controllerconfig
# (get_controls).
# shellcheck disable=SC2154

XDG_DATA_HOME=${XDG_DATA_HOME:-$HOME/.local/share}

if [ -d "/opt/system/Tools/PortMaster/" ]; then
  controlfolder="/opt/system/Tools/PortMaster"
elif [ -d "/opt/tools/PortMaster/" ]; then
  controlfolder="/opt/tools/PortMaster"
elif [ -d "$XDG_DATA_HOME/PortMaster/" ]; then
  controlfolder="$XDG_DATA_HOME/PortMaster"
else
  controlfolder="/roms/ports/PortMaster"
fi

# shellcheck source=/dev/null
source "$controlfolder/control.txt"
# shellcheck source=/dev/null
[ -f "$controlfolder/mod_${CFW_NAME}.txt" ] && source "$controlfolder/mod_${CFW_NAME}.txt"
get_controls

GAMEDIR="/$directory/ports/skyscree"
cd "$GAMEDIR" || exit 1

true >"$GAMEDIR/log.txt" && exec > >(tee "$GAMEDIR/log.txt") 2>&1

# The port's own SDL 1.2, SDL_mixer, SDL_ttf and FreeType, over the firmware's SDL2.
export LD_LIBRARY_PATH="$GAMEDIR/libs.${DEVICE_ARCH}:$LD_LIBRARY_PATH"
export SDL_GAMECONTROLLERCONFIG="$sdl_controllerconfig"
# Full screen at the screen's own size, by the largest whole scale, the rest black.
export SDL12COMPAT_WHOLE_SCALE=1

# The port manager's installer does not keep modes on every file system it unpacks to.
$ESUDO chmod +x "$GAMEDIR/skyscree.${DEVICE_ARCH}"
$GPTOKEYB "skyscree.${DEVICE_ARCH}" &
pm_platform_helper "$GAMEDIR/skyscree.${DEVICE_ARCH}"
"./skyscree.${DEVICE_ARCH}"
pm_finish
