#!/usr/bin/env python3
"""The README's quick commands, run exactly as it writes them, from the
repository root, with the build tree's programs first on the PATH.

    readme_commands.py README ROOT NAME=PATH...

NAME=PATH puts the program PATH on the PATH as NAME (the launcher is the
build tree's packaging/mossfalcon; the game binary build/mossfalcon must not
stand in for it).

Each command must still stand in the README as a command (a code line, after
any '$ ' prompt and before any '# comment', or a code span of its own), so
that an edited command fails here instead of leaving this test running one
the README no longer shows. Where the README prints a command's output
after it ('$ command', then its lines), that is the output expected;
otherwise the row names what the README promises of it.
"""

import os
import re
import shutil
import subprocess
import sys
import tempfile

# What the README prints after the command, to the next '$ ' line or the
# block's end.
AS_SHOWN = "as the README shows it"

# (command, exit status, expected standard output, or words that standard
# output or standard error must hold)
COMMANDS = [
    ("mossfalcon-verify replays/clear-seed-7.txt", 0, AS_SHOWN),
    ("mossfalcon-verify replays/game-over-and-again.txt", 0, AS_SHOWN),
    ("mossfalcon-verify --json replays/clear-seed-7.txt", 0, AS_SHOWN),
    ("mossfalcon-verify --splits replays/clear-seed-7.txt", 0, AS_SHOWN),
    # "says the rest": the options and the exit statuses.
    ("mossfalcon-verify --help", 0, ("stdout", ["--json", "--trace", "--seed", "Exit status"])),
    # "the options, the controls and where files live"
    ("mossfalcon --help", 0, ("stdout", ["--watch", "--verify", "Controls:", "Files, in"])),
    # "is refused, naming the nearest one"
    ("mossfalcon --verfy run.txt", 2, ("stderr", ["--verify"])),
]


def readme_commands(text):
    """Every command the README shows, each with the lines it prints after
    it when it is shown at a '$ ' prompt (None otherwise)."""
    commands = []
    lines = text.splitlines()
    fenced = False
    for i, line in enumerate(lines):
        if line.startswith("```"):
            fenced = not fenced
            continue
        if fenced or line.startswith("    "):
            stripped = line.strip()
            shown = None
            if stripped.startswith("$ "):
                stripped = stripped[2:]
                shown = []
                for after in lines[i + 1:]:
                    if not after.startswith("    ") or after.strip().startswith("$ "):
                        break
                    shown.append(after[4:])
            commands.append((re.sub(r"\s+#\s.*$", "", stripped), shown))
    # Code spans may break across lines of a paragraph.
    for paragraph in re.split(r"\n\s*\n", text):
        for span in re.findall(r"`([^`]+)`", paragraph):
            commands.append((re.sub(r"\s+", " ", span), None))
    return commands


def indented(lines):
    return "".join(f"    {line}\n" for line in lines)


def main():
    readme, root, programs = sys.argv[1], sys.argv[2], sys.argv[3:]
    with open(readme, encoding="utf-8") as file:
        shown = readme_commands(file.read())
    failures = 0
    with tempfile.TemporaryDirectory() as scratch:
        bin_dir = os.path.join(scratch, "bin")
        os.mkdir(bin_dir)
        for entry in programs:
            name, _, program = entry.partition("=")
            os.symlink(os.path.abspath(program), os.path.join(bin_dir, name))
        path = os.pathsep.join([bin_dir, os.environ.get("PATH", "")])
        # The launcher writes nothing for these, and never would in the real home.
        environment = dict(os.environ, PATH=path, XDG_STATE_HOME=scratch)
        for command, status, expected in COMMANDS:
            matches = [lines for text, lines in shown if text == command]
            program = shutil.which(command.split()[0], path=path)
            problem = None
            if not matches:
                problem = "the README no longer shows this command"
            elif expected is AS_SHOWN and all(lines is None for lines in matches):
                problem = "the README no longer shows this command's output"
            elif program is None or os.path.dirname(program) != bin_dir:
                problem = f"it would run {program or 'nothing'}, not the build tree's"
            if problem:
                print(f"FAIL: {command}: {problem}", file=sys.stderr)
                failures += 1
                continue
            result = subprocess.run(command, shell=True, cwd=root, env=environment,
                                    capture_output=True, text=True, timeout=30)
            if expected is AS_SHOWN:
                want = next(lines for lines in matches if lines is not None)
                missing = [] if result.stdout.splitlines() == want else [
                    "standard output as the README shows it:\n" + indented(want)]
            else:
                stream, words = expected
                text = result.stdout if stream == "stdout" else result.stderr
                missing = [f"{word!r} on {stream}\n" for word in words if word not in text]
            if result.returncode != status:
                missing.insert(0, f"exit status {status}, not {result.returncode}\n")
            if missing:
                failures += 1
                print(f"FAIL: {command}: expected\n" + "".join(f"  {m}" for m in missing) +
                      "  standard output:\n" + indented(result.stdout.splitlines()[:12]) +
                      "  standard error:\n" + indented(result.stderr.splitlines()[:12]),
                      file=sys.stderr, end="")
            else:
                print(f"ok: {command}")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
