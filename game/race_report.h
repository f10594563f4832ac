#pragma once

class Race;

// The page's look at the race under way (web/pre.js, Module.vesk.race()):
// what the game shows of it, for the page to say and its tests to check.
// The game host names its race, or none, before the first frame.
void reportRace(const Race* race);

// As JSON: {"frame", "ghost": {"x", "y", "alive", "shotX", "shotY",
// "shotShown"} or null, "shown": the split whose gain is drawn or null,
// "gains": every split reached}, a split as {"split" (its name), "frame",
// "playTime", "gainMs" (null where the raced game never reached it)}; null
// when the game races nothing. Valid until the next call.
extern "C" const char* mossfalcon_race();
