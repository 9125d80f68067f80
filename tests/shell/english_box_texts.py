#!/usr/bin/env python3
"""Every message box the program shows in its English interface has an English text.

Scans the program's sources for the calls that show a box (MessageBoxA, app_message_box,
app_show_message and the dialogs' ui_warn) and fails for a call that passes a text literal with
bytes outside ASCII (a Japanese text) unless the statement chooses by the interface language:
the call itself, or the `if` whose `else` branch it is, reads g_english_ui. A text passed by name
is not judged here (its table or its caller is, where that shows a box).

  english_box_texts.py SOURCE_ROOT    -> prints each offending call, exit 1 when there is one
                                         (or when a folder is missing or no call was found:
                                         a scan of nothing proves nothing)
"""
import os
import re
import sys

CALLS = re.compile(r'\b(MessageBoxA|app_message_box|app_show_message|ui_warn)\s*\(')
FOLDERS = ("shell", "work", "definitions", "nc", "cutting", "runs", "view", "ui")


def strip_comments(text):
    # Keeps string literals and line numbers; removes // and /* */ comments.
    out, i, n = [], 0, len(text)
    while i < n:
        c = text[i]
        if c == '"' or c == "'":
            j = i + 1
            while j < n and text[j] != c:
                j += 2 if text[j] == '\\' else 1
            out.append(text[i:j + 1])
            i = j + 1
        elif text.startswith("//", i):
            j = text.find("\n", i)
            i = n if j < 0 else j
        elif text.startswith("/*", i):
            j = text.find("*/", i + 2)
            seg = text[i:n if j < 0 else j + 2]
            out.append("\n" * seg.count("\n"))
            i = n if j < 0 else j + 2
        else:
            out.append(c)
            i += 1
    return "".join(out)


def call_end(text, open_paren):
    depth, i = 0, open_paren
    while i < len(text):
        c = text[i]
        if c == '"':
            i += 1
            while i < len(text) and text[i] != '"':
                i += 2 if text[i] == '\\' else 1
        elif c == '(':
            depth += 1
        elif c == ')':
            depth -= 1
            if depth == 0:
                return i
        i += 1
    return len(text) - 1


def statement_start(text, at):
    i = at
    while i > 0 and text[i - 1] not in ';{}':
        i -= 1
    return i


def non_ascii_literals(segment):
    return [m.group(0) for m in re.finditer(r'"(?:\\.|[^"\\])*"', segment)
            if any(ord(ch) > 127 for ch in m.group(0))]


def check_file(path, display):
    """The offending calls of one file, and the number of calls it has."""
    text = strip_comments(open(path, encoding="utf-8", errors="replace").read())
    found, calls = [], 0
    for m in CALLS.finditer(text):
        if text[:m.start()].rstrip().endswith(("void", "int", "static")):
            continue  # the definition of ui_warn itself
        calls += 1
        end = call_end(text, m.end() - 1)
        start = statement_start(text, m.start())
        statement = text[start:end + 1]
        if not non_ascii_literals(text[m.start():end + 1]):
            continue
        context = statement
        if statement.lstrip().startswith("else"):
            # The if branch before this else: the statement before it.
            before = statement_start(text, start - 1)
            context = text[before:start] + statement
        if "g_english_ui" in context:
            continue
        line = text.count("\n", 0, m.start()) + 1
        found.append("%s:%d: %s" % (display, line, " ".join(statement.split())[:160]))
    return found, calls


def main():
    root = sys.argv[1]
    found, calls = [], 0
    for folder in FOLDERS:
        top = os.path.join(root, folder)
        if not os.path.isdir(top):
            print("no folder %s under %s" % (folder, root))
            return 1
        for dirpath, _, names in os.walk(top):
            for name in sorted(names):
                if name.endswith(".cpp"):
                    path = os.path.join(dirpath, name)
                    here, n = check_file(path, os.path.relpath(path, root))
                    found += here
                    calls += n
    for f in found:
        print("no English text:", f)
    if calls == 0:
        print("no message box call found: the scan checks nothing")
        return 1
    print("%d message box calls checked" % calls)
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())
