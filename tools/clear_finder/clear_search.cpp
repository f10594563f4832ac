#include "tools/clear_finder/clear_search.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <map>
#include <set>
#include <tuple>

#include "framework/input.h"

namespace {

constexpr int SHOT_SPAN = 58;        // frames a mirror stays after the one it is placed in
constexpr uint32_t WAIT_STEP = 30;   // how far a plan that waits moves its next press
constexpr double KILL_WORTH = 40.0;  // in frames of the stage's clock

// A stretch of frames in which a bullet in `lane` touches the cell in front
// of the ship.
struct Chance {
    int lane;
    uint32_t first, last;
};

std::vector<Chance> chancesIn(const Playout& playout, uint32_t from, uint32_t to) {
    std::vector<Chance> chances;
    for (int lane = 0; lane < LANE_COUNT; ++lane) {
        bool open = false;
        for (uint32_t frame = from; frame <= to; ++frame) {
            const bool touching = playout.at(frame).catchLanes >> lane & 1;
            if (touching && !open) chances.push_back({lane, frame, frame});
            if (touching) chances.back().last = frame;
            open = touching;
        }
    }
    std::sort(chances.begin(), chances.end(),
              [](const Chance& a, const Chance& b) { return a.first < b.first; });
    return chances;
}

}  // namespace

ClearSearch::ClearSearch(Simulator& simulator, const SearchSettings& settings)
    : simulator(simulator), settings(settings) {}

double ClearSearch::score(const Playout& playout) {
    const FrameView& last = playout.frames.back();
    // Surviving longer only breaks ties.
    return last.levelTime + KILL_WORTH * last.kills + 0.01 * playout.lastFrame;
}

std::optional<ClearSearch::Node> ClearSearch::evaluate(const Plan& plan, uint32_t from) {
    Node node;
    node.plan = plan;
    node.from = std::max(from, plan.nextFree());
    if (node.from > settings.lastFrame) return std::nullopt;
    auto playout = std::make_shared<Playout>(
        simulator.play(plan.script(settings.seed), node.from - 1, node.from + settings.lookAhead));
    // Hit before it could do anything more: a dead end.
    if (playout->frames.empty() || (!playout->cleared && playout->lastFrame < node.from)) {
        return std::nullopt;
    }
    node.score = score(*playout);
    node.playout = std::move(playout);
    return node;
}

void ClearSearch::addChild(std::optional<Node> child, std::vector<Node>& children) {
    if (!child) return;
    if (child->playout->cleared && !found) found = *child;
    children.push_back(std::move(*child));
}

// Step to the bullet's lane as late as possible, then place the mirror:
// once as early as it can still catch the bullet, once as the bullet
// arrives.
void ClearSearch::addCatches(const Node& node, std::vector<Node>& children) {
    const Playout& playout = *node.playout;
    const uint32_t from = node.from;
    const uint32_t end = playout.lastFrame;
    const int shipLane = playout.at(from).shipLane;
    auto shotFreeIn = [&](uint32_t frame) { return playout.at(frame - 1).shotFree; };
    int tried = 0;
    for (const Chance& chance : chancesIn(playout, from, end)) {
        if (tried >= settings.chancesPerPlan) break;
        const bool threat = playout.shipLost && chance.lane == shipLane;
        const bool target = playout.at(chance.first).enemyLanes >> chance.lane & 1;
        if (!threat && !target) continue;
        tried += 1;
        const int steps = std::abs(chance.lane - shipLane);
        const uint32_t earliest = steps == 0 ? from : from + 2 * steps - 1;
        const uint32_t reach = chance.first > SHOT_SPAN ? chance.first - SHOT_SPAN : 0;
        uint32_t previous = 0;
        for (uint32_t low : {std::max(earliest, reach), std::max(earliest, chance.first)}) {
            uint32_t fire = low;
            while (fire <= chance.last && !shotFreeIn(fire)) ++fire;
            if (fire > chance.last || fire == previous) continue;
            previous = fire;
            Plan plan = node.plan;
            const int key = chance.lane < shipLane ? VeskKey::SDLK_UP : VeskKey::SDLK_DOWN;
            for (int step = steps; step >= 1; --step) plan.press(fire + 1 - 2 * step, {key});
            plan.press(fire, {VeskKey::SDLK_z});
            addChild(evaluate(plan), children);
        }
    }
}

// Leave the lane the coming hit is in, at once or at the last moment.
void ClearSearch::addSidesteps(const Node& node, std::vector<Node>& children) {
    const Playout& playout = *node.playout;
    if (!playout.shipLost) return;
    const int shipLane = playout.at(node.from).shipLane;
    const uint32_t hit = playout.lastFrame;
    std::vector<uint32_t> frames = {hit};
    if (node.from < hit) frames.push_back(node.from);
    for (int key : {VeskKey::SDLK_UP, VeskKey::SDLK_DOWN}) {
        const int lane = shipLane + (key == VeskKey::SDLK_UP ? -1 : 1);
        if (lane < 0 || lane >= LANE_COUNT) continue;
        for (uint32_t frame : frames) {
            Plan plan = node.plan;
            plan.press(frame, {key});
            addChild(evaluate(plan), children);
        }
    }
}

void ClearSearch::expand(const Node& node, std::vector<Node>& children) {
    addCatches(node, children);
    addSidesteps(node, children);
    // Waiting needs no new playout while the old one reaches well past the
    // next press; a ship safe to the end of its look-ahead is played further.
    const Playout& playout = *node.playout;
    const uint32_t later = node.from + WAIT_STEP;
    if (later + WAIT_STEP <= playout.lastFrame) {
        Node waiting = node;
        waiting.from = later;
        waiting.score -= 0.5;
        children.push_back(std::move(waiting));
    } else if (!playout.shipLost) {
        addChild(evaluate(node.plan, later), children);
    }
}

std::vector<ClearSearch::Node> ClearSearch::best(std::vector<Node> nodes) const {
    std::stable_sort(nodes.begin(), nodes.end(),
                     [](const Node& a, const Node& b) { return a.score > b.score; });
    std::vector<Node> kept;
    // Plans that end alike are kept once, so the beam holds different ideas.
    std::set<std::tuple<uint32_t, uint32_t, int, int, int, bool>> seen;
    for (Node& node : nodes) {
        if (static_cast<int>(kept.size()) >= settings.beamWidth) break;
        const FrameView& last = node.playout->frames.back();
        auto key = std::make_tuple(node.from, node.playout->lastFrame, last.kills, last.levelTime,
                                   last.shipLane, node.playout->shipLost);
        if (seen.insert(key).second) kept.push_back(std::move(node));
    }
    return kept;
}

std::optional<SearchOutcome> ClearSearch::run(std::ostream& log) {
    const auto started = std::chrono::steady_clock::now();
    // Plans wait in windows of frames by their next free frame; the earliest
    // window is taken first and only its best plans grow, so plans are only
    // ever compared with plans that have settled about as much of the run.
    // Each window is taken once: a plan that lands in one already taken
    // waits in the next.
    std::map<uint32_t, std::vector<Node>> windows;
    uint32_t taken = 0;
    auto file = [&](std::vector<Node>& nodes) {
        for (Node& node : nodes) {
            windows[std::max(node.from / settings.window, taken)].push_back(std::move(node));
        }
    };
    Plan start;
    start.press(settings.startFrame, {VeskKey::SDLK_SPACE});
    std::vector<Node> first;
    addChild(evaluate(start), first);
    file(first);
    int rounds = 0;
    uint32_t logged = 0;
    while (!windows.empty() && !found) {
        taken = windows.begin()->first + 1;
        std::vector<Node> beam = best(std::move(windows.begin()->second));
        windows.erase(windows.begin());
        std::vector<Node> children;
        for (const Node& node : beam) {
            expand(node, children);
            if (found) break;
        }
        file(children);
        rounds += 1;
        const Node& top = beam.front();
        if (top.from >= logged || found) {
            logged = top.from + 10 * settings.window;
            const FrameView& last = top.playout->frames.back();
            const double seconds =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
            log << "frame " << top.from << ": best plan reaches frame " << top.playout->lastFrame
                << ", stage clock " << last.levelTime << ", " << last.kills << " kills, "
                << last.lettersLeft << " letters left; " << simulator.playouts() << " playouts in "
                << seconds << " s\n";
        }
    }
    if (!found) return std::nullopt;
    return SearchOutcome{found->plan, found->playout->lastFrame, rounds};
}
