#!/usr/bin/python3
"""Fails when an include runs upward through the app's layers, forms a circle, names a project header in
angle brackets or names a header that does not exist.

The app's folders are layered, lowest first: common, platform, localization, data, engine, export,
shell, then workspace, backup and account side by side, then root (the app's root and auth gate, where
they meet), then host. A file may include files of its own
layer and of the layers below it, never of one above. The native engine (native/folioforge) sits below
them all and includes nothing of the app. Every folder of app/ must have its place in the order.

Inside app/workspace/ the subfolders (the document, the controllers, the services, the models and the
panels) sit below the top level, where the screen state that owns them lives: a file of a subfolder never
includes one of the top level.

Two files that share a name but for the suffix (x.h and x.cpp) are one unit; no unit may reach itself again
through the includes of its files. A quoted include names a file next to the including one or under an
include root (a header CMake generates is found by its template, the same name with ".in"); a project header
is always included with quotes.
"""

import re
import sys
from pathlib import Path

LAYERS = [
    ["common"],
    ["platform"],
    ["localization"],
    ["data"],
    ["engine"],
    ["export"],
    ["shell"],
    ["workspace", "backup", "account"],
    ["root"],
    ["host"],
]
NATIVE_RANK = -1
RANKS = {folder: rank for rank, folders in enumerate(LAYERS) for folder in folders}
SOURCE_SUFFIXES = {".h", ".hpp", ".cpp", ".cc"}
INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"', re.MULTILINE)
ANGLE_INCLUDE = re.compile(r'^\s*#\s*include\s*<([^>]+)>', re.MULTILINE)


def layer_of(root, path):
    """The layer's name and rank of a file of app/, host/ or native/folioforge; None for other files."""
    relative = path.relative_to(root)
    parts = relative.parts
    if parts[:2] == ("native", "folioforge"):
        return "native/folioforge", NATIVE_RANK
    if parts[0] == "host":
        return "host", RANKS["host"]
    if parts[0] == "app" and len(parts) > 2:
        folder = parts[1]
        if folder not in RANKS:
            raise LookupError(f"app/{folder} has no place in the layer order of {Path(__file__).name}")
        return f"app/{folder}", RANKS[folder]
    return None


def include_roots(root):
    native = root / "native" / "folioforge"
    return [root / "app", native / "include", native / "codec", native / "deflate", native / "support",
            native / "src"]


def resolve(including, name, roots):
    """The file a quoted include names, or the template a generated header is made from; None if neither."""
    return resolve_in(name, [including.parent, *roots])


def resolve_in(name, bases):
    for base in bases:
        candidate = (base / name).resolve()
        if candidate.is_file():
            return candidate
        template = candidate.with_name(candidate.name + ".in")
        if template.is_file():
            return template
    return None


def project_files(root):
    """Every source file of app/, host/ and native/folioforge with its layer."""
    for top in ("app", "host", "native"):
        for path in sorted((root / top).rglob("*")):
            if path.suffix not in SOURCE_SUFFIXES or not path.is_file():
                continue
            layer = layer_of(root, path)
            if layer is not None:
                yield path, layer


def reaches_workspace_top_level(root, path, target_path):
    """Whether a file of a subfolder of app/workspace/ includes a file of app/workspace/'s top level."""
    source = path.relative_to(root).parts
    target = target_path.relative_to(root).parts
    return source[:2] == target[:2] == ("app", "workspace") and len(source) > 3 and len(target) == 3


def line_of(text, match):
    return text.count("\n", 0, match.start()) + 1


def unit_of(root, path):
    """x.h and x.cpp are one unit, named by their path without the suffix."""
    return str(path.relative_to(root).with_suffix(""))


def circles(graph):
    """The units of each include circle (strongly connected parts of more than one unit), sorted."""
    index, low, stack, on_stack, found = {}, {}, [], set(), []

    def visit(unit):
        index[unit] = low[unit] = len(index)
        stack.append(unit)
        on_stack.add(unit)
        for other in sorted(graph.get(unit, ())):
            if other not in index:
                visit(other)
                low[unit] = min(low[unit], low[other])
            elif other in on_stack:
                low[unit] = min(low[unit], index[other])
        if low[unit] == index[unit]:
            part = []
            while True:
                member = stack.pop()
                on_stack.discard(member)
                part.append(member)
                if member == unit:
                    break
            if len(part) > 1:
                found.append(sorted(part))

    for unit in sorted(graph):
        if unit not in index:
            visit(unit)
    return sorted(found)


def violations(root):
    roots = include_roots(root)
    found = []
    graph = {}
    for path, source in project_files(root):
        text = path.read_text(encoding="utf-8")
        where = path.relative_to(root)
        unit = unit_of(root, path)
        graph.setdefault(unit, set())
        for match in ANGLE_INCLUDE.finditer(text):
            target_path = resolve_in(match.group(1), roots)
            if target_path is not None and root in target_path.parents:
                found.append(f"{where}:{line_of(text, match)}: includes the project header {match.group(1)} "
                             f"in angle brackets")
        for match in INCLUDE.finditer(text):
            target_path = resolve(path, match.group(1), roots)
            if target_path is None:
                found.append(f"{where}:{line_of(text, match)}: includes {match.group(1)}, which no include "
                             f"root holds")
                continue
            if root not in target_path.parents:
                continue
            target = layer_of(root, target_path)
            if target is None:
                continue
            if unit_of(root, target_path) != unit:
                graph[unit].add(unit_of(root, target_path))
            if target[1] > source[1]:
                found.append(f"{where}:{line_of(text, match)}: {source[0]} includes "
                             f"{target_path.relative_to(root)} of {target[0]}, a layer above it")
            elif reaches_workspace_top_level(root, path, target_path):
                found.append(f"{where}:{line_of(text, match)}: includes {target_path.relative_to(root)}, "
                             f"above its folder in app/workspace/")
    for part in circles(graph):
        found.append("include circle: " + " \u2194 ".join(part))
    return found


def main():
    root = Path(sys.argv[1] if len(sys.argv) > 1 else Path(__file__).resolve().parents[2]).resolve()
    try:
        found = violations(root)
    except LookupError as error:
        print(error)
        return 1
    for line in found:
        print(line)
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())
