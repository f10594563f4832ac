#pragma once

#include <stdexcept>
#include <string>

// The one error kind of the program. Every failure, and the quit request
// itself, travels as a VeskError up to the entry point, which logs its
// message and shuts down.
class VeskError : public std::runtime_error {
public:
    explicit VeskError(const std::string& message) : std::runtime_error(message) {}
};

// The message of the quit request raised by Vesk_wait.
inline constexpr const char* VESK_QUIT_MESSAGE = "dVesk system quit.";
