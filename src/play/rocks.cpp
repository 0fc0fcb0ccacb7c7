#include "media/sounds.h"
#include "play/play.h"
#include "play/rules.h"

void updateRocks() {
    switch (stepRocks()) {
    case RockEvent::Landed:
        playSound(hitSound);
        break;
    case RockEvent::Exploded:
        playSound(explosionSound);
        break;
    case RockEvent::None:
        break;
    }
}
