#!/usr/bin/env python3
"""Runs scripts/check_layers.py on small source trees and checks what it finds."""
import os
import subprocess
import sys
import tempfile

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
CHECK = os.path.join(ROOT, "scripts", "check_layers.py")

MAP = """
side standins : */*standins*.cpp
lib base 0 : shell/os.* shell/log.*
lib work 1 base : work/*
lib nc 2 work base standins : nc/*
lib app 3 nc work base : shell/*
lib gui 4 app nc work base : ui/* */*_gui.cpp
"""

GOOD = {
    "shell/os.h": "",
    "shell/log.cpp": '#include "shell/os.h"\n',
    "work/work_model.h": '#include "shell/os.h"\n',
    "nc/interpreter.cpp": '#include "work/work_model.h"\n#include "shell/os.h"\n',
    "nc/standins.cpp": '#include "shell/settings.h"\n',  # a stand-in may include anything
    "shell/settings.h": "",
    "shell/settings.cpp": '#include "nc/interpreter.h"\n#include "shell/settings.h"\n',
    "nc/interpreter.h": "",
    "shell/startup_gui.cpp": '#include "ui/window.h"\n',
    "ui/window.h": "",
    "CMakeLists.txt": "target_link_libraries(paldex_app PUBLIC paldex_nc)\n",
}


def run(files, extra_map=""):
    with tempfile.TemporaryDirectory() as d:
        os.makedirs(os.path.join(d, "cmake"))
        with open(os.path.join(d, "cmake", "layers.txt"), "w") as f:
            f.write(MAP + extra_map)
        for rel, text in files.items():
            path = os.path.join(d, rel)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "w") as f:
                f.write(text)
        p = subprocess.run([sys.executable, CHECK, d], capture_output=True, text=True)
        return p.returncode, p.stdout


def with_files(**changes):
    files = dict(GOOD)
    for rel, text in changes.items():
        files[rel.replace("__", "/").replace("_DOT_", ".")] = text
    return files


CASES = [
    # (what, files, extra map lines, expected exit code, text the report must hold)
    ("a tree that keeps the order", GOOD, "", 0, "every include and link goes down"),
    ("a base file includes the application", with_files(shell__log_DOT_cpp='#include "shell/settings.h"\n'),
     "", 1, "shell/log.cpp:1: base includes shell/settings.h of app"),
    ("a lower library includes one it does not use",
     with_files(work__dmf_DOT_cpp='#include "nc/interpreter.h"\n'), "", 1, "work includes nc/interpreter.h of nc"),
    ("a known exception is allowed", with_files(work__dmf_DOT_cpp='#include "nc/interpreter.h"\n'),
     "except work/dmf.cpp nc/interpreter.h\nlink-except work nc\n", 0, "every include"),
    ("an exception that no longer occurs", GOOD, "except work/dmf.cpp nc/interpreter.h\n", 1, "no longer occurs"),
    ("a link exception without its include", GOOD, "link-except work nc\n", 1, "has no include exception"),
    ("a CMake file links upward",
     with_files(CMakeLists_DOT_txt="target_link_libraries(paldex_work PUBLIC paldex_base paldex_app)\n"),
     "", 1, "paldex_work links paldex_app"),
    ("the map lets a library use a higher one", GOOD, "lib extra 1 app : extra/*\n", 1, "upward"),
    ("a file of no library", with_files(runs__run_DOT_cpp=""), "", 1, "runs/run.cpp:1: belongs to no library"),
    ("a window file calls a loader kept behind its door",
     with_files(ui__files_DOT_cpp='void f() { work_load_stl(0, "a.stl", 0); }\n'),
     "nocall gui : work_load_stl\n", 1, "ui/files.cpp:1: gui calls work_load_stl"),
    ("the door itself may call it, and a comment names it freely",
     with_files(shell__door_DOT_cpp='void d() { work_load_stl(0, "a.stl", 0); }\n',
                ui__files_DOT_cpp='// never work_load_stl(...) here\nvoid f() { app_import_stl(); }\n'),
     "nocall gui : work_load_stl\n", 0, "every include"),
    ("a window-side file may include anything", with_files(work__paint_gui_DOT_cpp='#include "ui/window.h"\n'),
     "", 0, "every include"),
]


def main():
    failures = 0
    for what, files, extra, code, text in CASES:
        rc, out = run(files, extra)
        if rc != code or text not in out:
            failures += 1
            print(f"FAILED: {what}: exit {rc} (want {code}), output:\n{out}")
        else:
            print(f"ok: {what}")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
