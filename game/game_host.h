#pragma once

// The program: window, game, endless frame loop; every end arrives as an
// error, is logged, and the framework is shut down. Always returns 0.
int runGame(int argc, char** argv);
