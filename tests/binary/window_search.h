#pragma once

#include <sys/types.h>

#include <string>

struct _XDisplay;

// Finds a top-level window by the process that owns it and its exact title,
// on one X connection kept for every look. A search that starts a client
// each time (xdotool, every 50 ms while a game starts) crowds the X server's
// queue of new connections: a game starting then is refused its own, and
// SDL quietly falls back to an offscreen window that no one can see.
class WindowSearch {
public:
    WindowSearch();
    ~WindowSearch();
    WindowSearch(const WindowSearch&) = delete;
    WindowSearch& operator=(const WindowSearch&) = delete;

    // The window's id in decimal, as xdotool prints it, or empty when there
    // is none yet (or the display could not be opened).
    std::string find(pid_t pid, const std::string& title);

private:
    _XDisplay* display = nullptr;
};
