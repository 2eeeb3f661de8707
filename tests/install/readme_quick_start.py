#!/usr/bin/env python3
"""The README's quick start as a new user types it, against the emulator.

The section stays short (at most 30 lines). Its commands run as written, one
shell line each, with the built korvel-ctl and korvel-emulator first on the
path, in an empty folder, with an announcement folder of the test's own so
that the search finds this emulator: the emulator's line starts it in the
background, each korvel-ctl line must end with status 0, and xdg-open (a
stand-in that notes what it was given) must be handed a file that is there.
Lines that need root or build the package (sudo, scripts/) are left to the
install and package tests; the window needs a display and is not started.
"""
import argparse
import os
import re
import shlex
import subprocess
import sys
import tempfile

MAX_LINES = 30
# The quick start's commands that must stay in it: a status, a burn-in, a check.
REQUIRED = [r"^korvel-ctl status$", r"^korvel-ctl --repeat \d+ set ", r"^korvel-ctl check --yes"]
# A paced check of a Triad takes under a minute; a loaded machine, more.
LINE_TIMEOUT_S = 600


def quick_start(readme):
    text = open(readme, encoding="utf-8").read()
    match = re.search(r"^## Quick start\n(.*?)(?=^## )", text, re.S | re.M)
    if not match:
        sys.exit("FAIL: the README has no quick start section")
    return match.group(1)


def commands(section):
    return [line[4:] for line in section.splitlines() if line.startswith("    ") and line.strip()]


def stand_in_xdg_open(bin_dir, opened):
    path = os.path.join(bin_dir, "xdg-open")
    with open(path, "w", encoding="utf-8") as f:
        f.write('#!/bin/sh\nprintf "%%s\\n" "$PWD/$1" >> %s\n' % shlex.quote(opened))
    os.chmod(path, 0o755)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--readme", required=True)
    parser.add_argument("--ctl", required=True)
    parser.add_argument("--emulator", required=True)
    args = parser.parse_args()

    section = quick_start(args.readme)
    lines = section.rstrip("\n").split("\n")
    if len(lines) + 1 > MAX_LINES:
        sys.exit("FAIL: the quick start has %d lines, more than %d" % (len(lines) + 1, MAX_LINES))
    typed = commands(section)
    for pattern in REQUIRED:
        if not any(re.search(pattern, c) for c in typed):
            sys.exit("FAIL: the quick start has no command like %s: %s" % (pattern, typed))

    with tempfile.TemporaryDirectory() as work:
        bin_dir = os.path.join(work, "bin")
        home = os.path.join(work, "home")
        announcements = os.path.join(work, "emulators")
        os.mkdir(bin_dir)
        os.mkdir(home)
        os.mkdir(announcements, 0o700)
        os.symlink(os.path.abspath(args.ctl), os.path.join(bin_dir, "korvel-ctl"))
        os.symlink(os.path.abspath(args.emulator), os.path.join(bin_dir, "korvel-emulator"))
        opened = os.path.join(work, "opened.txt")
        stand_in_xdg_open(bin_dir, opened)
        env = dict(os.environ, PATH=bin_dir + os.pathsep + os.environ.get("PATH", ""),
                   KORVEL_EMULATOR_DIR=announcements)
        emulators = []
        try:
            for command in typed:
                if command.startswith(("sudo ", "scripts/")):
                    print("left to the install tests: " + command)
                    continue
                if command.startswith("korvel-emulator") and command.endswith("&"):
                    words = shlex.split(command[:-1])
                    emulator = subprocess.Popen(words, cwd=home, env=env, stdout=subprocess.PIPE,
                                                stderr=subprocess.DEVNULL, text=True)
                    emulators.append(emulator)
                    # Served and announced once it prints its device path.
                    device = emulator.stdout.readline().strip()
                    if not device.startswith("/dev/"):
                        sys.exit("FAIL: %s printed no device path (%r)" % (command, device))
                    print("started: %s on %s" % (command, device))
                    continue
                print("running: " + command, flush=True)
                run = subprocess.run(["bash", "-c", command], cwd=home, env=env, capture_output=True, text=True,
                                     timeout=LINE_TIMEOUT_S)
                if run.returncode != 0:
                    sys.exit("FAIL: %s ended with %d\n%s%s" % (command, run.returncode, run.stdout, run.stderr))
                print(run.stdout[-2000:])
            if any("xdg-open" in c for c in typed):
                shown = open(opened, encoding="utf-8").read().split() if os.path.exists(opened) else []
                if not shown or not all(os.path.isfile(f) for f in shown):
                    sys.exit("FAIL: xdg-open was not handed a file that is there: %s" % shown)
        finally:
            for emulator in emulators:
                emulator.terminate()
                emulator.wait(timeout=30)
    print("the quick start ran")


if __name__ == "__main__":
    main()
