#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Checks the page "WEB" opens: well-formed HTML (every element that is opened is closed, in
order), in Japanese and UTF-8, naming the program, its version, sorvel-render and the licence.

Usage: check-web-page.py PAGE VERSION
"""
import sys
from html.parser import HTMLParser

# Elements that have no end tag.
VOID = {"meta", "link", "br", "hr", "img", "input", "source", "wbr"}


class PageChecker(HTMLParser):
    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.open = []
        self.errors = []
        self.attributes = {}
        self.text = {}  # text inside each element kind, for the checks below

    def handle_starttag(self, tag, attrs):
        self.attributes.setdefault(tag, []).append(dict(attrs))
        if tag not in VOID:
            self.open.append(tag)

    def handle_startendtag(self, tag, attrs):
        self.attributes.setdefault(tag, []).append(dict(attrs))

    def handle_endtag(self, tag):
        if not self.open or self.open[-1] != tag:
            self.errors.append(f"</{tag}> at line {self.getpos()[0]} closes {self.open[-1:]}")
        else:
            self.open.pop()

    def handle_data(self, data):
        for tag in set(self.open):
            self.text[tag] = self.text.get(tag, "") + data


def main():
    page, version = sys.argv[1], sys.argv[2]
    with open(page, encoding="utf-8") as f:
        source = f.read()
    checker = PageChecker()
    checker.feed(source)
    checker.close()
    problems = list(checker.errors)
    if checker.open:
        problems.append(f"never closed: {checker.open}")
    if not source.lstrip().startswith("<!DOCTYPE html>"):
        problems.append("no <!DOCTYPE html>")
    if checker.attributes.get("html", [{}])[0].get("lang") != "ja":
        problems.append('<html> is not lang="ja"')
    if not any(m.get("charset", "").lower() == "utf-8" for m in checker.attributes.get("meta", [])):
        problems.append("no <meta charset=utf-8>")
    title = checker.text.get("title", "")
    body = checker.text.get("body", "")
    if "Sorvel" not in title or version not in title:
        problems.append(f"title {title!r} does not name Sorvel {version}")
    for needed in (version, "sorvel-render", "MIT", "ライセンス", "バージョン"):
        if needed not in body:
            problems.append(f"the text never says {needed!r}")
    if "@" in source:
        problems.append("an unconfigured @VARIABLE@ is left")
    for problem in problems:
        print(f"{page}: {problem}", file=sys.stderr)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
