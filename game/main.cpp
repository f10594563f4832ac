/*
 * Hands the command line to runGame, whose result becomes the exit status.
 */
#include "game/game_host.h"

int main(int argc, char** argv) { return runGame(argc, argv); }
