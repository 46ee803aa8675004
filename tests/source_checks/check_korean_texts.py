#!/usr/bin/python3
"""Fails for a Korean text of the app that has no row in the translation data.

The app's texts are written in Korean and translated when shown, through app/assets/translations.json.
Every string literal of app/ that holds Hangul must be translatable there: it is a key of the exact table,
or a fixed part of a pattern's Korean wording (the pieces a message is composed from). Texts that carry
their own translations where they are written, or that never reach a user, are listed below with the
reason.
"""

import json
import re
import sys
from pathlib import Path

# (path under app/, the literal or None for every literal of the file): why it needs no row.
ALLOWED = {
    ("localization/app_localizations_messages.h", None):
        "the message catalogue carries its four translations itself",
    ("localization/inline_texts.cpp", None):
        "inline language switches carry their four translations next to the Korean",
    ("data/history_labels.h", None):
        "the undo labels are translated in place by data/history_button_tooltip.cpp",
    ("data/history_button_tooltip.cpp", None):
        "the undo and redo verbs are translated in place",
    ("data/sample_library.cpp", "샘플 수신자"):
        "the sample group's name is chosen per language where it is written",
    ("workspace/library/watermark_library_text_edits.cpp", "새 그룹"):
        "the default group name is chosen per language where it is written",
    ("workspace/task/task_watermark_panel.cpp", "가나다라마바 "):
        "a sample measured for the task rows' least width, never shown",
}

HANGUL = re.compile("[\u1100-\u11ff\u3130-\u318f\uac00-\ud7a3]")
SIMPLE_ESCAPES = {"n": "\n", "t": "\t", "r": "\r", "\\": "\\", '"': '"', "'": "'", "0": "\0", "a": "\a",
                  "b": "\b", "f": "\f", "v": "\v", "?": "?"}


def decode_escapes(body):
    out = []
    i = 0
    while i < len(body):
        c = body[i]
        if c != "\\":
            out.append(c)
            i += 1
            continue
        kind = body[i + 1]
        if kind in "uU":
            digits = 4 if kind == "u" else 8
            out.append(chr(int(body[i + 2:i + 2 + digits], 16)))
            i += 2 + digits
        elif kind == "x":
            j = i + 2
            while j < len(body) and body[j] in "0123456789abcdefABCDEF":
                j += 1
            out.append(chr(int(body[i + 2:j], 16)))
            i = j
        else:
            out.append(SIMPLE_ESCAPES.get(kind, kind))
            i += 2
    return "".join(out)


def is_digit_separator(text, i):
    """True for the quote of a number such as 10'000, which opens no character literal."""
    start = i
    while start > 0 and (text[start - 1].isalnum() or text[start - 1] in "_'."):
        start -= 1
    return start < i and text[start].isdigit()


def string_literals(text):
    """(line, value) of every string literal outside comments; adjacent literals are joined."""
    literals = []
    i = 0
    pending = None  # (line, parts, end) of a literal that a following one may continue
    n = len(text)
    while i < n:
        c = text[i]
        if text.startswith("//", i):
            i = text.find("\n", i)
            i = n if i < 0 else i
            continue
        if text.startswith("/*", i):
            end = text.find("*/", i + 2)
            i = n if end < 0 else end + 2
            continue
        if c == "'" and is_digit_separator(text, i):
            i += 1
            continue
        if c == "'":
            j = i + 1
            while j < n and text[j] != "'":
                j += 2 if text[j] == "\\" else 1
            i = j + 1
            continue
        prefix = re.match(r'(?:u8|u|U|L)?(R?)"', text[i:i + 4])
        starts_word = i == 0 or not (text[i - 1].isalnum() or text[i - 1] == "_")
        if prefix and starts_word:
            line = text.count("\n", 0, i) + 1
            j = i + prefix.end()
            if prefix.group(1):
                delimiter_end = text.index("(", j)
                closing = ")" + text[j:delimiter_end] + '"'
                end = text.index(closing, delimiter_end)
                value = text[delimiter_end + 1:end]
                j = end + len(closing)
            else:
                start = j
                while text[j] != '"':
                    j += 2 if text[j] == "\\" else 1
                value = decode_escapes(text[start:j])
                j += 1
            between = text[pending[2]:i] if pending else None
            if pending and between.strip() == "":
                pending[1].append(value)
                pending = (pending[0], pending[1], j)
            else:
                if pending:
                    literals.append((pending[0], "".join(pending[1])))
                pending = (line, [value], j)
            i = j
            continue
        i += 1
    if pending:
        literals.append((pending[0], "".join(pending[1])))
    return literals


def translation_rows(path):
    data = json.loads(path.read_text(encoding="utf-8"))
    exact = {row["ko"] for row in data["exact"]}
    templates = [row["ko"] for row in data["patterns"]]
    return exact, templates


QT_PLACEHOLDER = re.compile(r"%([1-9])")


def as_template(value):
    """A QString::arg text in the pattern rows' notation: %1 is {p0}, %2 is {p1}, ..."""
    return QT_PLACEHOLDER.sub(lambda match: "{p%d}" % (int(match.group(1)) - 1), value)


def untranslated(root):
    exact, templates = translation_rows(root / "app" / "assets" / "translations.json")
    missing = []
    for path in sorted((root / "app").rglob("*")):
        if path.suffix not in (".h", ".cpp") or not path.is_file():
            continue
        relative = path.relative_to(root / "app").as_posix()
        if (relative, None) in ALLOWED:
            continue
        for line, value in string_literals(path.read_text(encoding="utf-8")):
            if not HANGUL.search(value) or (relative, value) in ALLOWED:
                continue
            if value in exact or any(value in template or as_template(value) in template
                                     for template in templates):
                continue
            missing.append(f"app/{relative}:{line}: no translation row for {json.dumps(value, ensure_ascii=False)}")
    return missing


def main():
    root = Path(sys.argv[1] if len(sys.argv) > 1 else Path(__file__).resolve().parents[2]).resolve()
    missing = untranslated(root)
    for line in missing:
        print(line)
    return 1 if missing else 0


if __name__ == "__main__":
    sys.exit(main())
