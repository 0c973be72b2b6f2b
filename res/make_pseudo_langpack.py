#!/usr/bin/env python3
"""Writes res/pseudo.langpack.txt, a language file for the host that
translates every text Korvane shows into a marked pseudo-translation:
"Delete" becomes "{{Delete}}", "Searching for: %s" becomes
"{{Searching for: %s}}" (the conversions stay as they are). A window that
shows a text without the marks shows one that never went through the
language pack; translation_test.cpp looks for such texts.

The English texts are collected from
  - the resource script: dialog captions, control texts, menu items;
  - the plug-in's sources: the literals handed to Translate,
    TranslatedFormat, ShowError and the Find dialog's SetButtonText, the tables of column titles and icon
    descriptions, and the text constants named ...Title or ...Format;
  - TEXTS_BUILT_AT_RUN_TIME below, for texts the code puts together first.

Standard library only; the output is the same on every run.

    python3 res/make_pseudo_langpack.py
"""

import os
import re

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
PLUGIN_FOLDERS = ["plugin", "db", "ui", "ops", "transfer", "search", "watch", "config", "compare", "undo"]
OUTPUT = os.path.join(ROOT, "res", "pseudo.langpack.txt")

MARK_OPEN = "{{"
MARK_CLOSE = "}}"

# The edit dialog's caption is formatted from the type's name before it is
# translated ("Edit %s value", "New %s value"), so each result is a text.
TEXTS_BUILT_AT_RUN_TIME = [
    "%s %s value" % (verb, type_name)
    for verb in ("Edit", "New")
    for type_name in ("BYTE", "WORD", "DWORD", "STRING")
]

RC_TEXT_LINE = re.compile(r'^\s*(CAPTION|CONTROL|MENUITEM|POPUP)\s+"')
C_LITERAL = re.compile(r'"((?:[^"\\]|\\.)*)"')
CALL_TOKENS = ("Translate(", "TranslatedFormat(", "ShowError(", "SetButtonText(", "UndoLabel(")
TEXT_CONSTANT = re.compile(r'const char\s*(?:\*\s*(?:const\s+)?)?(k\w*(?:Title|Format)|original)\s*(?:\[\])?\s*=\s*"')
TABLE_START = re.compile(r'const (ListColumn|TreeIcon) k\w+\[\]')


def rc_string(line):
    """The first quoted text of a resource script line ("" is a quote)."""
    start = line.index('"') + 1
    text = []
    i = start
    while i < len(line):
        if line[i] == '"':
            if i + 1 < len(line) and line[i + 1] == '"':
                text.append('"')
                i += 2
                continue
            break
        if line[i] == "\\" and i + 1 < len(line) and line[i + 1] == "\\":
            text.append("\\")
            i += 2
            continue
        # A menu item's "\t" sets its key apart, as the resource compiler reads it.
        if line[i] == "\\" and i + 1 < len(line) and line[i + 1] == "t":
            text.append("\t")
            i += 2
            continue
        text.append(line[i])
        i += 1
    return "".join(text)


def c_string(body):
    """The text of a C literal's body."""
    escapes = {"n": "\n", "r": "\r", "t": "\t", "\\": "\\", '"': '"', "'": "'"}
    out = []
    i = 0
    while i < len(body):
        if body[i] == "\\" and i + 1 < len(body) and body[i + 1] in escapes:
            out.append(escapes[body[i + 1]])
            i += 2
        else:
            out.append(body[i])
            i += 1
    return "".join(out)


def resource_texts():
    with open(os.path.join(ROOT, "res", "korvane.rc"), encoding="latin-1") as rc:
        for line in rc:
            if RC_TEXT_LINE.match(line):
                yield rc_string(line)


def source_files():
    for folder in PLUGIN_FOLDERS:
        for base, _, names in sorted(os.walk(os.path.join(ROOT, folder))):
            for name in sorted(names):
                if name.endswith(".cpp"):
                    yield os.path.join(base, name)


def source_texts():
    for path in source_files():
        in_table = False
        with open(path, encoding="latin-1") as source:
            for line in source:
                if TABLE_START.search(line):
                    in_table = True
                if in_table:
                    for body in C_LITERAL.findall(line):
                        yield c_string(body)
                    if "};" in line:
                        in_table = False
                    continue
                if TEXT_CONSTANT.search(line):
                    yield c_string(C_LITERAL.findall(line)[0])
                    continue
                for token in CALL_TOKENS:
                    at = line.find(token)
                    if at >= 0:
                        for body in C_LITERAL.findall(line[at:]):
                            yield c_string(body)
                        break


def escaped(text):
    """A text as one line of the language file."""
    return text.replace("\\", "\\\\").replace("\n", "\\n").replace("\r", "\\r").replace("\t", "\\t")


def main():
    texts = []
    seen = set()
    for text in list(resource_texts()) + list(source_texts()) + TEXTS_BUILT_AT_RUN_TIME:
        if text and text not in seen:
            seen.add(text)
            texts.append(text)
    lines = [
        "; Korvane's pseudo-translation: every text the plug-in shows, marked",
        "; %s...%s. Made by res/make_pseudo_langpack.py; run it again after" % (MARK_OPEN, MARK_CLOSE),
        "; a text is added or changed.",
        "",
    ]
    for text in texts:
        lines.append("[%s]" % escaped(text))
        lines.append(escaped(MARK_OPEN + text + MARK_CLOSE))
    with open(OUTPUT, "w", encoding="latin-1", newline="\r\n") as out:
        out.write("\n".join(lines) + "\n")
    print("%d texts written to %s" % (len(texts), os.path.relpath(OUTPUT, ROOT)))


if __name__ == "__main__":
    main()
