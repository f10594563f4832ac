#pragma once

#include <cstdint>
#include <map>
#include <string>

// The instructions of one callgrind dump (events: Ir) by the object file
// that executed them (self cost), and the calls that one object's
// functions made into functions of other objects: how often, and the
// instructions spent inside them.
struct CallgrindProfile {
    uint64_t total = 0;
    std::map<std::string, uint64_t> selfByObject;
    struct Calls {
        uint64_t count = 0;
        uint64_t inclusive = 0;
    };
    std::map<std::string, Calls> callsOut;              // by callee function
    std::map<std::string, uint64_t> ownSelfByFunction;  // the caller object's functions
};

// callerObject names the object (its file name, without directory) whose
// outgoing calls and functions are gathered.
CallgrindProfile readCallgrindProfile(const std::string& path, const std::string& callerObject);

// The file name of a path, without its directory.
std::string baseName(const std::string& path);

// Callgrind names a function it has no symbol for by its address, as
// "0x...". The GL entry points of the dispatch library are such functions
// (their symbols have no size); given that library's dynamic symbols as
// `nm -D` lists them, finds the one load address at which every such name
// among the callees is a symbol, and renames those callees.
void nameCalleesBySymbols(CallgrindProfile& profile, const std::string& nmListing);
