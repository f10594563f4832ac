"""The X display through libX11 and libXtst, for the launcher's tests.

  x11.py crisp WINDOW SCALE   the window's picture on screen is made of
                              SCALE x SCALE blocks of one colour each, and
                              is not blank
  x11.py find TITLE SECONDS   prints the id of the first window titled
                              TITLE, waiting up to SECONDS for one

Key presses go through XTest from the same process that reads the game's
trace, so a press follows a frame by well under a frame.
"""

import ctypes
import sys
import time

_x11 = ctypes.CDLL("libX11.so.6")
_xtst = ctypes.CDLL("libXtst.so.6")
_x11.XOpenDisplay.restype = ctypes.c_void_p
_x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
_x11.XDefaultRootWindow.restype = ctypes.c_ulong
_x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
_x11.XStringToKeysym.restype = ctypes.c_ulong
_x11.XStringToKeysym.argtypes = [ctypes.c_char_p]
_x11.XKeysymToKeycode.restype = ctypes.c_ubyte
_x11.XKeysymToKeycode.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
_x11.XFlush.argtypes = [ctypes.c_void_p]
_x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
_x11.XSetInputFocus.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_ulong]
_x11.XGetInputFocus.argtypes = [ctypes.c_void_p, ctypes.POINTER(ctypes.c_ulong),
                                ctypes.POINTER(ctypes.c_int)]
_x11.XTranslateCoordinates.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong,
                                       ctypes.c_int, ctypes.c_int,
                                       ctypes.POINTER(ctypes.c_int), ctypes.POINTER(ctypes.c_int),
                                       ctypes.POINTER(ctypes.c_ulong)]
_x11.XGetGeometry.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(ctypes.c_ulong)] + \
    [ctypes.POINTER(ctypes.c_int)] * 2 + [ctypes.POINTER(ctypes.c_uint)] * 4
_x11.XGetImage.restype = ctypes.c_void_p
_x11.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int,
                           ctypes.c_uint, ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
_x11.XQueryTree.argtypes = [ctypes.c_void_p, ctypes.c_ulong] + \
    [ctypes.POINTER(ctypes.c_ulong)] * 2 + \
    [ctypes.POINTER(ctypes.POINTER(ctypes.c_ulong)), ctypes.POINTER(ctypes.c_uint)]
_x11.XInternAtom.restype = ctypes.c_ulong
_x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
_x11.XGetWindowProperty.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_long,
                                    ctypes.c_long, ctypes.c_int, ctypes.c_ulong,
                                    ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.c_int),
                                    ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.c_ulong),
                                    ctypes.POINTER(ctypes.POINTER(ctypes.c_ubyte))]
_x11.XFree.argtypes = [ctypes.c_void_p]
_xtst.XTestFakeKeyEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]


# A window that has just gone (the game quitting, or another window between
# being listed and being read) is not an error here: the call that named it
# fails, and the caller carries on.
_ERROR_HANDLER = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_void_p)(lambda d, e: 0)
_x11.XSetErrorHandler.argtypes = [_ERROR_HANDLER.__class__]
_x11.XSetErrorHandler(_ERROR_HANDLER)


class _XImage(ctypes.Structure):
    _fields_ = [("width", ctypes.c_int), ("height", ctypes.c_int), ("xoffset", ctypes.c_int),
                ("format", ctypes.c_int), ("data", ctypes.POINTER(ctypes.c_ubyte)),
                ("byte_order", ctypes.c_int), ("bitmap_unit", ctypes.c_int),
                ("bitmap_bit_order", ctypes.c_int), ("bitmap_pad", ctypes.c_int),
                ("depth", ctypes.c_int), ("bytes_per_line", ctypes.c_int),
                ("bits_per_pixel", ctypes.c_int)]


class Display:
    def __init__(self):
        self.handle = _x11.XOpenDisplay(None)
        if not self.handle:
            sys.exit("cannot open the X display")
        self.root = _x11.XDefaultRootWindow(self.handle)

    def keycode(self, name):
        code = _x11.XKeysymToKeycode(self.handle, _x11.XStringToKeysym(name.encode()))
        if not code:
            sys.exit(f"no key code for {name}")
        return code

    def key(self, name, down):
        _xtst.XTestFakeKeyEvent(self.handle, self.keycode(name), down, 0)
        _x11.XFlush(self.handle)

    def focus(self, window):
        """Gives the window the keyboard unless it has it already."""
        focused, revert = ctypes.c_ulong(), ctypes.c_int()
        _x11.XGetInputFocus(self.handle, ctypes.byref(focused), ctypes.byref(revert))
        if focused.value != window:
            _x11.XSetInputFocus(self.handle, window, 2, 0)  # RevertToParent, CurrentTime
            _x11.XSync(self.handle, 0)

    def geometry(self, window):
        """(x, y, width, height) of the window, x and y on the screen."""
        root, x, y = ctypes.c_ulong(), ctypes.c_int(), ctypes.c_int()
        w, h, border, depth = (ctypes.c_uint() for _ in range(4))
        _x11.XGetGeometry(self.handle, window, ctypes.byref(root), ctypes.byref(x), ctypes.byref(y),
                          ctypes.byref(w), ctypes.byref(h), ctypes.byref(border), ctypes.byref(depth))
        child = ctypes.c_ulong()
        _x11.XTranslateCoordinates(self.handle, window, self.root, 0, 0, ctypes.byref(x),
                                   ctypes.byref(y), ctypes.byref(child))
        return x.value, y.value, w.value, h.value

    def screen_size(self):
        return self.geometry(self.root)[2:]

    def children(self, window):
        """The window's children, none when it has gone."""
        root, parent = ctypes.c_ulong(), ctypes.c_ulong()
        children, count = ctypes.POINTER(ctypes.c_ulong)(), ctypes.c_uint()
        if not _x11.XQueryTree(self.handle, window, ctypes.byref(root), ctypes.byref(parent),
                               ctypes.byref(children), ctypes.byref(count)):
            return []
        listed = [children[i] for i in range(count.value)]
        if children:
            _x11.XFree(children)
        return listed

    def title(self, window):
        """The window's _NET_WM_NAME, else its WM_NAME; None when it has neither
        or has gone."""
        for name in (b"_NET_WM_NAME", b"WM_NAME"):
            kind, unit, count, left = ctypes.c_ulong(), ctypes.c_int(), ctypes.c_ulong(), \
                ctypes.c_ulong()
            data = ctypes.POINTER(ctypes.c_ubyte)()
            atom = _x11.XInternAtom(self.handle, name, 0)
            if _x11.XGetWindowProperty(self.handle, window, atom, 0, 1024, 0, 0,  # AnyPropertyType
                                       ctypes.byref(kind), ctypes.byref(unit), ctypes.byref(count),
                                       ctypes.byref(left), ctypes.byref(data)) != 0:
                return None  # BadWindow: it went after it was listed
            value = ctypes.string_at(data, count.value) if data and unit.value == 8 else None
            if data:
                _x11.XFree(data)
            if value is not None:
                return value.decode(errors="replace")
        return None

    def find(self, title):
        """The first window titled `title`, depth first from the root, or None.
        Windows that go while the tree is read are passed over."""
        pending = [self.root]
        while pending:
            window = pending.pop(0)
            if window != self.root and self.title(window) == title:
                return window
            pending[:0] = self.children(window)
        return None

    def grab(self, x, y, width, height):
        """Rows of (r, g, b) of a rectangle of the screen."""
        image = _x11.XGetImage(self.handle, self.root, x, y, width, height, 0xFFFFFFFF, 2)
        if not image:
            sys.exit("XGetImage failed")
        info = ctypes.cast(image, ctypes.POINTER(_XImage)).contents
        if info.bits_per_pixel != 32:
            sys.exit(f"expected 32 bits a pixel, got {info.bits_per_pixel}")
        raw = ctypes.string_at(info.data, info.bytes_per_line * height)
        return [[(raw[row + 4 * i + 2], raw[row + 4 * i + 1], raw[row + 4 * i])
                 for i in range(width)]
                for row in range(0, info.bytes_per_line * height, info.bytes_per_line)]


def check_crisp(window, scale):
    display = Display()
    wx, wy, width, height = display.geometry(window)
    screen_w, screen_h = display.screen_size()
    # Only what shows on the screen can be read back: the window may be
    # larger than the screen.
    x0, y0 = max(wx, 0), max(wy, 0)
    x1, y1 = min(wx + width, screen_w), min(wy + height, screen_h)
    # Whole blocks, counted from the window's corner.
    x0 += (x0 - wx) % scale and scale - (x0 - wx) % scale
    y0 += (y0 - wy) % scale and scale - (y0 - wy) % scale
    x1 -= (x1 - x0) % scale
    y1 -= (y1 - y0) % scale
    rows = display.grab(x0, y0, x1 - x0, y1 - y0)
    colours = set()
    for by in range(0, y1 - y0, scale):
        for bx in range(0, x1 - x0, scale):
            block = {rows[by + dy][bx + dx] for dy in range(scale) for dx in range(scale)}
            if len(block) != 1:
                sys.exit(f"the {scale}x{scale} block at ({x0 - wx + bx}, {y0 - wy + by}) of the "
                         f"window holds {len(block)} colours: {sorted(block)}")
            colours |= block
    lit = sum(1 for row in rows for pixel in row if pixel != (0, 0, 0))
    if len(colours) < 2 or lit < 1000:
        sys.exit(f"the window shows no picture ({len(colours)} colours, {lit} lit pixels)")
    print(f"{(x1 - x0) // scale}x{(y1 - y0) // scale} blocks of {scale}x{scale}, one colour each; "
          f"{len(colours)} colours")


def wait_for_window(title, seconds):
    display = Display()
    deadline = time.monotonic() + seconds
    while True:
        window = display.find(title)
        if window is not None:
            print(window)
            return
        if time.monotonic() >= deadline:
            sys.exit(f"no window titled {title} in {seconds} s")
        time.sleep(0.05)


if __name__ == "__main__":
    if len(sys.argv) == 4 and sys.argv[1] == "crisp":
        check_crisp(int(sys.argv[2], 0), int(sys.argv[3]))
    elif len(sys.argv) == 4 and sys.argv[1] == "find":
        wait_for_window(sys.argv[2], float(sys.argv[3]))
    else:
        sys.exit(__doc__)
