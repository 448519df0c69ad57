#!/usr/bin/python3
"""The manual pages follow the programs: every option and command that `tamboro --help` and
`tamboro-cli --help` list has its entry in the page of its program, every environment variable
a help text names is in that page's ENVIRONMENT section, and so is every variable the program
reads (a string literal of the variable's name alone in src/ or tools/, as getenv takes it)."""

import os
import re
import subprocess
import sys

SOURCE = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
MAN = os.path.join(SOURCE, "data", "man")
VARIABLE = re.compile(r"\$?\b((?:TAMBORO|XDG)_[A-Z0-9_]+)\b")


def help_text(build, program):
    return subprocess.run([os.path.join(build, program), "--help"], check=True,
                          capture_output=True, text=True).stdout


def page(name):
    """The page's text with roff's escapes for the minus and the fonts taken out, by section."""
    with open(os.path.join(MAN, name)) as f:
        text = re.sub(r"\\f[BIRP]", "", f.read()).replace("\\-", "-")
    sections = {}
    current = ""
    for line in text.splitlines():
        heading = re.match(r'\.SH\s+"?([^"]*)"?', line)
        if heading:
            current = heading.group(1).strip()
        sections.setdefault(current, []).append(line)
    return {title: "\n".join(lines) for title, lines in sections.items()}


def entries(section):
    """The words that open a tagged paragraph (.TP, then .B/.BR names) of a section."""
    lines = section.splitlines()
    tags = set()
    for before, line in zip(lines, lines[1:]):
        if before.startswith(".TP") and re.match(r"\.(B|BR|BI)\s", line):
            tags.update(w.strip('",') for w in line.split()[1:])
    return tags


def variables_read():
    """The variables whose names the sources quote alone, as getenv() is called with them."""
    found = set()
    for folder in ("src", "tools"):
        for root, _, files in os.walk(os.path.join(SOURCE, folder)):
            for name in files:
                if name.endswith((".cpp", ".h")):
                    with open(os.path.join(root, name), errors="replace") as f:
                        found.update(re.findall(r'"((?:TAMBORO|XDG)_[A-Z0-9_]+)[="]', f.read()))
    return found


def options_of(text):
    return set(re.findall(r"(?<![\w-])(--?[a-z][a-z-]*)", text))


def check_program(build, failures):
    text = help_text(build, "tamboro")
    sections = page("tamboro.1")
    for option in options_of(text):
        if option not in entries(sections.get("OPTIONS", "")):
            failures.append("tamboro.1: no OPTIONS entry for " + option)
    environment = entries(sections.get("ENVIRONMENT", ""))
    named = set(VARIABLE.findall(text))
    read = variables_read()
    assert read >= {"TAMBORO_AUDIO", "XDG_DATA_HOME"}, "no variables found in the sources"
    for variable in sorted(named | read):
        if variable not in environment:
            failures.append("tamboro.1: no ENVIRONMENT entry for " + variable)


def check_cli(build, failures):
    text = help_text(build, "tamboro-cli")
    sections = page("tamboro-cli.1")
    whole = "\n".join(sections.values())
    commands = set(re.findall(r"^(?:usage:)?\s+tamboro-cli ([a-z][a-z-]*)", text, re.M))
    assert {"render", "import-kit"} <= commands, "no commands in the help: " + text
    listed = entries(sections.get("COMMANDS", ""))
    synopsis = sections.get("SYNOPSIS", "")
    for command in sorted(commands):
        if command not in listed:
            failures.append("tamboro-cli.1: no COMMANDS entry for " + command)
        if not re.search(r"^\.B tamboro-cli " + re.escape(command) + "$", synopsis, re.M):
            failures.append("tamboro-cli.1: no SYNOPSIS line for " + command)
    for option in sorted(options_of(text)):
        if not re.search(r"(?<![\w-])" + re.escape(option) + r"(?![\w-])", whole):
            failures.append("tamboro-cli.1: never names " + option)
    environment = entries(sections.get("ENVIRONMENT", ""))
    for variable in sorted(set(VARIABLE.findall(text))):
        if variable not in environment:
            failures.append("tamboro-cli.1: no ENVIRONMENT entry for " + variable)


def main(build):
    failures = []
    check_program(build, failures)
    check_cli(build, failures)
    for failure in failures:
        print(failure)
    if not failures:
        print("ok: the manual pages name every option, command and variable of the programs")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build")))
