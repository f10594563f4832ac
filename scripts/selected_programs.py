"""The programs of the build BUILD a test selection needs, so that
`bash scripts/test.sh -R NAME` builds those rather than everything.

  selected_programs.py BUILD listing            the programs ctest runs to list
                                                 the cases of a program whose
                                                 cases are tests of their own
  selected_programs.py BUILD known NAME...      those of the names that BUILD
                                                 has (the sanitizer build leaves
                                                 some out)
  selected_programs.py BUILD selection ARG...   the game's programs, and each
                                                 selected test's program and every
                                                 program of the build its command
                                                 names; nothing at all (build
                                                 everything) when a selected test
                                                 is a script, which may start any

Target names, one a line. Read before the build: the test files CMake wrote
and Ninja's list of what it builds.
"""
import json
import os
import re
import subprocess
import sys

GAME_PROGRAMS = ["mossfalcon", "mossfalcon-verify", "mossfalcon-board"]


def executables(build):
    """Each linked program's file name -> its target."""
    listing = subprocess.run(["ninja", "-C", build, "-t", "targets", "all"], check=True,
                             capture_output=True, text=True).stdout
    programs = {}
    for line in listing.splitlines():
        match = re.match(r"(\S+): \w+_EXECUTABLE_LINKER__(.+)_[A-Za-z]+$", line)
        if match:
            programs[os.path.basename(match.group(1))] = match.group(2)
    return programs


def test_files(build):
    for directory, _, files in os.walk(build):
        if "CTestTestfile.cmake" in files:
            yield open(os.path.join(directory, "CTestTestfile.cmake"), encoding="utf-8").read()


def listing_programs(build):
    names = set()
    for text in test_files(build):
        names.update(re.findall(r"/([^/\"]+)\[\d+\]_include\.cmake", text))
    return sorted(names)


def commands(build):
    """Each test CMake added -> its command's first word, as written: ctest
    names no command for a program not built yet."""
    first = {}
    for text in test_files(build):
        for name, word in re.findall(r'^add_test\(\[=\[(.*?)\]=\] "([^"]*)"', text, re.M):
            first[name] = word
    return first


def selection_programs(build, arguments):
    programs = executables(build)
    shown = subprocess.run(["ctest", "--test-dir", build, "--show-only=json-v1", *arguments],
                           check=True, capture_output=True, text=True).stdout
    added = commands(build)
    needed = set(GAME_PROGRAMS)
    for test in json.loads(shown).get("tests", []):
        command = test.get("command") or [added.get(test["name"], "")]
        if os.path.basename(command[0]) not in programs:
            return []
        needed.update(programs[os.path.basename(word)] for word in command
                      if os.path.basename(word) in programs)
    return sorted(needed)


def main():
    build, mode, arguments = sys.argv[1], sys.argv[2], sys.argv[3:]
    if mode == "listing":
        names = listing_programs(build)
    elif mode == "known":
        targets = set(executables(build).values())
        names = [name for name in arguments if name in targets]
    else:
        names = selection_programs(build, arguments)
    for name in names:
        print(name)


if __name__ == "__main__":
    main()
