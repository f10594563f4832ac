"""Every control of the game's one list (game/controls.h, printed as JSON by
print_controls) is documented as it is there: a row of a README table, an
entry of the man page and a line of the launcher's help. A control added,
renamed or changed in the code and not in the documents fails here.

    controls_documented.py PRINT_CONTROLS README MAN LAUNCHER
"""
import json
import re
import subprocess
import sys


def plain(text):
    """Whitespace collapsed, roff's escapes and markdown's backticks gone."""
    text = text.replace("\\-", "-").replace("\\&", "").replace("`", "")
    return " ".join(text.split())


def man_text(source):
    lines = []
    for line in source.splitlines():
        if line.startswith((".TP", ".PP", ".SH", ".RS", ".RE")):
            lines.append("|")
        elif line.startswith((".B ", ".I ", ".BI ", ".IR ", ".BR ")):
            lines.append(line.split(" ", 1)[1].replace('"', ""))
        else:
            lines.append(line)
    return plain("\n".join(lines))


def main():
    printer, readme_file, man_file, launcher = sys.argv[1:5]
    lists = json.loads(subprocess.run([printer], check=True, capture_output=True, text=True).stdout)
    readme = open(readme_file, encoding="utf-8").read()
    rows = {plain(line) for line in readme.splitlines() if line.startswith("|")}
    man = man_text(open(man_file, encoding="utf-8").read())
    help_text = plain(subprocess.run([launcher, "--help"], check=True, capture_output=True,
                                     text=True).stdout)
    missing = []
    for kind in ("game", "viewer"):
        for control in lists[kind]:
            entry = plain(control["input"]) + " " + plain(control["action"])
            if plain(f"| {control['input']} | {control['action']} |") not in rows:
                missing.append(f"README.md has no row '| {control['input']} | {control['action']} |'")
            if entry not in man:
                missing.append(f"{man_file} has no entry '{entry}'")
            if entry not in help_text:
                missing.append(f"the launcher's --help has no line '{entry}'")
    for problem in missing:
        print(problem)
    if missing:
        sys.exit(1)
    print(f"{len(lists['game'])} game and {len(lists['viewer'])} viewer controls documented")


if __name__ == "__main__":
    main()
