#pragma once

#include <cstdint>

#include "game/run_options.h"

class TraceWriter;
class OutcomeWriter;
class RaceOverlay;

// The windowed game watching MOSSFALCON_INPUT's run with the viewer's
// controls: each drawn frame shows the frame the viewer rests on, with its
// status line over it, and reads the viewer's keys from the player. Ends
// with the quit request (Escape or closing the window, raised), or with a
// take-over, after which the player plays on from the frame shown, paced,
// as in the game's own loop. The window must be open and the sounds
// registered. A race, when given, follows the watched run (its splits' gains
// and its ghost; its end table only once the run is taken over, the status
// line holding the top of the screen until then).
[[noreturn]] void watchRun(const RunOptions& options, TraceWriter* trace, OutcomeWriter* outcomes,
                           RaceOverlay* race = nullptr);

// The page's hold on the viewer, called between frames: a control by its
// place in VIEWER_CONTROLS or a seek, carried out at the next drawn frame;
// what is shown; and the controls' list as JSON (controlsJson()).
extern "C" {
void mossfalcon_viewer_control(int index);
void mossfalcon_viewer_seek(int frame);
int mossfalcon_viewer_frame();
int mossfalcon_viewer_last_frame();
int mossfalcon_viewer_paused();
int mossfalcon_viewer_speed();
const char* mossfalcon_controls();
}
