#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Checks that every folder includes only what README's "Layout" says it may use.

Headers are included by their path from the source root, so the folder of every included header is
plain to see; this walks the tree and fails on any include that points the wrong way, on a detail/
header included from outside the folder it belongs to, and on Qt or libpulse where they must not be.
"""
import pathlib
import re
import sys

ROOT = pathlib.Path(__file__).resolve().parents[2]

# folder -> the folders its code may include (besides its own). Longest prefix wins.
MAY_USE = {
    "io": [],
    "runtime": [],
    "synth/detail": ["runtime"],
    "synth/windowtone": ["synth/detail", "io", "runtime"],
    "synth/testsignal": ["synth/windowtone", "synth/detail", "io", "runtime"],
    "panel": ["synth/windowtone", "io", "runtime"],
    "audio": ["io"],
    "ui": ["audio", "panel", "synth/windowtone", "io", "runtime"],
    "app": ["ui", "audio", "panel", "synth/windowtone", "io", "runtime"],
    "cli": ["audio", "panel", "synth/testsignal", "synth/windowtone", "io", "runtime"],
}
# Folders whose code may include anything.
FREE = ("tests", "bench", "fuzz")
# Where Qt may be included, and where the sound server's client library may.
QT_ALLOWED = ("ui", "app", "audio/WavePlayer", "tests", "bench")
# libpulse stays out of sight behind the player's own interface: only the sources of audio/pulse/
# and the headers of its detail/ include it.
PULSE_ALLOWED = ("audio/pulse/detail/", "tests", "bench")

QUOTED = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)
ANGLED = re.compile(r'^\s*#\s*include\s+<([^>]+)>', re.M)


def folder_rule(path):
    best = None
    for folder in MAY_USE:
        if path == folder or path.startswith(folder + "/"):
            if best is None or len(folder) > len(best):
                best = folder
    return best


def owner(included):
    """The folder of MAY_USE an included header belongs to."""
    return folder_rule(included)


def detail_owner(included):
    """The folder a detail/ header is private to, or None."""
    parts = included.split("/")
    if "detail" not in parts:
        return None
    return "/".join(parts[: parts.index("detail")])


def main():
    problems = []
    sources = [p for p in ROOT.rglob("*") if p.suffix in (".h", ".cpp")
               and "build" not in p.relative_to(ROOT).parts[:1] and ".git" not in p.parts]
    for source in sources:
        rel = source.relative_to(ROOT).as_posix()
        text = source.read_text(encoding="utf-8")
        free = rel.startswith(FREE)
        rule = folder_rule(rel)
        for included in QUOTED.findall(text):
            if included.endswith(".moc"):
                continue
            if not (ROOT / included).is_file():
                problems.append(f"{rel}: \"{included}\" is not a path from the source root")
                continue
            private_to = detail_owner(included)
            if private_to and not free and not rel.startswith(private_to + "/"):
                problems.append(f"{rel}: \"{included}\" is private to {private_to}/")
            if free or rule is None:
                continue
            target = owner(included)
            if target != rule and target not in MAY_USE[rule]:
                problems.append(f"{rel}: {rule}/ may not use {target}/ (\"{included}\")")
        for included in ANGLED.findall(text):
            if re.match(r"Q[A-Za-z]", included) and not rel.startswith(QT_ALLOWED):
                problems.append(f"{rel}: Qt <{included}> below the windows")
            pulse_source = rel.startswith("audio/pulse/") and rel.endswith(".cpp")
            if included.startswith("pulse/") and not (pulse_source or rel.startswith(PULSE_ALLOWED)):
                problems.append(f"{rel}: the sound server's <{included}> seen outside audio/pulse/ sources")
    for problem in sorted(problems):
        print(problem)
    print(f"{len(sources)} files checked, {len(problems)} problems")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
