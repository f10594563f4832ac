#pragma once

#include <cstdint>
#include <optional>

#include "game/game_outcome.h"

class SceneMain;

// Something that follows a run frame by frame without touching it: told the
// state after each frame's logic, and, in a drawn frame, given its turn to
// draw over the scene before the frame rate.
class FrameObserver {
public:
    virtual ~FrameObserver() = default;
    // `ended`: the game whose end screen first showed in this frame.
    virtual void afterLogic(uint32_t frame, const SceneMain& scene,
                            const std::optional<GameOutcome>& ended) = 0;
    virtual void drawOver() const {}
};
