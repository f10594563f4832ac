#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

// The first place where a trace differs from the one expected, for a person:
// "frame 812, field enemies[2].x: expected 455, got 481", or a missing or
// extra frame; empty when the two agree. A top-level field named `ignored`
// (the clock) is left out of the comparison.
std::string firstTraceMismatch(const std::vector<nlohmann::json>& expected,
                               const std::vector<nlohmann::json>& actual,
                               const std::string& ignored = "ticks");
