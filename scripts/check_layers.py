#!/usr/bin/env python3
"""Checks the layer order of the sources against the layer map cmake/layers.txt.

Fails (exit 1) when
  - a product source file (every folder but tests/, bench/, tools/, build/) belongs to no library
    of the map,
  - a file includes a project header of a library its own library does not use (directly or
    through the libraries it uses): an include of a higher layer,
  - the map lets a library use one of the same or a higher rank, or a CMake file links a
    paldex_ library to one it may not use (a link upward),
  - a known exception of the map no longer occurs (so that the list only shrinks),
  - a file calls a function the map keeps from its library (a "nocall" line: the operation has
    its door in a lower layer, and callers above it use the door).
Prints each finding as "file:line: text". Usage: scripts/check_layers.py [source root]
"""
import fnmatch
import os
import re
import sys

SKIP_DIRS = {"tests", "bench", "tools", "build", "examples", "scripts", "cmake", ".git", ".ci"}
SOURCE_EXT = (".cpp", ".h")
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')
LINK = re.compile(r"target_link_libraries\s*\(\s*paldex_([a-z_]+)([^)]*)\)", re.S)


class Map:
    def __init__(self):
        self.libs = []        # (name, rank, uses, globs) in map order
        self.side = []        # (name, globs)
        self.rank = {}
        self.uses = {}
        self.excepts = set()  # (file, header)
        self.link_excepts = set()
        self.nocalls = []     # (library, functions)


def read_map(path):
    m = Map()
    errors = []
    for n, raw in enumerate(open(path, encoding="utf-8"), 1):
        line = raw.split("#", 1)[0].strip()
        if not line:
            continue
        words = line.split()
        where = f"{path}:{n}"
        if words[0] in ("lib", "side"):
            if ":" not in words:
                errors.append(f"{where}: no ':' before the globs")
                continue
            colon = words.index(":")
            head, globs = words[1:colon], words[colon + 1:]
            if words[0] == "side":
                m.side.append((head[0], globs))
                m.uses[head[0]] = []
                continue
            name, rank, uses = head[0], int(head[1]), head[2:]
            m.libs.append((name, rank, uses, globs))
            m.rank[name] = rank
            m.uses[name] = list(uses)
        elif words[0] == "except" and len(words) == 3:
            m.excepts.add((words[1], words[2]))
        elif words[0] == "nocall" and len(words) >= 4 and words[2] == ":":
            m.nocalls.append((words[1], words[3:]))
        elif words[0] == "link-except" and len(words) == 3:
            m.link_excepts.add((words[1], words[2]))
        else:
            errors.append(f"{where}: not a map line: {line}")
    return m, errors


def is_window_side(rel):
    base = os.path.splitext(os.path.basename(rel))[0]
    return base.endswith("_gui") or rel.startswith("ui/")


def library_of(m, rel):
    """The library a file belongs to: side libraries first, then the first lib line matching."""
    for name, globs in m.side:
        if any(fnmatch.fnmatch(rel, g) for g in globs):
            return name
    if is_window_side(rel):
        return "gui"
    for name, _rank, _uses, globs in m.libs:
        if any(fnmatch.fnmatch(rel, g) for g in globs):
            return name
    return None


def closure(m, name):
    seen, todo = set(), [name]
    while todo:
        n = todo.pop()
        for u in m.uses.get(n, []):
            if u not in seen:
                seen.add(u)
                todo.append(u)
    return seen


def product_files(root):
    for d, dirs, files in os.walk(root):
        rel_dir = os.path.relpath(d, root)
        if rel_dir == ".":
            dirs[:] = sorted(x for x in dirs if x not in SKIP_DIRS and not x.startswith("."))
            continue
        dirs.sort()
        for f in sorted(files):
            if f.endswith(SOURCE_EXT):
                yield os.path.join(rel_dir, f).replace(os.sep, "/")


def check_map(m, map_path):
    errors = []
    side = {s for s, _ in m.side}
    for name, rank, uses, _globs in m.libs:
        for u in uses:
            if u in side:
                continue
            if u not in m.rank:
                errors.append(f"{map_path}: {name} uses {u}, which the map does not name")
            elif m.rank[u] >= rank:
                errors.append(f"{map_path}: {name} (rank {rank}) uses {u} (rank {m.rank[u]}): upward")
    return errors


def check_includes(m, root):
    errors, used_excepts = [], set()
    side = {s for s, _ in m.side}
    for rel in product_files(root):
        lib = library_of(m, rel)
        if lib is None:
            errors.append(f"{rel}:1: belongs to no library of cmake/layers.txt")
            continue
        if lib in side:
            continue
        allowed = closure(m, lib) | {lib}
        text = open(os.path.join(root, rel), encoding="utf-8", errors="replace").read()
        for n, line in enumerate(text.splitlines(), 1):
            hit = INCLUDE.match(line)
            if not hit:
                continue
            header = hit.group(1)
            if not os.path.exists(os.path.join(root, header)):
                continue  # not a project header by its root path
            target = library_of(m, header)
            if target is None:
                if not header.startswith("resources/") or lib != "gui":
                    errors.append(f"{rel}:{n}: includes {header}, which belongs to no library")
                continue
            if target in side:
                errors.append(f"{rel}:{n}: includes {header}, a stand-in")
            elif target not in allowed:
                if (rel, header) in m.excepts:
                    used_excepts.add((rel, header))
                    continue
                errors.append(f"{rel}:{n}: {lib} includes {header} of {target}, a layer it may not use")
    for rel, header in sorted(m.excepts - used_excepts):
        errors.append(f"cmake/layers.txt: exception '{rel} {header}' no longer occurs: remove it")
    needed = {(library_of(m, rel), library_of(m, header)) for rel, header in used_excepts}
    for a, b in sorted(m.link_excepts - needed):
        errors.append(f"cmake/layers.txt: link exception '{a} {b}' has no include exception: remove it")
    return errors


CALL = re.compile(r"\b([A-Za-z_][A-Za-z0-9_]*)\s*\(")


def check_calls(m, root):
    """Calls of the functions a nocall line keeps from a library, outside comments."""
    errors = []
    for rel in product_files(root):
        lib = library_of(m, rel)
        banned = {f for name, funcs in m.nocalls if name == lib for f in funcs}
        if not banned:
            continue
        text = open(os.path.join(root, rel), encoding="utf-8", errors="replace").read()
        for n, line in enumerate(text.splitlines(), 1):
            code = line.split("//", 1)[0]
            for hit in CALL.finditer(code):
                if hit.group(1) in banned:
                    errors.append(f"{rel}:{n}: {lib} calls {hit.group(1)}, which only its door below may call")
    return errors


def check_links(m, root):
    errors = []
    side = {s for s, _ in m.side}
    for d, dirs, files in os.walk(root):
        rel_dir = os.path.relpath(d, root)
        dirs[:] = [x for x in dirs if x not in ("build", ".git")]
        for f in files:
            if f != "CMakeLists.txt" and not f.endswith(".cmake"):
                continue
            rel = os.path.normpath(os.path.join(rel_dir, f)).replace(os.sep, "/")
            text = open(os.path.join(d, f), encoding="utf-8", errors="replace").read()
            for hit in LINK.finditer(text):
                lib = hit.group(1)
                if lib not in m.rank:
                    continue
                allowed = closure(m, lib) | {lib} | {b for a, b in m.link_excepts if a == lib}
                for target in re.findall(r"\bpaldex_([a-z_]+)\b", hit.group(2)):
                    if target in m.rank and target not in allowed and target not in side:
                        n = text.count("\n", 0, hit.start()) + 1
                        errors.append(f"{rel}:{n}: paldex_{lib} links paldex_{target}, a layer it may not use")
    return errors


def main():
    root = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), ".."))
    map_path = os.path.join(root, "cmake", "layers.txt")
    m, errors = read_map(map_path)
    errors += check_map(m, "cmake/layers.txt")
    errors += check_includes(m, root)
    errors += check_links(m, root)
    errors += check_calls(m, root)
    for e in errors:
        print(e)
    if errors:
        print(f"check_layers: {len(errors)} finding(s); the layer map is cmake/layers.txt")
        return 1
    print("check_layers: every include and link goes down the layers")
    return 0


if __name__ == "__main__":
    sys.exit(main())
