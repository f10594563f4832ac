// Reads what bench/run.sh measured and prints, and writes as markdown, the
// table of game against floor with the targets checked; also writes the
// frame periods of one run of each for the plot.
//
//   bench_report busiest TRACE
//   bench_report report RESULTS_DIR MARKDOWN PLOT_DATA
//
// RESULTS_DIR holds meta.txt ("key: value" lines, among them short, long
// and runs), runs/PROGRAM-FRAMES-I.swaps and .usage for PROGRAM floor and
// game, callgrind-game.out, callgrind-floor.out and benchmark.csv.
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/callgrind_profile.h"
#include "bench/stats.h"
#include "bench/trace_summary.h"

namespace {

const char* const PROGRAMS[] = {"floor", "game"};

// One measured run boiled down to its figures: periods and start-up in milliseconds, CPU time in
// seconds, memory in MiB. The periods themselves are kept for the plot.
struct Run {
    std::vector<double> periods;
    double meanPeriod = 0, p99Period = 0, startupMs = 0, cpuSeconds = 0, maxRssMiB = 0;
    size_t frames = 0;
};

// A list and not a map, so that the markdown can repeat the lines in the order of the file. For a
// key given twice, get returns the first value; for a missing key it throws, which ends the
// report.
struct Meta {
    std::vector<std::pair<std::string, std::string>> lines;
    std::string get(const std::string& key) const {
        for (const auto& [k, v] : lines) {
            if (k == key) return v;
        }
        throw std::runtime_error("meta.txt has no " + key);
    }
};

Meta readMeta(const std::string& path) {
    std::ifstream in(path);
    if (!in) throw std::runtime_error(path + ": cannot read");
    Meta meta;
    std::string line;
    while (std::getline(in, line)) {
        // Splits at the first ": " only, so "cpu: a: b" gives the key cpu and the value "a: b".
        // Lines without the separator are dropped.
        const size_t colon = line.find(": ");
        if (colon != std::string::npos)
            meta.lines.emplace_back(line.substr(0, colon), line.substr(colon + 2));
    }
    return meta;
}

// A run counts only if its program exited with 0 and logged exactly the expected number of swaps.
// Anything else throws, so a run cut short cannot slip into the medians.
Run readRun(const std::string& stem, int expectedFrames) {
    const SwapLog log = readSwapLog(stem + ".swaps");
    const Usage usage = readUsage(stem + ".usage");
    if (usage.exitStatus != 0)
        throw std::runtime_error(stem + ": exit status " + std::to_string(usage.exitStatus));
    Run run;
    run.periods = framePeriods(log);
    run.meanPeriod = mean(run.periods);
    run.p99Period = percentile(run.periods, 99);
    run.startupMs = log.startupMs;
    run.cpuSeconds = usage.cpuSeconds;
    run.maxRssMiB = usage.maxRssKiB / 1024;
    run.frames = log.ticks.size();
    if (run.frames != static_cast<size_t>(expectedFrames)) {
        throw std::runtime_error(stem + ": " + std::to_string(run.frames) + " frames, not " +
                                 std::to_string(expectedFrames));
    }
    return run;
}

// A start-up run ends a few frames in: only its start-up counts.
double readStartupMs(const std::string& stem) {
    // The frame count is not checked here, unlike in readRun, but a failed exit still throws.
    const Usage usage = readUsage(stem + ".usage");
    if (usage.exitStatus != 0)
        throw std::runtime_error(stem + ": exit status " + std::to_string(usage.exitStatus));
    return readSwapLog(stem + ".swaps").startupMs;
}

// Picks one figure out of each run through a pointer to member, in the order of the runs, ready
// for spreadOf.
std::vector<double> field(const std::vector<Run>& runs, double Run::*member) {
    std::vector<double> values;
    for (const Run& run : runs) values.push_back(run.*member);
    return values;
}

// The per-frame slope of CPU time between the two lengths, run pair by run pair.
std::vector<double> cpuSlopes(const std::vector<Run>& shortRuns, const std::vector<Run>& longRuns) {
    std::vector<double> slopes;
    for (size_t i = 0; i < shortRuns.size() && i < longRuns.size(); ++i) {
        // The cost of starting up is in both runs and cancels out. With 600 frames in 2 s and 3600
        // frames in 8 s, the slope is 6 s over 3000 frames, or 2 ms a frame. The long run must
        // have more frames, since the counts are unsigned and their difference is the divisor.
        const double frames = static_cast<double>(longRuns[i].frames - shortRuns[i].frames);
        slopes.push_back((longRuns[i].cpuSeconds - shortRuns[i].cpuSeconds) * 1000 / frames);
    }
    return slopes;
}

// Fixed-point text with the given number of decimals: 3.14159 with 2 gives "3.14".
std::string format(double value, int decimals) {
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

// Gives for instance "16.7 (16.5–17.0)": the median, then the smallest and the largest value.
std::string spreadText(const Spread& s, int decimals) {
    return format(s.median, decimals) + " (" + format(s.min, decimals) + "–" +
           format(s.max, decimals) + ")";
}

// Mesa's part includes what callgrind cannot place in an object ("???"):
// the shaders llvmpipe compiles at run time and the GL entry points, whose
// symbols have no size.
std::string groupOf(const std::string& object, const std::string& own) {
    const std::string name = baseName(object);
    // Looks through the whole path and not just the file name, because "/dri/" is a directory: a
    // driver below it belongs to Mesa whatever it is called.
    auto has = [&](std::initializer_list<const char*> parts) {
        for (const char* part : parts) {
            if (object.find(part) != std::string::npos) return true;
        }
        return false;
    };
    // The tests run from top to bottom and the first match wins. The game's binary is compared by
    // its exact file name and comes first, so no fragment in its path can move it to another
    // group.
    if (name == own) return "the game's own code";
    if (has({"/dri/", "libGL", "libglapi", "libLLVM", "libgallium"}) || name == "???")
        return "Mesa (OpenGL, llvmpipe and its compiled shaders)";
    if (has({"libSDL", "mixer", "vorbis", "libogg", "libFLAC", "mpg123", "modplug", "opus"}))
        return "SDL, SDL_mixer and codecs";
    if (has({"libX", "libxcb", "libxshmfence", "libdrm"})) return "X libraries";
    if (has({"libc.so", "libm.so", "libstdc++", "libgcc_s", "ld-linux"}))
        return "libc, libm, C++ runtime, loader";
    // A library that no list covers gets a row under its own name, such as "other (libz.so.1)",
    // and so its cost stays visible.
    return "other (" + name + ")";
}

// Objects of one group are added together. Each object falls into exactly one group, so the groups
// still add up to the profile's total.
std::map<std::string, uint64_t> grouped(const CallgrindProfile& profile, const std::string& own) {
    std::map<std::string, uint64_t> groups;
    for (const auto& [object, cost] : profile.selfByObject) groups[groupOf(object, own)] += cost;
    return groups;
}

// The CPU and wall times per iteration of each repetition of a benchmark,
// in microseconds, from Google Benchmark's CSV
// (name,iterations,real_time,cpu_time,time_unit,...); empty when it was not
// run.
struct BenchmarkTimes {
    // Both lists grow together: the same index is the same repetition.
    std::vector<double> cpuUs, realUs;
};

// A file that cannot be opened gives no lines and so empty times, not an error; report turns that
// into a target marked as not measured.
BenchmarkTimes benchmarkRepetitions(const std::string& path, const std::string& name) {
    std::ifstream in(path);
    std::string line;
    BenchmarkTimes times;
    while (std::getline(in, line)) {
        // The closing quote and the comma are part of the match, so aggregate rows such as the
        // name with "_mean" behind it are left out and only the repetitions count.
        if (line.rfind("\"" + name + "\",", 0) != 0) continue;
        std::vector<std::string> cells;
        std::stringstream row(line);
        std::string cell;
        while (std::getline(row, cell, ',')) cells.push_back(cell);
        if (cells.size() < 5) continue;
        const std::string unit = cells[4];
        // The factor that brings a time to microseconds: 4200 ns times 1e-3 is 4.2 µs. The -1
        // marks a unit not listed here, and its row is skipped.
        const double toUs = unit == "ns" ? 1e-3 : unit == "us" ? 1 : unit == "ms" ? 1e3 : -1;
        if (toUs < 0) continue;
        times.cpuUs.push_back(std::stod(cells[3]) * toUs);
        times.realUs.push_back(std::stod(cells[2]) * toUs);
    }
    return times;
}

// One line of the verdict. Whether it passes is decided on the unrounded figures when the target
// is added; the measured text is rounded for reading, so a value just over a limit can look equal
// to it.
struct Target {
    std::string name, measured;
    bool pass;
};

// Reads all its inputs first, adding table rows and targets on the way, and opens the plot and
// markdown files only afterwards, so bad input leaves earlier results in place. Returns 0 when
// each target passes and 1 when one fails; unusable input throws, which main turns into 2.
int report(const std::string& dir, const std::string& markdownPath, const std::string& plotPath) {
    const Meta meta = readMeta(dir + "/meta.txt");
    // These values must begin with a number; stoi ignores what follows it, so "600 frames" reads
    // as 600.
    const int shortFrames = std::stoi(meta.get("short run"));
    const int longFrames = std::stoi(meta.get("long run"));
    const int repeats = std::stoi(meta.get("runs of each"));
    const int startupRepeats = std::stoi(meta.get("start-up runs of each"));
    const int startupFrames = std::stoi(meta.get("start-up run"));
    // Has to be the bare file name, since it is compared with what baseName returns.
    const std::string own = meta.get("game binary");

    // By program, then by length in frames. Run i of the short list and run i of the long list
    // form a pair, which cpuSlopes relies on, so both must be filled in the order of i.
    std::map<std::string, std::map<int, std::vector<Run>>> runs;
    for (const char* program : PROGRAMS) {
        for (int frames : {shortFrames, longFrames}) {
            for (int i = 0; i < repeats; ++i) {
                const std::string stem = dir + "/runs/" + program + "-" + std::to_string(frames) +
                                         "-" + std::to_string(i);
                runs[program][frames].push_back(readRun(stem, frames));
            }
        }
    }

    std::ostringstream table;
    std::vector<Target> targets;
    table << "| figure | floor: median (min–max) | game: median (min–max) | game / floor |\n"
          << "|---|---|---|---|\n";
    // The last column divides the medians: 16.8 ms for the game over 16.0 ms for the floor shows
    // as 1.050.
    auto row = [&](const std::string& name, const Spread& floor, const Spread& game, int decimals) {
        table << "| " << name << " | " << spreadText(floor, decimals) << " | "
              << spreadText(game, decimals) << " | " << format(game.median / floor.median, 3)
              << " |\n";
    };
    for (int frames : {shortFrames, longFrames}) {
        const std::string length = std::to_string(frames) + "-frame runs";
        const auto& f = runs["floor"][frames];
        const auto& g = runs["game"][frames];
        const Spread floorMean = spreadOf(field(f, &Run::meanPeriod)),
                     gameMean = spreadOf(field(g, &Run::meanPeriod));
        const Spread floorP99 = spreadOf(field(f, &Run::p99Period)),
                     gameP99 = spreadOf(field(g, &Run::p99Period));
        row("frame period, mean (ms), " + length, floorMean, gameMean, 3);
        row("frame period, 99th percentile (ms), " + length, floorP99, gameP99, 1);
        row("CPU time, user + system (s), " + length, spreadOf(field(f, &Run::cpuSeconds)),
            spreadOf(field(g, &Run::cpuSeconds)), 3);
        // With a floor median of 16.000 ms the game may take up to 16.160 ms.
        targets.push_back(
            {"mean frame period within 1% of the floor's (" + length + ")",
             format(gameMean.median, 3) + " ms against " + format(floorMean.median, 3) + " ms",
             gameMean.median <= floorMean.median * 1.01});
        // The margin here is fixed and not a share: a floor at 17 ms allows the game 19 ms.
        targets.push_back(
            {"99th percentile at most 2 ms above the floor's (" + length + ")",
             format(gameP99.median, 1) + " ms against " + format(floorP99.median, 1) + " ms",
             gameP99.median <= floorP99.median + 2});
    }
    const Spread floorCpu =
        spreadOf(cpuSlopes(runs["floor"][shortFrames], runs["floor"][longFrames]));
    const Spread gameCpu = spreadOf(cpuSlopes(runs["game"][shortFrames], runs["game"][longFrames]));
    row("CPU time per frame (ms), slope between the lengths", floorCpu, gameCpu, 3);

    // Peak memory is judged over short and long runs together, so both lists are joined for it.
    // The start-up runs are not among them.
    std::vector<Run> allFloor = runs["floor"][shortFrames], allGame = runs["game"][shortFrames];
    allFloor.insert(allFloor.end(), runs["floor"][longFrames].begin(),
                    runs["floor"][longFrames].end());
    allGame.insert(allGame.end(), runs["game"][longFrames].begin(), runs["game"][longFrames].end());
    // Start-up comes from its own series of runs, found by their own frame count in the file name;
    // the start-up times of the longer runs are not used.
    std::map<std::string, std::vector<double>> startups;
    for (const char* program : PROGRAMS) {
        for (int i = 0; i < startupRepeats; ++i) {
            startups[program].push_back(readStartupMs(dir + "/runs/" + program + "-" +
                                                      std::to_string(startupFrames) + "-" +
                                                      std::to_string(i)));
        }
    }
    const Spread floorStart = spreadOf(startups["floor"]), gameStart = spreadOf(startups["game"]);
    const Spread floorRss = spreadOf(field(allFloor, &Run::maxRssMiB)),
                 gameRss = spreadOf(field(allGame, &Run::maxRssMiB));
    row("start-up, exec to first frame on screen (ms), " + std::to_string(startupFrames) +
            "-frame runs",
        floorStart, gameStart, 1);
    row("peak resident memory (MiB), all runs", floorRss, gameRss, 1);
    // Judged by the ratio of the medians: 300 ms against 250 ms is exactly the limit of 1.2.
    targets.push_back({"start-up at most 1.2 × the floor's",
                       format(gameStart.median / floorStart.median, 3) + " ×",
                       gameStart.median <= floorStart.median * 1.2});
    targets.push_back({"peak memory at most 1.15 × the floor's",
                       format(gameRss.median / floorRss.median, 3) + " ×",
                       gameRss.median <= floorRss.median * 1.15});

    // Not const, because the callees known only by address are renamed in it below. Of the floor's
    // profile only the total and the costs by object are used.
    CallgrindProfile gameProfile = readCallgrindProfile(dir + "/callgrind-game.out", own);
    const CallgrindProfile floorProfile = readCallgrindProfile(dir + "/callgrind-floor.out", own);
    // Without this file the listing is empty, no symbol fits, and the callees keep their addresses
    // as names in the call table.
    std::ifstream symbolFile(dir + "/libgl-symbols.txt");
    std::ostringstream symbols;
    symbols << symbolFile.rdbuf();
    nameCalleesBySymbols(gameProfile, symbols.str());
    const auto gameGroups = grouped(gameProfile, own);
    const auto floorGroups = grouped(floorProfile, own);
    // The map is const and at would throw for a missing group, so a profile without any of the
    // game's own code counts as 0.
    const uint64_t ownIr =
        gameGroups.count("the game's own code") ? gameGroups.at("the game's own code") : 0;
    // For example, 300000 own instructions out of 12000000 are 2.50%, within the limit of 3%.
    const double ownShare =
        100.0 * static_cast<double>(ownIr) / static_cast<double>(gameProfile.total);
    table << "| instructions of one frame (callgrind), busy play frame for the game | "
          << floorProfile.total << " | " << gameProfile.total << " | "
          << format(
                 static_cast<double>(gameProfile.total) / static_cast<double>(floorProfile.total),
                 2)
          << " |\n";
    targets.push_back({"own code at most 3% of the instructions of a busy frame",
                       format(ownShare, 2) + "% (" + std::to_string(ownIr) + " of " +
                           std::to_string(gameProfile.total) + ")",
                       ownShare <= 3.0});

    // The way to the first frame lies in two dumps, one named start and one named first, and their
    // totals are added. The object name passed along has no bearing on a total.
    auto toFirstFrame = [&](const std::string& name) {
        return static_cast<double>(
            readCallgrindProfile(dir + "/callgrind-" + name + "-start.out", own).total +
            readCallgrindProfile(dir + "/callgrind-" + name + "-first.out", own).total);
    };
    const double floorStartIr = toFirstFrame("floor"), gameStartIr = toFirstFrame("game");
    table << "| instructions from exec to the end of the first frame (callgrind) | "
          << format(floorStartIr, 0) << " | " << format(gameStartIr, 0) << " | "
          << format(gameStartIr / floorStartIr, 3) << " |\n";

    // CPU time, not wall time: a busy machine's other processes stretch the
    // wall time of every iteration they preempt.
    const BenchmarkTimes move =
        benchmarkRepetitions(dir + "/benchmark.csv", "BM_SceneMainMoveBusyPlay");
    // A benchmark that was not run counts as a failed target, so the report then returns 1 even if
    // the rest passes.
    if (move.cpuUs.empty()) {
        targets.push_back({"SceneMain.move in a busy play state at most 5 µs of CPU time per frame",
                           "not measured (no Google Benchmark)", false});
    } else {
        // Wall time appears only in the row's label; the verdict rests on the CPU median.
        const Spread cpu = spreadOf(move.cpuUs), wall = spreadOf(move.realUs);
        table << "| SceneMain.move, busy play state (µs of CPU time; wall time " +
                     spreadText(wall, 3) + ") | | "
              << spreadText(cpu, 3) << " | |\n";
        targets.push_back({"SceneMain.move in a busy play state at most 5 µs of CPU time per frame",
                           format(cpu.median, 3) + " µs", cpu.median <= 5.0});
    }

    std::ostringstream groups;
    groups << "| where the instructions ran | floor frame | share | game busy frame | share "
              "|\n|---|---|---|---|---|\n";
    // The game's groups come first, then those found only in the floor, so a group of either
    // program gets one row and none appears twice.
    std::vector<std::string> names;
    for (const auto& [name, cost] : gameGroups) names.push_back(name);
    for (const auto& [name, cost] : floorGroups) {
        if (!gameGroups.count(name)) names.push_back(name);
    }
    for (const std::string& name : names) {
        // A group that one of the programs lacks shows as 0 and 0.00% in its columns.
        const uint64_t f = floorGroups.count(name) ? floorGroups.at(name) : 0;
        const uint64_t g = gameGroups.count(name) ? gameGroups.at(name) : 0;
        groups << "| " << name << " | " << f << " | "
               << format(100.0 * static_cast<double>(f) / static_cast<double>(floorProfile.total),
                         2)
               << "% | " << g << " | "
               << format(100.0 * static_cast<double>(g) / static_cast<double>(gameProfile.total), 2)
               << "% |\n";
    }

    // Copied out of the map, which is ordered by name, so that the calls can be sorted by cost
    // with the dearest first.
    std::vector<std::pair<std::string, CallgrindProfile::Calls>> calls(gameProfile.callsOut.begin(),
                                                                       gameProfile.callsOut.end());
    std::sort(calls.begin(), calls.end(),
              [](const auto& a, const auto& b) { return a.second.inclusive > b.second.inclusive; });
    std::ostringstream callTable;
    callTable << "| called from the game's code | calls | instructions inside | share of the frame "
                 "|\n|---|---|---|---|\n";
    for (const auto& [name, c] : calls) {
        // The call into main from the start-up code lies outside the frame.
        if (c.count == 0) continue;
        // This cost includes whatever the callee called in turn, so these shares must not be added
        // to those of the groups, which count self cost.
        callTable << "| `" << name << "` | " << c.count << " | " << c.inclusive << " | "
                  << format(100.0 * static_cast<double>(c.inclusive) /
                                static_cast<double>(gameProfile.total),
                            2)
                  << "% |\n";
    }

    // Self cost only: what a function spends in the functions it calls is not in its figure.
    std::vector<std::pair<std::string, uint64_t>> ownFunctions(
        gameProfile.ownSelfByFunction.begin(), gameProfile.ownSelfByFunction.end());
    std::sort(ownFunctions.begin(), ownFunctions.end(),
              [](const auto& a, const auto& b) { return a.second > b.second; });
    std::ostringstream ownTable;
    ownTable
        << "| the game's own functions, by their own instructions | instructions |\n|---|---|\n";
    // Shows the twelve dearest functions, or fewer if the profile has fewer.
    for (size_t i = 0; i < ownFunctions.size() && i < 12; ++i) {
        ownTable << "| `" << ownFunctions[i].first << "` | " << ownFunctions[i].second << " |\n";
    }

    std::ostringstream verdicts;
    bool allPass = true;
    // A failure does not end the loop, so each target gets its line.
    for (const Target& t : targets) {
        verdicts << (t.pass ? "PASS" : "FAIL") << "  " << t.name << ": " << t.measured << "\n";
        allPass = allPass && t.pass;
    }

    // The plot shows the long run of each whose mean period is the median one.
    auto medianRun = [&](const std::vector<Run>& list) {
        // Pointers, so that sorting moves no period lists. They point into the runs map, which
        // must stay unchanged until the plot is written.
        std::vector<const Run*> sorted;
        for (const Run& run : list) sorted.push_back(&run);
        std::sort(sorted.begin(), sorted.end(),
                  [](const Run* a, const Run* b) { return a->meanPeriod < b->meanPeriod; });
        // Of five runs this is the third. Of four it is also the third, the upper of the middle
        // two, because a real run is needed and not an average. The list must hold at least one
        // run.
        return sorted[sorted.size() / 2];
    };
    const Run* floorPlot = medianRun(runs["floor"][longFrames]);
    const Run* gamePlot = medianRun(runs["game"][longFrames]);
    std::ofstream plot(plotPath);
    plot << "# frame floor_ms game_ms\n";
    // Goes on to the end of the longer run and fills the shorter one with NaN, so each line keeps
    // its three columns. Frames are numbered from 1.
    for (size_t i = 0; i < std::max(floorPlot->periods.size(), gamePlot->periods.size()); ++i) {
        plot << i + 1 << " "
             << (i < floorPlot->periods.size() ? format(floorPlot->periods[i], 0) : "NaN") << " "
             << (i < gamePlot->periods.size() ? format(gamePlot->periods[i], 0) : "NaN") << "\n";
    }

    std::ostringstream markdown;
    markdown << "# Performance: the game against the floor of its stack\n\n";
    for (const auto& [key, value] : meta.lines) markdown << "- " << key << ": " << value << "\n";
    markdown << "\n## Game and floor\n\n"
             << table.str()
             << "\nFrame periods come from SDL's tick count at each buffer swap; CPU time and peak "
                "memory from the kernel (wait4); the CPU time per frame is the difference between "
                "a long and a short run of the same pair, divided by the difference in frames. "
                "Callgrind counts the main thread with llvmpipe rasterising on it "
                "(LP_NUM_THREADS=0): the mixer's thread keeps wall-clock time, which valgrind "
                "stretches many times over, so its work is left out of every callgrind figure. "
                "Start-up is timed from exec to the return of the first buffer swap, over its own "
                "series of short runs, floor and game alternately; in the game's first frame "
                "llvmpipe compiles the shaders for lines, boxes and blended, textured glyphs, "
                "which the floor, drawing nothing, never needs.\n"
             << "\n## Targets\n\n```\n"
             << verdicts.str() << "```\n"
             << "\nThe rule that frames allocate nothing is a test in the test command "
                "(tests/allocation), not a measurement here.\n"
             << "\n## One frame, instruction by instruction (callgrind)\n\n"
             << groups.str() << "\n"
             << callTable.str()
             << "\nllvmpipe only records a draw when it is made and rasterises the whole frame "
                "at the buffer swap, so the swap carries the filling of every primitive. Mesa "
                "sends the vertices of a glBegin/glEnd primitive down as a draw of its own when "
                "a state change follows, and every drawing call ends with glPopMatrix, so the "
                "pops carry the cost of one draw per primitive.\n\n"
             << ownTable.str()
             << "\n## Frame periods over one long run\n\n![frame periods of game and "
                "floor](frame-periods.png)\n";
    // The stream is a temporary, so the file is written out and closed by the end of this
    // statement.
    std::ofstream(markdownPath) << markdown.str();

    // The terminal gets the figures, the groups and the verdicts; the tables of calls and of own
    // functions are in the markdown alone.
    std::cout << table.str() << "\n" << groups.str() << "\n" << verdicts.str();
    return allPass ? 0 : 1;
}

}  // namespace

// Exit status 0 means success, 1 a missed target, and 2 a wrong command line or input that could
// not be used, so a calling script can tell a slow game from a broken measurement.
int main(int argc, char** argv) {
    try {
        const std::string command = argc > 1 ? argv[1] : "";
        if (command == "busiest" && argc == 3) {
            // Prints six numbers on one line, parted by blanks: the frame, then its enemies,
            // bullets, reflections, particles and shots. A reader of this line depends on that
            // order.
            const BusyFrame frame = busiestPlayFrame(argv[2]);
            std::cout << frame.frame << " " << frame.enemies << " " << frame.bullets << " "
                      << frame.reflections << " " << frame.particles << " " << frame.shots << "\n";
            return 0;
        }
        if (command == "report" && argc == 5) return report(argv[2], argv[3], argv[4]);
    } catch (const std::exception& error) {
        std::cerr << "bench_report: " << error.what() << "\n";
        return 2;
    }
    // Reached by an unknown command and also by a known one with the wrong number of arguments,
    // since both tests above ask for the exact count.
    std::cerr << "usage: bench_report busiest TRACE\n"
                 "       bench_report report RESULTS_DIR MARKDOWN PLOT_DATA\n";
    return 2;
}
