#pragma once

#include <nlohmann/json.hpp>
#include <string>

#include "tests/board/board_process.h"

// What the board's tests send and how they read the answers. The expected
// times are the committed runs' own (their comments say where each game
// ends).

inline constexpr const char* CLEAR = "replays/clear-seed-7.txt";
inline constexpr const char* CHECKED_CLEAR = "tests/board/clear-checked.txt";
inline constexpr const char* GAME_OVER = "replays/game-over-and-again.txt";
inline constexpr const char* CLEAR_TIME = "00:53:516";
inline constexpr int CLEAR_MS = 53516;
inline constexpr int CLEAR_FRAME = 3271;
inline constexpr int IDLE_KEY = 97;  // 'a': the game reads no such key

nlohmann::json submission(const std::string& name, const std::string& run);

struct Answer {
    int status = 0;  // 0: no answer at all
    nlohmann::json body;
    std::string text;
    std::string retryAfter;
};

// POST /api/runs.
Answer post(const BoardProcess& board, const std::string& body);
Answer post(const BoardProcess& board, const nlohmann::json& body);
// A GET's JSON body, or {"text": BODY} for another, with "status" added.
nlohmann::json get(const BoardProcess& board, const std::string& path);
// A GET's answer as it came, for a body with a "status" of its own.
Answer fetch(const BoardProcess& board, const std::string& path);

// The committed clear with the idle key at `frame`: a distinct run with
// the committed clear's time, for tests that need many.
std::string distinctClear(uint32_t frame);
