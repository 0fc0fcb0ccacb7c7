/*
 * Advances the rocks by one step and plays the sound for the landing or explosion it reports.
 */
#include "play/sound.h"
#include "play/play.h"
#include "play/rules.h"

void updateRocks() {
    switch (stepRocks()) {
    case RockEvent::Landed:
        playEffect(Effect::Hit);
        break;
    case RockEvent::Exploded:
        playEffect(Effect::Explosion);
        break;
    case RockEvent::None:
        break;
    }
}
