#!/usr/bin/python3
"""Fails when an include runs upward through the app's layers.

The app's folders are layered, lowest first: common, platform, localization, data, engine, export,
shell, then workspace, backup and account side by side, then host. A file may include files of its own
layer and of the layers below it, never of one above. The native engine (native/folioforge) sits below
them all and includes nothing of the app. Every folder of app/ must have its place in the order.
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
    ["host"],
]
NATIVE_RANK = -1
RANKS = {folder: rank for rank, folders in enumerate(LAYERS) for folder in folders}
SOURCE_SUFFIXES = {".h", ".hpp", ".cpp", ".cc"}
INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"', re.MULTILINE)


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
    for base in [including.parent, *roots]:
        candidate = (base / name).resolve()
        if candidate.is_file():
            return candidate
    return None


def violations(root):
    roots = include_roots(root)
    found = []
    for top in ("app", "host", "native"):
        for path in sorted((root / top).rglob("*")):
            if path.suffix not in SOURCE_SUFFIXES or not path.is_file():
                continue
            source = layer_of(root, path)
            if source is None:
                continue
            text = path.read_text(encoding="utf-8")
            for match in INCLUDE.finditer(text):
                target_path = resolve(path, match.group(1), roots)
                if target_path is None or root not in target_path.parents:
                    continue
                target = layer_of(root, target_path)
                if target is not None and target[1] > source[1]:
                    line = text.count("\n", 0, match.start()) + 1
                    found.append(f"{path.relative_to(root)}:{line}: {source[0]} includes "
                                 f"{target_path.relative_to(root)} of {target[0]}, a layer above it")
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
