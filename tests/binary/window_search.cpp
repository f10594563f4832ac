#include "tests/binary/window_search.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace {

// A window may go between the listing and the reading of its properties;
// the X error that follows is expected, not fatal as by default.
int ignoreError(Display*, XErrorEvent*) { return 0; }

bool ownedBy(Display* display, Window window, Atom pidAtom, pid_t pid) {
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    const bool read = XGetWindowProperty(display, window, pidAtom, 0, 1, False, XA_CARDINAL, &type,
                                         &format, &count, &after, &data) == Success;
    const bool owned = read && data && format == 32 && count == 1 &&
                       static_cast<pid_t>(*reinterpret_cast<unsigned long*>(data)) == pid;
    if (data) XFree(data);
    return owned;
}

bool titled(Display* display, Window window, const std::string& title) {
    char* name = nullptr;
    const bool named = XFetchName(display, window, &name) && name && title == name;
    if (name) XFree(name);
    return named;
}

}  // namespace

WindowSearch::WindowSearch() : display(XOpenDisplay(nullptr)) {}

WindowSearch::~WindowSearch() {
    if (display) XCloseDisplay(display);
}

std::string WindowSearch::find(pid_t pid, const std::string& title) {
    // Refused now, perhaps by the same crowding: asked again next time.
    if (!display) display = XOpenDisplay(nullptr);
    if (!display) return "";
    XSetErrorHandler(ignoreError);
    const Atom pidAtom = XInternAtom(display, "_NET_WM_PID", False);
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count)) {
        return "";
    }
    std::string found;
    for (unsigned i = 0; i < count && found.empty(); ++i) {
        if (ownedBy(display, children[i], pidAtom, pid) && titled(display, children[i], title)) {
            found = std::to_string(children[i]);
        }
    }
    if (children) XFree(children);
    return found;
}
