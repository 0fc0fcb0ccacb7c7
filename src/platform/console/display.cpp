// The console's display is its screen, as SDL opens it: nothing to set.
#include "platform/device.h"

void setDisplayDefaults() {}
