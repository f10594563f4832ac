#pragma once

// The chip band: plays an arrangement on two pulse voices, a pulse
// arpeggio, a stepped-triangle bass and noise drums.

#include <vector>

#include "score.h"
#include "sequencer.h"

namespace music {

// Mono samples at media::SAMPLE_RATE, `seconds` long at most (0: whole song).
std::vector<double> perform(const score::Song& song, const Arrangement& arrangement,
                            double seconds);

}  // namespace music
