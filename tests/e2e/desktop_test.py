# SPDX-License-Identifier: MIT
"""The program as a desktop shell meets it: its windows name the desktop entry, so that the shell
shows the entry's name and icon and can pin it, and keep their own titles.

Runs on one display server, named by SORVEL_DISPLAY_SERVER:
  x11       scripts/with-xvfb.sh
  xwayland  scripts/with-weston.sh --xwayland (QT_QPA_PLATFORM=xcb: weston's X window manager)
  wayland   scripts/with-weston.sh with SORVEL_WESTON_PROTOCOL=1, whose log holds the requests
            the program sent to the compositor"""

import configparser
import os
import re
import subprocess
import time
import unittest

APP = os.environ["SORVEL_APP"]
DESKTOP_ENTRY = os.environ["SORVEL_DESKTOP_ENTRY"]
SERVER = os.environ["SORVEL_DISPLAY_SERVER"]

ENTRY_ID = os.path.basename(DESKTOP_ENTRY).removesuffix(".desktop")
TITLE = "Sorvel Ver0.8"


def wait_for(condition, what, seconds=20):
    deadline = time.monotonic() + seconds
    while True:
        found = condition()
        if found:
            return found
        if time.monotonic() > deadline:
            raise AssertionError(f"{what} did not come within {seconds} s")
        time.sleep(0.1)


def x_window(title):
    result = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", f"^{re.escape(title)}$"],
                            capture_output=True, text=True, timeout=30)
    return result.stdout.split()[0] if result.stdout.split() else None


def x_property(window, name):
    """The property's value as xprop prints it after the "=", or None when it is not set."""
    out = subprocess.run(["xprop", "-id", window, name], capture_output=True, text=True,
                         check=True, timeout=30).stdout
    return out.split("=", 1)[1].strip() if "=" in out else None


class DesktopIdentity(unittest.TestCase):
    def setUp(self):
        self.app = subprocess.Popen([APP], stderr=subprocess.DEVNULL)
        self.addCleanup(self.stop_app)

    def stop_app(self):
        if self.app.poll() is None:
            self.app.terminate()
            try:
                self.app.wait(timeout=10)
            except subprocess.TimeoutExpired:
                self.app.kill()
                self.app.wait()

    def test_the_desktop_entry_names_the_windows_class(self):
        entry = configparser.ConfigParser(interpolation=None)
        entry.optionxform = str
        entry.read(DESKTOP_ENTRY, encoding="utf-8")
        self.assertEqual(entry["Desktop Entry"]["StartupWMClass"], ENTRY_ID)

    @unittest.skipIf(SERVER == "wayland", "an X11 server's window properties")
    def test_x11_class_is_the_entry_and_the_title_the_windows_own(self):
        window = wait_for(lambda: x_window(TITLE), "the main window")
        # The instance names the entry; the class is the application's name.
        self.assertEqual(x_property(window, "WM_CLASS"), f'"{ENTRY_ID}", "Sorvel"')
        self.assertEqual(x_property(window, "_NET_WM_NAME"), f'"{TITLE}"')

    @unittest.skipIf(SERVER != "wayland", "the Wayland compositor's record of requests")
    def test_wayland_app_id_is_the_entry_and_the_title_the_windows_own(self):
        log = os.path.join(os.environ["XDG_RUNTIME_DIR"], "weston.log")

        def requests():
            with open(log, encoding="utf-8", errors="replace") as f:
                lines = f.read().splitlines()
            return [line for line in lines if "[proto]" in line and " rq " in line]

        wait_for(lambda: any(".set_app_id(" in line for line in requests()), "an app_id")
        app_ids = {re.search(r'set_app_id\("(.*)"\)', line).group(1)
                   for line in requests() if ".set_app_id(" in line}
        titles = {re.search(r'set_title\("(.*)"\)', line).group(1)
                  for line in requests() if ".set_title(" in line}
        self.assertEqual(app_ids, {ENTRY_ID})
        self.assertEqual(titles, {TITLE})


if __name__ == "__main__":
    unittest.main(verbosity=2)
