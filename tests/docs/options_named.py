#!/usr/bin/env python3
"""Every option a program's --help lists is named in README.md or in a manual
page, and every --option the README or a manual page names for a program is
one its --help lists: an option added without a word of documentation, or
removed while the documents still offer it, fails here.

    options_named.py --readme README.md --man PAGE... --program NAME=PATH...

NAME is the program's name as the documents write it (mossfalcon, the
launcher; mossfalcon-verify; mossfalcon-board); PATH runs it with --help.

Which program an option in the documents belongs to:
- In a manual page, the one of ours named last before it in its sentence
  (a name inside parentheses counts only inside them), or else the page's
  own: mossfalcon(6) speaks for the verifier too, in its own section.
- In the README, an option in a command (a code span or a code line) that
  runs one of ours, after that program's name, is that program's; one in a
  command of anything else (cmake, ctest, systemctl) is not ours. Any other
  mention (`--seed N` alone, in prose) belongs to the program the section
  was last about, for the first direction; prose can change subject without
  naming one, so for the second it is enough that one of ours has it.
"""

import argparse
import re
import subprocess
import sys

# The README's own example of a mistyped option, which the launcher refuses.
# The entry is checked too: the README must still show it and no --help may
# list it.
NOT_OPTIONS = {("mossfalcon", "--verfy")}

OPTION = re.compile(r"(?<![\w-])--[a-z][a-z0-9]*(?:-[a-z0-9]+)*")
# A program of ours, with any directory before it. Not followed by '/': that
# is a folder (~/.local/state/mossfalcon/).
NAME = re.compile(r"(?<![\w.~$/-])((?:[\w.-]+/)*)(mossfalcon(?:-verify|-board)?)(?![\w/-])")
# A directory before the bare name means the game binary itself
# (build/mossfalcon), which takes no options: not the launcher.
GAME = "the game binary"


def program_named(match):
    directory, name = match.group(1), match.group(2)
    return GAME if directory and name == "mossfalcon" else name


# --help ------------------------------------------------------------------

def help_options(path):
    """The options a --help lists: those of its usage lines and those that
    begin a line of its option list; words such as '--option' in its prose
    are not options."""
    result = subprocess.run([path, "--help"], capture_output=True, text=True, timeout=30)
    if result.returncode != 0:
        sys.exit(f"{path} --help: exit status {result.returncode}\n{result.stderr}")
    options = set()
    in_usage = False
    for line in result.stdout.splitlines():
        if re.match(r"usage:", line, re.IGNORECASE):
            in_usage = True
        elif not (in_usage and line[:1].isspace()):
            in_usage = False
        if in_usage:
            options.update(OPTION.findall(line))
        elif re.match(r"\s+--", line):
            options.add(OPTION.search(line).group())
    return options


# Manual pages ---------------------------------------------------------------

def roff_arguments(text):
    return [quoted or bare
            for quoted, bare in re.findall(r'"([^"]*)"|(\S+)', text)]


def roff_unescape(text):
    text = re.sub(r"\\f(\(..|\[[^]]*\]|.)", "", text)
    text = text.replace(r"\(mu", "x").replace(r"\-", "-").replace(r"\&", "").replace(r"\e", "\\")
    return text.replace("\\ ", " ")


def roff_paragraphs(source):
    """The page's title program and its text, as paragraphs of plain text."""
    title, paragraphs, current = None, [], []
    for line in source.splitlines():
        if line.startswith(('.\\"', "'\\\"")):
            continue
        if line.startswith("."):
            request, _, rest = line[1:].partition(" ")
            if request == "TH":
                title = roff_arguments(rest)[0].lower()
            if request in ("TH", "SH", "SS", "TP", "PP", "P", "LP", "IP", "br"):
                paragraphs.append(" ".join(current))
                current = []
                if request in ("SH", "SS"):
                    paragraphs.append(roff_unescape(rest))
                continue
            words = roff_arguments(rest)
            # .B and .I set their words as text; .BR, .RB, .BI and the rest
            # alternate fonts between words written together.
            joiner = " " if request in ("B", "I") else ""
            current.append(roff_unescape(joiner.join(words)))
        else:
            current.append(roff_unescape(line))
    paragraphs.append(" ".join(current))
    if title is None:
        sys.exit("a manual page without .TH")
    return title, paragraphs


def man_options(path):
    """(program, option) for each option the page names."""
    with open(path, encoding="utf-8") as page:
        title, paragraphs = roff_paragraphs(page.read())
    found = []
    for paragraph in paragraphs:
        for sentence in re.split(r"(?<=[.!?])\s+", paragraph):
            names = [(m.start(), program_named(m)) for m in NAME.finditer(sentence)]
            for option in OPTION.finditer(sentence):
                owner = title
                for start, name in reversed(names):
                    if start < option.start() and in_same_parentheses(sentence, start,
                                                                     option.start()):
                        owner = name
                        break
                found.append((owner, option.group()))
    return title, found


def in_same_parentheses(text, start, end):
    depth = 0
    for char in text[start:end]:
        depth += {"(": 1, ")": -1}.get(char, 0)
        if depth < 0:
            return False
    return True


# README ----------------------------------------------------------------------

def readme_pieces(text):
    """The README as (section, kind, text) in order: kind 'code' for a code
    line or an inline code span, 'prose' for the text between."""
    pieces, paragraph = [], []
    section, fenced, previous_blank, previous_code = 0, False, True, False

    def end_paragraph():
        joined = " ".join(paragraph)
        for i, part in enumerate(joined.split("`")):
            pieces.append((section, "code" if i % 2 else "prose", part))
        paragraph.clear()

    for line in text.splitlines():
        if line.startswith("```"):
            end_paragraph()
            fenced = not fenced
            continue
        # An indented line is code after a blank line or more code; after
        # text it continues a list item.
        indented = not fenced and line.startswith("    ") and (previous_blank or previous_code)
        previous_code = indented
        if fenced or indented:
            end_paragraph()
            command = line.strip()
            if command.startswith("$ "):
                command = command[2:]
            command = re.sub(r"(^|\s)#\s.*$", "", command)
            pieces.append((section, "code", command))
        elif line.startswith("#"):
            end_paragraph()
            section += 1
        elif not line.strip():
            end_paragraph()
        else:
            paragraph.append(line.strip())
        previous_blank = not line.strip()
    end_paragraph()
    return pieces


def readme_options(path):
    """(program, option, certain) for each option the README names; certain
    when it sits in a command of that program."""
    with open(path, encoding="utf-8") as readme:
        pieces = readme_pieces(readme.read())
    found = []
    about, about_section = None, None
    for section, kind, text in pieces:
        if section != about_section:
            about, about_section = None, section
        names = [(m.start(), program_named(m)) for m in NAME.finditer(text)]
        first = re.sub(r"^[\s($]*(\w+=\S*\s+)*", "", text)
        foreign = kind == "code" and first and not first.startswith("-")
        for option in OPTION.finditer(text):
            before = [name for start, name in names if start < option.start()]
            if kind == "code" and before:
                found.append((before[-1], option.group(), True))
            elif not foreign:
                found.append((before[-1] if before else about, option.group(), False))
        if names:
            about = names[-1][1]
    return found


# The check ---------------------------------------------------------------------

def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--readme", required=True)
    parser.add_argument("--man", action="append", default=[])
    parser.add_argument("--program", action="append", default=[], metavar="NAME=PATH")
    arguments = parser.parse_args()

    helps = {}
    for entry in arguments.program:
        name, _, path = entry.partition("=")
        helps[name] = help_options(path)
        if not helps[name]:
            sys.exit(f"{path} --help lists no option: its text cannot be read")
    ours = set().union(*helps.values())

    problems = []
    # Where each (program, option) is named, for the first direction.
    named = {}
    for page in arguments.man:
        title, found = man_options(page)
        if not any(owner == title for owner, _ in found):
            problems.append(f"{page}: no option found for {title}: the page cannot be read")
        for owner, option in found:
            named.setdefault((owner, option), page)
            if owner in helps and option not in helps[owner]:
                problems.append(f"{page} names {option} for {owner}, "
                                f"which its --help does not list")
    for owner, option, certain in readme_options(arguments.readme):
        named.setdefault((owner, option), arguments.readme)
        if (owner, option) in NOT_OPTIONS:
            continue
        if certain and owner in helps and option not in helps[owner]:
            problems.append(f"{arguments.readme} runs {owner} with {option}, "
                            f"which its --help does not list")
        elif not certain and option not in ours:
            problems.append(f"{arguments.readme} names {option}"
                            f"{f' (about {owner})' if owner else ''}, "
                            f"which no --help lists")

    for owner, option in sorted(NOT_OPTIONS):
        if (owner, option) not in named:
            problems.append(f"{arguments.readme} no longer shows {owner} {option}: "
                            f"drop it from NOT_OPTIONS")
        if option in helps.get(owner, ()):
            problems.append(f"{owner} --help lists {option}, which the README shows "
                            f"as a mistyped option")

    for name, options in sorted(helps.items()):
        for option in sorted(options):
            if (name, option) not in named:
                problems.append(f"{name} --help lists {option}, which neither "
                                f"{arguments.readme} nor a manual page names for {name}")
        print(f"{name}: {' '.join(sorted(options))}")

    # A page names an option in its synopsis and again in its list.
    for problem in dict.fromkeys(problems):
        print("FAIL:", problem, file=sys.stderr)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
