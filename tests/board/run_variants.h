#pragma once

#include <cstdint>
#include <string>

// Runs made from a committed run for the board's tests and benchmark.

// The same run with key `key`, which the game reads nowhere, held for the
// single frame `frame` on top of what is held then: a different run file
// and a different run, with the same games and the same time.
std::string withIdleKey(const std::string& runFile, uint32_t frame, int key);

// The run with its frame line number `line` (counted from 0) moved `by`
// frames later, checks left where they are: no longer the recorded game.
std::string withLineMoved(const std::string& runFile, size_t line, uint32_t by);

// The frame of frame line number `line`.
uint32_t frameOfLine(const std::string& runFile, size_t line);
