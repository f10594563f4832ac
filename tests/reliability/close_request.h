#pragma once

#include <string>

// Sends a window the close request of a window manager: a WM_PROTOCOLS
// client message naming WM_DELETE_WINDOW, then, when inputFollows, a key
// press and release and a mouse click, all in one flush so that they land
// in the same event drain. Sent on a connection of our own, so it needs no
// window manager and no keyboard focus. Returns what went wrong, or an
// empty text; a window that does not list WM_DELETE_WINDOW is refused, as a
// window manager would not send it there.
std::string sendCloseRequest(const std::string& windowId, bool inputFollows);
