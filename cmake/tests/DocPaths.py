#!/usr/bin/env python3
"""Fails when the README or the docs name a path of the tree that does not exist.

Reads README.md, docs/*.md and every README.md of the tree (or the files given
after the source root) and checks each path they name in backticks or as the
target of a link. A backticked word is taken for a path of the tree when it
holds a "/" and its first part is a top-level folder of the tree, or a folder
beside the document; installation paths (`log/`, `run/locks/`), headers by
their include path and patterns (`cmd_<group>.cpp`, `a|b`) are left alone.
"""
import os
import re
import sys

root = os.path.abspath(sys.argv[1])
skip_top = ('build', 'var', '.git')
top = {d for d in os.listdir(root)
       if os.path.isdir(os.path.join(root, d)) and not d.startswith(skip_top)}


def documents():
    if len(sys.argv) > 2:
        return [os.path.abspath(p) for p in sys.argv[2:]]
    docs = [os.path.join(root, 'README.md')]
    docs += sorted(os.path.join(root, 'docs', f) for f in os.listdir(os.path.join(root, 'docs')) if f.endswith('.md'))
    for here, dirs, files in os.walk(root):
        rel = os.path.relpath(here, root)
        if rel == '.':
            dirs[:] = [d for d in dirs if d in top]
        dirs[:] = [d for d in dirs if not d.startswith('.')]
        if rel != '.' and 'README.md' in files:
            docs.append(os.path.join(here, 'README.md'))
    return docs


PATTERN = re.compile(r'[<>*|{}$%…?=\\\[\]]')
LINE_REF = re.compile(r':\d+(-\d+)?$')


def named_paths(text):
    """(kind, path) of every backticked word and link target outside fenced blocks."""
    text = re.sub(r'```.*?```', '', text, flags=re.S)
    for span in re.findall(r'`([^`\n]+)`', text):
        for word in span.split():
            word = word.strip('",;:()\'').rstrip('.')
            word = LINE_REF.sub('', word)
            if '/' in word and not word.startswith(('-', '/', 'http', ':')) and '::' not in word \
                    and not PATTERN.search(word):
                yield 'word', word
    for target in re.findall(r'\]\(([^)\s]+)\)', text):
        if not re.match(r'^[a-z]+:', target) and not target.startswith('#'):
            yield 'link', target.split('#')[0]


missing = []
for doc in documents():
    here = os.path.dirname(doc)
    with open(doc, encoding='utf-8') as f:
        text = f.read()
    for kind, path in named_paths(text):
        first = path.lstrip('./').split('/')[0]
        if kind == 'link':
            full = os.path.join(here, path)
        elif os.path.isdir(os.path.join(here, first)) and here != root:
            full = os.path.join(here, path)
        elif first in top:
            full = os.path.join(root, path)
        else:
            continue
        if not os.path.exists(full):
            missing.append(f'{os.path.relpath(doc, root)}: `{path}` does not exist')

for line in missing:
    print(line)
print(f'{len(missing)} paths missing')
sys.exit(1 if missing else 0)
