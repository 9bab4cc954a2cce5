#!/usr/bin/env python3
"""Lists production functions that only tests (or nothing) call.

A name declared in a header of a production folder (base, workbook, formats, contacts, core, ui, app)
is reported when every place production code names it is a declaration or a definition of that
name, i.e. no production line calls it, takes its address or overrides it. Tests, fuzz targets and
benchmarks do not count as callers. A heuristic over the text (no compiler): overloads share a name,
virtual functions called through a base count as used, and overrides are
not listed. Exit status 1 when anything is listed.
Usage: tools/test_only_functions.py [ROOT]
"""
import os
import re
import sys

PRODUCTION = ["base", "workbook", "formats", "contacts", "core", "ui", "app"]
KEYWORDS = {"if", "for", "while", "switch", "return", "sizeof", "static_assert", "decltype", "alignof",
            "noexcept", "explicit", "operator", "defined", "catch", "throw", "new", "delete"}
DECL = re.compile(r"^[ \t]*(?:(?:static|inline|constexpr|virtual|explicit|friend|extern|\[\[nodiscard\]\])\s+)*"
                  r"[\w:<>,\s\*&~]*?\b([A-Za-z_]\w*)\s*\(", re.M)


def strip_comments(text):
    text = re.sub(r"/\*.*?\*/", " ", text, flags=re.S)
    text = re.sub(r"//[^\n]*", "", text)
    return re.sub(r'"(?:[^"\\\n]|\\.)*"', '""', text)


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..")
    sources = {}
    for folder in PRODUCTION:
        for dirpath, _, files in os.walk(os.path.join(root, folder)):
            for name in files:
                if name.endswith((".h", ".cpp")):
                    path = os.path.join(dirpath, name)
                    sources[path] = strip_comments(open(path, encoding="utf-8", errors="replace").read())
    declared = {}
    for path, text in sources.items():
        if not path.endswith(".h"):
            continue
        for match in DECL.finditer(text):
            name = match.group(1)
            line = text[match.start():text.find("\n", match.end())]
            if (name in KEYWORDS or "=" in line.split("(")[0] or "return" in line.split("(")[0]
                    or "override" in line):
                continue
            declared.setdefault(name, path)
    unused = []
    for name, header in sorted(declared.items()):
        word = re.compile(r"\b" + re.escape(name) + r"\b")
        used = False
        for path, text in sources.items():
            for match in word.finditer(text):
                start = text.rfind("\n", 0, match.start()) + 1
                end = text.find("\n", match.end())
                line = text[start:end if end >= 0 else len(text)]
                before = line[:match.start() - start]
                after = line[match.end() - start:]
                # A declaration or definition: a type (or Class::) before the name, a parameter list
                # after it, and nothing that calls it on the line.
                is_decl = (re.match(r"^\s*(?:[\w:<>,\*&~\s]|\[\[\w+\]\])*$", before) is not None
                           and re.match(r"\s*\(", after) is not None
                           and re.search(r"[\w>\*&]\s+$|::$|~$", before) is not None
                           and before.strip() != ""
                           and re.search(r"\b(?:return|case|else|throw|new|delete)\b", before) is None)
                if not is_decl:
                    used = True
                    break
            if used:
                break
        if not used:
            unused.append((header, name))
    for header, name in unused:
        print(f"{os.path.relpath(header, root)}: {name}")
    return 1 if unused else 0


if __name__ == "__main__":
    sys.exit(main())
