/*
 * Opens a connection of its own, checks that the target window accepts the close protocol, then
 * posts synthetic events to it with XSendEvent. Xlib reports request errors later, through a
 * handler rather than a return value, so the handler and the sender share the flag xFailed.
 */
#include "tests/reliability/close_request.h"

#include <X11/Xlib.h>
#include <X11/keysym.h>

#include <cstdlib>

namespace {

// An X error (the window gone in between) is reported, not fatal as by
// default, which would end the test program.
bool xFailed = false;
int noteError(Display*, XErrorEvent*) {
    xFailed = true;
    return 0;
}

bool listsDeleteWindow(Display* display, Window window) {
    Atom* protocols = nullptr;
    int count = 0;
    // Zero also covers a window that is already gone, so that case is reported as not listing the
    // protocol.
    if (!XGetWMProtocols(display, window, &protocols, &count)) return false;
    const Atom wanted = XInternAtom(display, "WM_DELETE_WINDOW", False);
    bool found = false;
    for (int i = 0; i < count; ++i) found = found || protocols[i] == wanted;
    XFree(protocols);
    return found;
}

void sendClose(Display* display, Window window) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    // Xlib takes format 32 data as longs, even where a long has 64 bits.
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    // With an empty mask the event goes to the client that created the window, whatever events it
    // selected.
    XSendEvent(display, window, False, NoEventMask, &event);
}

void sendKeyAndClick(Display* display, Window window) {
    XEvent key{};
    key.xkey.window = window;
    key.xkey.root = DefaultRootWindow(display);
    key.xkey.same_screen = True;
    key.xkey.keycode = XKeysymToKeycode(display, XK_space);
    for (int type : {KeyPress, KeyRelease}) {
        // The type overlays the first member of xkey, so one filled structure serves press and
        // release.
        key.type = type;
        XSendEvent(display, window, False, type == KeyPress ? KeyPressMask : KeyReleaseMask, &key);
    }
    XEvent button{};
    button.xbutton.window = window;
    button.xbutton.root = DefaultRootWindow(display);
    button.xbutton.same_screen = True;
    button.xbutton.button = Button1;
    button.xbutton.x = 320;
    button.xbutton.y = 240;
    for (int type : {ButtonPress, ButtonRelease}) {
        button.type = type;
        XSendEvent(display, window, False,
                   type == ButtonPress ? ButtonPressMask : ButtonReleaseMask, &button);
    }
}

}  // namespace

std::string sendCloseRequest(const std::string& windowId, bool inputFollows) {
    Display* display = XOpenDisplay(nullptr);
    if (!display) return "cannot open the display";
    XSetErrorHandler(noteError);
    xFailed = false;
    const Window window = std::strtoul(windowId.c_str(), nullptr, 10);
    std::string fault;
    if (!listsDeleteWindow(display, window)) {
        fault = "the window does not list WM_DELETE_WINDOW";
    } else {
        sendClose(display, window);
        if (inputFollows) sendKeyAndClick(display, window);
        // Waits until the server has handled every request; before that, xFailed could still miss
        // an error.
        XSync(display, False);
        if (xFailed) fault = "the X server refused the request";
    }
    XCloseDisplay(display);
    return fault;
}
