"""x11.py's window search passes over windows that go between being listed
and being read, as SDL's windows do while the game starts.

Another client makes the windows; once the search has listed the root's
children, it destroys some of them (titled like the one searched for, each
with a child of its own), so that reading their titles and listing their
children both fail with BadWindow. Runs on the test's X display, with a
title no other test uses.
"""

import ctypes
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import x11  # noqa: E402

_x11 = x11._x11
_x11.XCreateSimpleWindow.restype = ctypes.c_ulong
_x11.XCreateSimpleWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong] + [ctypes.c_int] * 2 + \
    [ctypes.c_uint] * 3 + [ctypes.c_ulong] * 2
_x11.XStoreName.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_char_p]
_x11.XDestroyWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong]


class Maker(x11.Display):
    def window(self, parent, title):
        window = _x11.XCreateSimpleWindow(self.handle, parent, 0, 0, 10, 10, 0, 0, 0)
        _x11.XStoreName(self.handle, window, title.encode())
        _x11.XSync(self.handle, 0)
        return window

    def destroy(self, windows):
        for window in windows:
            _x11.XDestroyWindow(self.handle, window)
        _x11.XSync(self.handle, 0)


class RacedDisplay(x11.Display):
    """Destroys `doomed` right after the first listing of the root's children."""

    def __init__(self, maker, doomed):
        super().__init__()
        self.maker, self.doomed, self.listed = maker, doomed, []

    def children(self, window):
        listed = super().children(window)
        if window == self.root and self.doomed:
            self.listed = listed
            self.maker.destroy(self.doomed)
            self.doomed = []
        return listed


def search(live):
    """What the search finds among three doomed windows and, when `live`,
    one that stays; and whether the doomed ones were listed before they went."""
    title = f"window-search-test-{os.getpid()}"
    maker = Maker()
    doomed = [maker.window(maker.root, title) for _ in range(3)]
    for window in doomed:
        maker.window(window, title + "-child")
    kept = maker.window(maker.root, title) if live else None
    display = RacedDisplay(maker, doomed)
    found = display.find(title)
    if kept:
        maker.destroy([kept])
    return found, kept, all(window in display.listed for window in doomed)


def main():
    for live in (True, False):
        found, kept, listed = search(live)
        if not listed:
            sys.exit("the doomed windows were not listed: the race was not run")
        if found != kept:
            sys.exit(f"found {found}, expected {kept} (live window: {live})")
    print("the search passed over windows gone between listing and reading")


if __name__ == "__main__":
    main()
