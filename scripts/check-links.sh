#!/usr/bin/env bash
# Checks the relative links of the README and of the pages in docs/: every
# [text](target) and ![alt](target) outside code (fenced blocks, inline code)
# must name a file or folder of the tree, relative to the page that holds it,
# and every #anchor (alone, or after a page's name) a heading of that page,
# by the anchor names GitHub gives headings. Links with a scheme (https:, mailto:) are not
# followed.
#
#   scripts/check-links.sh            README.md and docs/*.md
#   scripts/check-links.sh FILE...    those pages only
#
# Before the real pages it checks a small page of its own with one good link
# and two broken ones (a missing file, a missing anchor), and stops unless it
# finds exactly those two. Prints each broken link as PAGE:LINE: TARGET
# (what is wrong) and exits non-zero if there is any.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"

check() {
  python3 - "$@" <<'PYTHON'
import os
import re
import sys
import unicodedata

FENCE = re.compile(r"^\s*(```|~~~)")
HEADING = re.compile(r"^ {0,3}(#{1,6})\s+(.*?)\s*#*\s*$")
LINK = re.compile(r"!?\[((?:[^\[\]]|\[[^\[\]]*\])*)\]\(\s*<?([^()\s<>]+)>?(?:\s+\"[^\"]*\")?\s*\)")
SCHEME = re.compile(r"^[A-Za-z][A-Za-z0-9+.-]*:")


def prose(lines):
    """The page's lines with fenced code blanked out (line numbers kept)."""
    out, fenced = [], False
    for line in lines:
        if FENCE.match(line):
            fenced = not fenced
            out.append("")
        elif fenced:
            out.append("")
        else:
            out.append(line)
    return out


def without_code_spans(text):
    """Inline code blanked out, newlines kept, one paragraph at a time."""
    blank = lambda m: re.sub(r"[^\n]", " ", m.group(0))
    return "\n\n".join(re.sub(r"`+[^`]*?`+", blank, part) for part in text.split("\n\n"))


def slug(heading):
    """The anchor GitHub gives a heading."""
    text = re.sub(r"\[([^\]]*)\]\([^)]*\)", r"\1", heading)  # a link's text only
    text = text.lower()
    kept = []
    for ch in text:
        if ch in " -_" or unicodedata.category(ch)[0] in "LN":
            kept.append(ch)
    return "".join(kept).replace(" ", "-")


anchors_cache = {}


def anchors(path):
    if path not in anchors_cache:
        seen, names = {}, set()
        with open(path, encoding="utf-8") as f:
            for line in prose(f.read().split("\n")):
                m = HEADING.match(line)
                if m:
                    base = slug(m.group(2))
                    n = seen.get(base, 0)
                    names.add(base if n == 0 else f"{base}-{n}")
                    seen[base] = n + 1
        anchors_cache[path] = names
    return anchors_cache[path]


broken = links = 0
for page in sys.argv[1:]:
    with open(page, encoding="utf-8") as f:
        text = without_code_spans("\n".join(prose(f.read().split("\n"))))
    for m in LINK.finditer(text):
        target = m.group(2)
        line = text.count("\n", 0, m.start()) + 1
        if SCHEME.match(target):
            continue
        links += 1
        name, _, anchor = target.partition("#")
        path = os.path.normpath(os.path.join(os.path.dirname(page), name)) if name else page
        problem = None
        if not os.path.exists(path):
            problem = "no such file"
        elif anchor and path.endswith(".md") and anchor not in anchors(path):
            problem = f"no heading #{anchor} in {os.path.relpath(path)}"
        if problem:
            print(f"{os.path.relpath(page)}:{line}: {target} ({problem})")
            broken += 1
print(f"check-links: {links} relative link(s) in {len(sys.argv) - 1} page(s), {broken} broken",
      file=sys.stderr)
sys.exit(1 if broken else 0)
PYTHON
}

# The checker's own page: a good link and anchor, a missing file, a missing
# anchor, and links in code that must not count.
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/docs"
cat > "$work/docs/a.md" <<'PAGE'
# A page

## The `zelrot_batch` call: threads

[Good](b.md#second-heading), [here](#the-zelrot_batch-call-threads),
[missing](c.md), [no such
heading](b.md#nowhere). In code: `[not a link](d.md)`, and

```
[not a link either](e.md)
```
PAGE
printf '# B\n\n## Second heading\n' > "$work/docs/b.md"
if found="$(cd "$work" && check docs/a.md 2>/dev/null)"; then found_rc=0; else found_rc=$?; fi
expected="docs/a.md:6: c.md (no such file)
docs/a.md:6: b.md#nowhere (no heading #nowhere in docs/b.md)"
if [[ "$found_rc" -ne 1 || "$found" != "$expected" ]]; then
  echo "check-links: the checker's own page gave, with exit code $found_rc:" >&2
  printf '%s\n' "$found" >&2
  echo "check-links: instead of exactly:" >&2
  printf '%s\n' "$expected" >&2
  exit 1
fi

pages=()
for page in "$@"; do
  pages+=("$(realpath -- "$page")")
done
cd "$root"
if [[ ${#pages[@]} -eq 0 ]]; then
  pages=(README.md docs/*.md)
fi
check "${pages[@]}"
