#pragma once

#include <memory>

#include "game/scene_main.h"

// The one scene, made when a run starts (GameRun::start) and kept until the
// next run or the end of the program.
extern std::unique_ptr<SceneMain> scene;

// Registers the three sound effects under their keys.
void registerSounds();
// Registers the sound effects, creates the scene and shows the title.
void initGame();
// The program: window, game, endless frame loop; every end arrives as an
// error, is logged, and the framework is shut down. Always returns 0.
int runGame(int argc, char** argv);
