"""The main window's panel as the X server shows it, read with XGetImage, for the end-to-end
tests that look at it while they click and type into it."""

import ctypes
import ctypes.util
import time

import xsession

TIMEOUT = 5.0  # seconds a look or a title may take to appear on a busy machine


class XImage(ctypes.Structure):
    """The leading fields of Xlib's XImage."""
    _fields_ = [("width", ctypes.c_int), ("height", ctypes.c_int), ("xoffset", ctypes.c_int),
                ("format", ctypes.c_int), ("data", ctypes.c_void_p),
                ("byte_order", ctypes.c_int), ("bitmap_unit", ctypes.c_int),
                ("bitmap_bit_order", ctypes.c_int), ("bitmap_pad", ctypes.c_int),
                ("depth", ctypes.c_int), ("bytes_per_line", ctypes.c_int),
                ("bits_per_pixel", ctypes.c_int)]


class Panel:
    """The main window's panel as the X server shows it (read with XGetImage), and one
    xdotool that moves the mouse, clicks and types into it."""

    def __init__(self, app, places):
        self.app = app
        self.places = places
        self.xlib = ctypes.CDLL(ctypes.util.find_library("X11"))
        self.xlib.XOpenDisplay.restype = ctypes.c_void_p
        self.xlib.XOpenDisplay.argtypes = [ctypes.c_char_p]
        self.xlib.XGetImage.restype = ctypes.POINTER(XImage)
        self.xlib.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int,
                                        ctypes.c_int, ctypes.c_uint, ctypes.c_uint,
                                        ctypes.c_ulong, ctypes.c_int]
        self.xlib.XDestroyImage.argtypes = [ctypes.POINTER(XImage)]
        self.xlib.XCloseDisplay.argtypes = [ctypes.c_void_p]
        self.display = self.xlib.XOpenDisplay(app.display.name.encode())
        assert self.display, "cannot open " + app.display.name
        self.window = int(app.main)
        self.panel_top = app.panel_top - app.top  # the menu bar is above the panel
        self.xdotool = app.typist()

    def close(self):
        self.xdotool.stdin.close()
        self.xdotool.wait(30)
        self.xlib.XCloseDisplay(self.display)

    def grab(self, name):
        """The pixels of the named component's place, as bytes."""
        left, top, width, height = self.places[name]
        all_planes, z_pixmap = 0xFFFFFFFF, 2
        image = self.xlib.XGetImage(self.display, self.window, left, self.panel_top + top,
                                    width, height, all_planes, z_pixmap)
        assert image, "no image of " + name
        try:
            return ctypes.string_at(image.contents.data,
                                    image.contents.bytes_per_line * image.contents.height)
        finally:
            self.xlib.XDestroyImage(image)

    def settled(self, name):
        """The look once two reads in a row agree."""
        last = self.grab(name)
        while True:
            time.sleep(0.1)
            now = self.grab(name)
            if now == last:
                return now
            last = now

    def changed(self, name, old):
        """The settled look once it differs from `old`; None when it does not change."""
        deadline = time.monotonic() + TIMEOUT
        while time.monotonic() < deadline:
            if self.grab(name) != old:
                return self.settled(name)
            time.sleep(0.03)
        return None

    def reaches(self, name, expected):
        deadline = time.monotonic() + TIMEOUT
        while time.monotonic() < deadline:
            if self.grab(name) == expected:
                return True
            time.sleep(0.03)
        return False

    def send(self, *command):
        self.xdotool.stdin.write(" ".join(map(str, command)) + "\n")
        self.xdotool.stdin.flush()

    def point_at(self, name):
        x, y = xsession.centre(self.places[name])
        self.send("mousemove", self.app.left + x, self.app.panel_top + y)

    def press(self, name):
        self.point_at(name)
        self.send("mousedown", 1)

    def release(self):
        self.send("mouseup", 1)

    def click(self, name):
        self.point_at(name)
        self.send("click", 1)

    def keys(self, names):
        """Typed by an xdotool of their own, which returns once they are sent."""
        self.app.xdo("key", "--delay", 15, *names)
