#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <ostream>
#include <vector>

#include "tools/clear_finder/plan.h"
#include "tools/clear_finder/simulator.h"

struct SearchSettings {
    uint32_t seed = 1;
    uint32_t startFrame = 30;   // Space on the title
    int beamWidth = 12;         // plans grown from each window
    uint32_t window = 30;       // frames per window
    int chancesPerPlan = 4;     // reflections tried from each plan, earliest first
    uint32_t lookAhead = 240;   // frames played past a plan's last press
    uint32_t lastFrame = 6000;  // plans are not grown past this frame
};

struct SearchOutcome {
    Plan plan;                // from Space to the boss's fall; Escape not added
    uint32_t clearFrame = 0;  // the first frame of the clear screen
    int rounds = 0;           // windows taken
};

// Beam search over plans. Each plan is played from power-on through the
// real scene and then left without input until the ship is hit or the
// look-ahead ends; that playout shows which bullets will reach the cell in
// front of the ship, in which lanes enemies stand, and when the ship is
// hit. A plan grows by one step: catch one of those bullets with the mirror
// (stepping to its lane just before), sidestep the hit, or wait. Plans are
// compared only with plans that may next press in the same window of
// frames, by how far the stage's clock got and how many enemies fell.
class ClearSearch {
public:
    ClearSearch(Simulator& simulator, const SearchSettings& settings);

    std::optional<SearchOutcome> run(std::ostream& log);

private:
    struct Node {
        Plan plan;
        uint32_t from = 0;  // the first frame a new press may use
        std::shared_ptr<const Playout> playout;
        double score = 0;
    };

    // Plays the plan, recording from the frame before `from` (at least the
    // plan's next free frame).
    std::optional<Node> evaluate(const Plan& plan, uint32_t from = 0);
    void expand(const Node& node, std::vector<Node>& children);
    void addCatches(const Node& node, std::vector<Node>& children);
    void addSidesteps(const Node& node, std::vector<Node>& children);
    void addChild(std::optional<Node> child, std::vector<Node>& children);
    static double score(const Playout& playout);
    // The best plans, at most one of each outcome, at most beamWidth.
    std::vector<Node> best(std::vector<Node> nodes) const;

    Simulator& simulator;
    SearchSettings settings;
    std::optional<Node> found;
};
