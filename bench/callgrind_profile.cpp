/*
 * Turns a callgrind dump into self costs by object and into the calls one chosen object makes to
 * others, and can then give callees known only by address their symbol names. Reading is a small
 * state machine: ob=, fn=, cob= and cfn= lines set the current caller and callee, and the cost
 * lines after them are charged to these. A calls= line makes the next cost line the price of that
 * call instead of self cost. A profile is handed back only if its self costs match the stated
 * total. Renaming edits the callees of a finished profile, so it comes after reading.
 */
#include "bench/callgrind_profile.h"

#include <fstream>
#include <sstream>
#include <stdexcept>
#include <unordered_map>
#include <vector>

namespace {

// Callgrind writes "(id) name" the first time a name is used and "(id)"
// afterwards; names here are per kind (objects, files, functions).
class NameTable {
public:
    // "(12) foo" stores foo under 12 and returns it; a later "(12)" returns foo again. Text
    // without a leading parenthesis is a plain name and passes through.
    std::string resolve(const std::string& reference) {
        if (reference.empty() || reference[0] != '(') return reference;
        const size_t close = reference.find(')');
        if (close == std::string::npos) return reference;
        const std::string id = reference.substr(1, close - 1);
        if (close + 1 < reference.size()) {
            std::string name = reference.substr(close + 1);
            if (!name.empty() && name[0] == ' ') name.erase(0, 1);
            names[id] = name;
            return name;
        }
        // An id not defined before gives an empty name.
        return names[id];
    }

private:
    std::unordered_map<std::string, std::string> names;
};

// Positions may be relative to the line before, so a sign or a star opens a cost line as well as a
// digit.
bool isCostLine(const std::string& line) {
    const char c = line.empty() ? '\0' : line[0];
    return (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '*';
}

// The Ir of a cost line: its first event after the position.
uint64_t costOf(const std::string& line) {
    std::istringstream words(line);
    std::string position;
    // Stays 0 when the line holds a position alone.
    uint64_t cost = 0;
    words >> position >> cost;
    return cost;
}

}  // namespace

std::string baseName(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

CallgrindProfile readCallgrindProfile(const std::string& path, const std::string& callerObject) {
    std::ifstream in(path);
    if (!in) throw std::runtime_error(path + ": cannot read");
    CallgrindProfile profile;
    NameTable objects, functions;
    std::string object;  // the object of the current function
    std::string function;
    std::string functionObject;  // ob= seen before the current fn=
    std::string callee;
    std::string calleeObject;  // from cob=; the caller's own object without one
    bool calleeObjectGiven = false;
    bool nextIsCallCost = false;
    bool outgoing = false;
    bool sawEvents = false;
    uint64_t stated = 0;
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("totals:", 0) == 0 || line.rfind("summary:", 0) == 0) {
            // Reads the first number after the colon; of several such lines the last one counts.
            stated = std::stoull(line.substr(line.find(':') + 1));
        } else if (line.rfind("events:", 0) == 0) {
            if (line.find(" Ir") == std::string::npos) throw std::runtime_error(path + ": no Ir");
            sawEvents = true;
        } else if (line.rfind("ob=", 0) == 0) {
            functionObject = objects.resolve(line.substr(3));
        } else if (line.rfind("fn=", 0) == 0) {
            function = functions.resolve(line.substr(3));
            // The object changes only here, so an ob= line does not move the costs of a function
            // still open.
            object = functionObject;
        } else if (line.rfind("cob=", 0) == 0) {
            calleeObject = objects.resolve(line.substr(4));
            calleeObjectGiven = true;
        } else if (line.rfind("cfn=", 0) == 0 || line.rfind("cfi=", 0) == 0 ||
                   line.rfind("cfl=", 0) == 0) {
            // Only cfn= has an n there; cfi= and cfl= name source files and are swallowed.
            if (line[2] == 'n') callee = functions.resolve(line.substr(4));
        } else if (line.rfind("calls=", 0) == 0) {
            nextIsCallCost = true;
            outgoing = baseName(object) == callerObject &&
                       baseName(calleeObjectGiven ? calleeObject : object) != callerObject;
            // A cob= line holds for one call. Left set, it would make the next call inside the
            // object look outgoing.
            calleeObjectGiven = false;
            if (outgoing) profile.callsOut[callee].count += std::stoull(line.substr(6));
        } else if (isCostLine(line)) {
            const uint64_t cost = costOf(line);
            if (nextIsCallCost) {
                // The inclusive cost of the call just named, not self cost.
                if (outgoing) profile.callsOut[callee].inclusive += cost;
                nextIsCallCost = false;
            } else {
                profile.selfByObject[object] += cost;
                profile.total += cost;
                if (baseName(object) == callerObject) profile.ownSelfByFunction[function] += cost;
            }
        }
    }
    if (!sawEvents) throw std::runtime_error(path + ": not a callgrind profile");
    // The self costs must add up to the total callgrind states for the dump.
    if (stated != profile.total) {
        // Catches a cost charged twice, missed or cut off before any figure is used.
        throw std::runtime_error(path + ": self costs add up to " + std::to_string(profile.total) +
                                 ", the profile states " + std::to_string(stated));
    }
    return profile;
}

void nameCalleesBySymbols(CallgrindProfile& profile, const std::string& nmListing) {
    // Of several names at one address the shortest is the core GL name
    // (glBindTexture rather than glBindTextureEXT).
    std::map<uint64_t, std::string> symbols;
    std::istringstream listing(nmListing);
    std::string line;
    while (std::getline(listing, line)) {
        std::istringstream words(line);
        std::string address, type, name;
        // Undefined symbols are listed without an address, so they yield two words and are
        // skipped.
        if (!(words >> address >> type >> name)) continue;
        const uint64_t offset = std::stoull(address, nullptr, 16);
        auto [entry, added] = symbols.emplace(offset, name);
        if (!added && name.size() < entry->second.size()) entry->second = name;
    }
    std::vector<std::pair<std::string, uint64_t>> unnamed;
    // Gathered first, because renaming changes the map walked here.
    for (const auto& [name, calls] : profile.callsOut) {
        if (name.rfind("0x", 0) == 0) unnamed.emplace_back(name, std::stoull(name, nullptr, 16));
    }
    if (unnamed.empty()) return;
    constexpr uint64_t PAGE = 4096;
    for (const auto& [offset, symbol] : symbols) {
        if (unnamed[0].second < offset) continue;
        // Takes the first unnamed callee to be this symbol: address 0x4a51230 and offset 0x1230
        // give base 0x4a50000. Libraries load at page boundaries, so other bases are dropped.
        const uint64_t base = unnamed[0].second - offset;
        if (base % PAGE != 0) continue;
        bool allNamed = true;
        for (const auto& entry : unnamed) {
            allNamed = allNamed && entry.second >= base && symbols.count(entry.second - base);
        }
        if (!allNamed) continue;
        for (const auto& [name, address] : unnamed) {
            auto node = profile.callsOut.extract(name);
            node.key() = symbols.at(address - base);
            // Copied before the move, which empties the node; if the name is already present, the
            // counts are added to that entry.
            const CallgrindProfile::Calls calls = node.mapped();
            auto [entry, inserted, rest] = profile.callsOut.insert(std::move(node));
            if (!inserted) {
                entry->second.count += calls.count;
                entry->second.inclusive += calls.inclusive;
            }
        }
        return;
    }
}
