#!/usr/bin/env python3
"""Runs english_box_texts.py on small source trees and checks what it finds."""
import os
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
CHECK = os.path.join(HERE, "english_box_texts.py")
FOLDERS = ("shell", "work", "definitions", "nc", "cutting", "runs", "view", "ui")
JAPANESE = "\u8b66\u544a"  # a Japanese word


def run(files, folders=FOLDERS):
    with tempfile.TemporaryDirectory() as d:
        for folder in folders:
            os.makedirs(os.path.join(d, folder))
        for rel, text in files.items():
            with open(os.path.join(d, rel), "w", encoding="utf-8") as f:
                f.write(text)
        p = subprocess.run([sys.executable, CHECK, d], capture_output=True, text=True)
        return p.returncode, p.stdout


ENGLISH = {"ui/a.cpp": 'void f() { ui_warn(dlg, "Set the count.", "Error"); }\n'}

CASES = [
    # (what, files, folders, expected exit code, text the report must hold)
    ("an English text", ENGLISH, FOLDERS, 0, "1 message box calls checked"),
    ("a Japanese text shown whatever the language",
     {"ui/a.cpp": 'void f() {\n  MessageBoxA(w, "%s", "x", 0);\n}\n' % JAPANESE}, FOLDERS, 1,
     "no English text: ui/a.cpp:2"),
    ("a Japanese text chosen by the language in the call",
     {"runs/a.cpp": 'void f() { app_message_box(w, g_english_ui ? "Warning" : "%s", p, 0); }\n' % JAPANESE},
     FOLDERS, 0, "1 message box calls checked"),
    ("a Japanese text in the else of an if on the language",
     {"ui/a.cpp": 'void f() {\n  if (g_english_ui) ui_warn(d, "Warning", "W");\n  else ui_warn(d, "%s", "W");\n}\n'
                  % JAPANESE}, FOLDERS, 0, "2 message box calls checked"),
    ("a Japanese text in the else of an if on something else",
     {"ui/a.cpp": 'void f() {\n  if (n < 2) ui_warn(d, "Warning", "W");\n  else ui_warn(d, "%s", "W");\n}\n'
                  % JAPANESE}, FOLDERS, 1, "no English text: ui/a.cpp:3"),
    ("a Japanese text in a comment beside the call",
     dict(ENGLISH, **{"shell/b.cpp": '// ui_warn(d, "%s", "W") was the old text\nint x;\n' % JAPANESE}),
     FOLDERS, 0, "1 message box calls checked"),
    ("a tree without any call", {"ui/a.cpp": "int x;\n"}, FOLDERS, 1, "the scan checks nothing"),
    ("a folder missing", ENGLISH, tuple(f for f in FOLDERS if f != "nc"), 1, "no folder nc"),
]


def main():
    failures = 0
    for what, files, folders, code, text in CASES:
        rc, out = run(files, folders)
        if rc != code or text not in out:
            failures += 1
            print(f"FAILED: {what}: exit {rc} (want {code}), output:\n{out}")
        else:
            print(f"ok: {what}")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
