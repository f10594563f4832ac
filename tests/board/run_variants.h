#pragma once

#include <cstdint>
#include <string>

// Runs made from a committed run for the board's tests and benchmark.

// The same run with key `key`, which the game reads nowhere, held for the
// single frame `frame` on top of what is held then: a different run file
// and a different run, with the same games and the same time.
std::string withIdleKey(const std::string& runFile, uint32_t frame, int key);

// The run with `count` frame lines from number `line` (counted from 0) moved
// `by` frames later, checks left where they are.
std::string withLinesMoved(const std::string& runFile, size_t line, size_t count, uint32_t by);

// The frame of frame line number `line`, and whether it holds `key`.
uint32_t frameOfLine(const std::string& runFile, size_t line);
bool lineHoldsKey(const std::string& runFile, size_t line, int key);
