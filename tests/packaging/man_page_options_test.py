#!/usr/bin/env python3
"""The man page documents exactly the options of `gridpack --help`, in the
same order, with the same short names and value names, and its title line
names the version that `gridpack --version` prints.

    man_page_options_test.py MAN_PAGE GRIDPACK
"""
import re
import subprocess
import sys


def help_options(gridpack):
    """(short, long, value) of each option line of --help, in order."""
    text = subprocess.run([gridpack, "--help"], capture_output=True, text=True, check=True).stdout
    options = []
    for line in text.splitlines():
        m = re.match(r"^\s+(?:(-\w), )?(--[\w-]+)(?: <(\w+)>)?\s", line)
        if m:
            options.append((m.group(1) or "", m.group(2), m.group(3) or ""))
    return options


def man_options(path):
    """(short, long, value) of each tagged paragraph of the OPTIONS section."""
    lines = open(path, encoding="utf-8").read().splitlines()
    options = []
    section = None
    for i, line in enumerate(lines):
        if line.startswith(".SH "):
            section = line[4:].strip().strip('"')
            continue
        if section != "OPTIONS" or line != ".TP" or i + 1 >= len(lines):
            continue
        tag = lines[i + 1]
        # Drop the macro, font escapes, quotes and roff's escaped hyphens.
        tag = re.sub(r"^\.\w+\s*", "", tag)
        tag = re.sub(r"\\f[BIRP]", "", tag).replace("\\-", "-").replace('"', "")
        words = [w for w in re.split(r"[\s,]+", tag) if w]
        short = next((w for w in words if re.fullmatch(r"-\w", w)), "")
        long = next((w for w in words if w.startswith("--")), "")
        value = next((w for w in words if not w.startswith("-")), "")
        options.append((short, long, value))
    return options


def version_mismatch(man_page, gridpack):
    """A message when the title line's version is not the program's, else None."""
    # "gridpack X.Y.Z", whatever the line may add after it.
    version = " ".join(subprocess.run([gridpack, "--version"], capture_output=True, text=True,
                                      check=True).stdout.split()[:2])
    title = next((line for line in open(man_page, encoding="utf-8").read().splitlines()
                  if line.startswith(".TH ")), None)
    if title is None:
        return "the man page has no .TH title line"
    if f'"{version}"' not in title:
        return f"the man page's title line {title!r} does not name {version!r}"
    return None


def main():
    man_page, gridpack = sys.argv[1], sys.argv[2]
    mismatch = version_mismatch(man_page, gridpack)
    if mismatch:
        print("FAIL: " + mismatch)
        return 1
    expected = help_options(gridpack)
    documented = man_options(man_page)
    if not expected:
        print(f"FAIL: no options read from {gridpack} --help")
        return 1
    if documented != expected:
        print("FAIL: the man page's options differ from --help")
        print("  --help:   ", expected)
        print("  man page: ", documented)
        return 1
    print(f"the man page documents the {len(expected)} options of --help")
    return 0


if __name__ == "__main__":
    sys.exit(main())
