#!/usr/bin/env python3
"""Starts a program on an X display and prints when its screen settled.

    settle_probe.py [--quiet-ms N] [--timeout-s N] -- COMMAND ARGS...

Watches every drawing on the display (the DAMAGE extension on the root window), starts the
command, and waits until nothing has been drawn for --quiet-ms. Prints, in milliseconds from
the start of the command, the first drawing (first_paint_ms) and the last one before the quiet
spell (settled_ms), then ends the program. Rectangles at most 2 pixels wide (a text cursor
blinking) do not count as drawing.
"""
import argparse
import ctypes
import ctypes.util
import os
import select
import signal
import subprocess
import sys
import time


class XRectangle(ctypes.Structure):
    _fields_ = [("x", ctypes.c_short), ("y", ctypes.c_short), ("width", ctypes.c_ushort), ("height", ctypes.c_ushort)]


class XDamageNotifyEvent(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("drawable", ctypes.c_ulong), ("damage", ctypes.c_ulong),
                ("level", ctypes.c_int), ("more", ctypes.c_int), ("timestamp", ctypes.c_ulong),
                ("area", XRectangle), ("geometry", XRectangle)]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--quiet-ms", type=float, default=1500)
    parser.add_argument("--timeout-s", type=float, default=20)
    parser.add_argument("command", nargs=argparse.REMAINDER)
    args = parser.parse_args()
    command = args.command[1:] if args.command[:1] == ["--"] else args.command
    if not command:
        parser.error("no command")

    x11 = ctypes.CDLL(ctypes.util.find_library("X11") or "libX11.so.6")
    damage = ctypes.CDLL(ctypes.util.find_library("Xdamage") or "libXdamage.so.1")
    x11.XOpenDisplay.restype = ctypes.c_void_p
    x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x11.XDefaultRootWindow.restype = ctypes.c_ulong
    x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
    x11.XPending.argtypes = [ctypes.c_void_p]
    x11.XNextEvent.argtypes = [ctypes.c_void_p, ctypes.c_void_p]
    x11.XFlush.argtypes = [ctypes.c_void_p]
    x11.XConnectionNumber.argtypes = [ctypes.c_void_p]
    damage.XDamageQueryExtension.argtypes = [ctypes.c_void_p, ctypes.POINTER(ctypes.c_int), ctypes.POINTER(ctypes.c_int)]
    damage.XDamageCreate.restype = ctypes.c_ulong
    damage.XDamageCreate.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int]

    display = x11.XOpenDisplay(None)
    if not display:
        sys.exit("settle_probe: cannot open the display")
    event_base, error_base = ctypes.c_int(), ctypes.c_int()
    if not damage.XDamageQueryExtension(display, ctypes.byref(event_base), ctypes.byref(error_base)):
        sys.exit("settle_probe: the display has no DAMAGE extension")
    damage.XDamageCreate(display, x11.XDefaultRootWindow(display), 0)  # every rectangle drawn
    x11.XFlush(display)
    fd = x11.XConnectionNumber(display)
    event = (ctypes.c_char * 256)()

    def drain(times):
        while x11.XPending(display):
            x11.XNextEvent(display, event)
            e = XDamageNotifyEvent.from_buffer(event)
            if e.type == event_base.value and e.area.width > 2:
                times.append(time.monotonic())

    # What the last program on the display left to redraw is not this one's drawing.
    earlier = []
    calm_from = give_up = time.monotonic()
    while time.monotonic() - calm_from < 0.3 and time.monotonic() - give_up < 5:
        select.select([fd], [], [], 0.01)
        before = len(earlier)
        drain(earlier)
        if len(earlier) != before:
            calm_from = time.monotonic()
    start = time.monotonic()
    child = subprocess.Popen(command, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, start_new_session=True)
    drawn = []
    deadline = start + args.timeout_s
    while True:
        now = time.monotonic()
        last = drawn[-1] if drawn else None
        if last is not None and now - last >= args.quiet_ms / 1000:
            break
        if now >= deadline:
            break
        select.select([fd], [], [], 0.005)
        drain(drawn)
    try:
        os.killpg(child.pid, signal.SIGTERM)
    except ProcessLookupError:
        pass
    try:
        child.wait(5)
    except subprocess.TimeoutExpired:
        os.killpg(child.pid, signal.SIGKILL)
        child.wait()
    if not drawn:
        sys.exit("settle_probe: nothing was drawn")
    print(f"first_paint_ms {1000 * (drawn[0] - start):.0f} settled_ms {1000 * (drawn[-1] - start):.0f}")


if __name__ == "__main__":
    main()
