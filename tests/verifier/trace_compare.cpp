/*
 * Walks two traces frame by frame and describes the first place where they part.
 * firstTraceMismatch strips the ignored field from copies of both frames and hands them to
 * difference, which descends through arrays and objects, building the path as it goes. The path
 * comes back as the return value and the explanation through detail; an empty path means the two
 * agree and lets the walk go on.
 */
#include "tests/verifier/trace_compare.h"

#include <algorithm>
#include <set>

namespace {

// The path of the first difference inside one frame, or empty.
std::string difference(const nlohmann::json& expected, const nlohmann::json& actual,
                       const std::string& path, std::string& detail) {
    // Types are compared before values, so 5 and 5.0 count as different although the library's ==
    // calls them equal.
    if (expected.type() != actual.type() ||
        (!expected.is_object() && !expected.is_array() && expected != actual)) {
        detail = "expected " + expected.dump() + ", got " + actual.dump();
        return path;
    }
    // Shared elements come before the count: [5, 7] against [6] is reported at [0], while [5, 7]
    // against [5] is reported as 2 members against 1.
    if (expected.is_array()) {
        const size_t common = std::min(expected.size(), actual.size());
        for (size_t i = 0; i < common; ++i) {
            std::string found =
                difference(expected[i], actual[i], path + "[" + std::to_string(i) + "]", detail);
            if (!found.empty()) return found;
        }
        if (expected.size() != actual.size()) {
            detail = "expected " + std::to_string(expected.size()) + " members, got " +
                     std::to_string(actual.size());
            return path;
        }
    }
    if (expected.is_object()) {
        // The union of both sides' names catches a field that only one side has, and the set's
        // sorted order decides which of several differences is named first.
        std::set<std::string> names;
        for (const auto& [name, value] : expected.items()) names.insert(name);
        for (const auto& [name, value] : actual.items()) names.insert(name);
        for (const std::string& name : names) {
            const std::string inner = path.empty() ? name : path + "." + name;
            // Checked before the lookups below, since [] on a const object must not be given an
            // absent key.
            if (!expected.contains(name) || !actual.contains(name)) {
                detail = expected.contains(name) ? "missing" : "not expected";
                return inner;
            }
            std::string found = difference(expected[name], actual[name], inner, detail);
            if (!found.empty()) return found;
        }
    }
    return "";
}

}  // namespace

std::string firstTraceMismatch(const std::vector<nlohmann::json>& expected,
                               const std::vector<nlohmann::json>& actual,
                               const std::string& ignored) {
    const size_t common = std::min(expected.size(), actual.size());
    for (size_t i = 0; i < common; ++i) {
        nlohmann::json left = expected[i], right = actual[i];
        left.erase(ignored);
        right.erase(ignored);
        std::string detail;
        const std::string path = difference(left, right, "", detail);
        if (!path.empty()) return "frame " + std::to_string(i) + ", field " + path + ": " + detail;
    }
    // Lengths are compared last, so a difference in a shared frame is reported ahead of a trace
    // that ends early.
    if (expected.size() != actual.size()) {
        return "expected " + std::to_string(expected.size()) + " frames, got " +
               std::to_string(actual.size());
    }
    return "";
}
