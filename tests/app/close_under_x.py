#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Closes the real window the way a window manager does and checks the process ends.

Starts a private Xvfb, starts `palimar` on it with a fresh settings folder, waits for
its visible top-level window, checks that the window's WM_PROTOCOLS holds
WM_DELETE_WINDOW, sends that ClientMessage (what the close button and Alt+F4 make a
window manager send) and expects the process to exit with status 0 within a few
seconds, its browser helper processes gone with it and the settings written. On the way it
checks the window class ("palimar") and the title ("Palimar", not twice).

Usage: close_under_x.py PATH/TO/palimar
"""
import ctypes
import ctypes.util
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

EXIT_TIMEOUT_S = 10  # closing waits at most 5 s for the browser, then gives up on it
WINDOW_TIMEOUT_S = 60


class XClientMessageEvent(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong),
                ("send_event", ctypes.c_int), ("display", ctypes.c_void_p),
                ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                ("format", ctypes.c_int), ("data", ctypes.c_long * 5)]


class XEvent(ctypes.Union):
    _fields_ = [("xclient", XClientMessageEvent), ("pad", ctypes.c_long * 24)]


CLIENT_MESSAGE = 33
NO_EVENT_MASK = 0
CURRENT_TIME = 0


def load_xlib():
    xlib = ctypes.cdll.LoadLibrary(ctypes.util.find_library("X11") or "libX11.so.6")
    xlib.XOpenDisplay.restype = ctypes.c_void_p
    xlib.XOpenDisplay.argtypes = [ctypes.c_char_p]
    xlib.XInternAtom.restype = ctypes.c_ulong
    xlib.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    xlib.XGetWMProtocols.argtypes = [ctypes.c_void_p, ctypes.c_ulong,
                                     ctypes.POINTER(ctypes.POINTER(ctypes.c_ulong)),
                                     ctypes.POINTER(ctypes.c_int)]
    xlib.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long,
                                ctypes.POINTER(XEvent)]
    xlib.XFlush.argtypes = [ctypes.c_void_p]
    xlib.XFree.argtypes = [ctypes.c_void_p]
    xlib.XCloseDisplay.argtypes = [ctypes.c_void_p]
    return xlib


def wm_protocols(xlib, display, window):
    atoms = ctypes.POINTER(ctypes.c_ulong)()
    count = ctypes.c_int(0)
    if not xlib.XGetWMProtocols(display, window, ctypes.byref(atoms), ctypes.byref(count)):
        return []
    found = [atoms[i] for i in range(count.value)]
    xlib.XFree(atoms)
    return found


def send_delete_window(display_name, window):
    """Sends WM_DELETE_WINDOW; fails when the window does not take that protocol."""
    xlib = load_xlib()
    display = xlib.XOpenDisplay(display_name.encode())
    if not display:
        sys.exit(f"cannot open display {display_name}")
    protocols = xlib.XInternAtom(display, b"WM_PROTOCOLS", 0)
    delete = xlib.XInternAtom(display, b"WM_DELETE_WINDOW", 0)
    if delete not in wm_protocols(xlib, display, window):
        sys.exit(f"window {window:#x}: WM_PROTOCOLS does not hold WM_DELETE_WINDOW")
    event = XEvent()
    event.xclient.type = CLIENT_MESSAGE
    event.xclient.window = window
    event.xclient.message_type = protocols
    event.xclient.format = 32
    event.xclient.data[0] = delete
    event.xclient.data[1] = CURRENT_TIME
    if not xlib.XSendEvent(display, window, 0, NO_EVENT_MASK, ctypes.byref(event)):
        sys.exit("XSendEvent failed")
    xlib.XFlush(display)
    xlib.XCloseDisplay(display)


def start_xvfb(work):
    read_end, write_end = os.pipe()
    xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1024x768x24",
                             "-nolisten", "tcp"], pass_fds=(write_end,),
                            stderr=open(os.path.join(work, "xvfb.log"), "w"))
    os.close(write_end)
    with os.fdopen(read_end) as reader:
        number = reader.readline().strip()
    if not number:
        xvfb.kill()
        sys.exit("Xvfb did not start")
    return xvfb, ":" + number


def visible_window_of(process, env, log):
    pid = process.pid
    deadline = time.monotonic() + WINDOW_TIMEOUT_S
    while time.monotonic() < deadline and process.poll() is None:
        found = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(pid)],
                               env=env, capture_output=True, text=True).stdout.split()
        if found:
            return int(found[0])
        time.sleep(0.2)
    sys.exit("no visible window appeared:\n" + open(log).read())


def check_names(window, env):
    """The window class is the program's name; the title says Palimar once."""
    if not shutil.which("xprop"):
        return
    found = subprocess.run(["xprop", "-id", str(window), "WM_CLASS", "_NET_WM_NAME"], env=env,
                           capture_output=True, text=True).stdout
    for expected in ('WM_CLASS(STRING) = "palimar", "palimar"', '_NET_WM_NAME(UTF8_STRING) = "Palimar"'):
        if expected not in found:
            sys.exit(f"expected {expected!r} among the window's properties:\n{found}")


def children_of(pid):
    found = subprocess.run(["pgrep", "-P", str(pid)], capture_output=True, text=True).stdout
    return [int(child) for child in found.split()]


def alive(pid):
    try:
        os.kill(pid, 0)
    except ProcessLookupError:
        return False
    with open(f"/proc/{pid}/stat") as stat:  # a zombie has ended too
        return stat.read().split(")")[-1].split()[0] != "Z"


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    if not shutil.which("Xvfb") or not shutil.which("xdotool"):
        print("Xvfb or xdotool missing: skipped")
        return 77
    app = os.path.abspath(sys.argv[1])
    work = tempfile.mkdtemp(prefix="palimar-close-")
    xvfb, display = start_xvfb(work)
    palimar = None
    try:
        env = dict(os.environ, DISPLAY=display, XDG_CONFIG_HOME=os.path.join(work, "config"),
                   QT_QPA_PLATFORM="xcb", PALIMAR_DEFAULT_HOST="http://127.0.0.1:9")
        env.pop("WAYLAND_DISPLAY", None)
        if os.geteuid() == 0:  # the browser engine's sandbox refuses to run as root
            env["QTWEBENGINE_DISABLE_SANDBOX"] = "1"
        palimar = subprocess.Popen([app], cwd=work, env=env,
                                   stdout=open(os.path.join(work, "palimar.log"), "w"),
                                   stderr=subprocess.STDOUT)
        window = visible_window_of(palimar, env, os.path.join(work, "palimar.log"))
        time.sleep(2)  # the browser engine starts its helper processes
        check_names(window, env)
        helpers = children_of(palimar.pid)
        started = time.monotonic()
        send_delete_window(display, window)
        try:
            status = palimar.wait(EXIT_TIMEOUT_S)
        except subprocess.TimeoutExpired:
            sys.exit(f"still running {EXIT_TIMEOUT_S} s after WM_DELETE_WINDOW")
        print(f"exited with {status} {time.monotonic() - started:.2f} s after WM_DELETE_WINDOW")
        if status != 0:
            sys.exit(open(os.path.join(work, "palimar.log")).read())
        deadline = time.monotonic() + EXIT_TIMEOUT_S
        while any(alive(helper) for helper in helpers) and time.monotonic() < deadline:
            time.sleep(0.1)
        left = [helper for helper in helpers if alive(helper)]
        if left:
            sys.exit(f"helper processes still running: {left}")
        settings = os.path.join(work, "config", "Vorlund", "Settings.conf")
        if "edHost=http://127.0.0.1:9" not in open(settings).read():
            sys.exit("the settings were not saved")
        return 0
    finally:
        if palimar and palimar.poll() is None:
            palimar.send_signal(signal.SIGKILL)
            palimar.wait()
        xvfb.terminate()
        xvfb.wait()
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
