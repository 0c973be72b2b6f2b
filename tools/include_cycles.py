#!/usr/bin/env python3
"""Finds cycles in the include graph of the plug-in's own files.

A header and its source file are one unit: unit A depends on unit B when
A's header or source includes B's header. A cycle is a set of two or more
units that depend on each other, directly or through others. Prints each
cycle and exits with 1 when there is one, 0 when there is none.

Usage: include_cycles.py [ROOT]   (ROOT: the source tree, default: this file's parent's parent)
"""
import os
import re
import sys

PRODUCT_FOLDERS = ["plugin", "db", "ui", "ops", "transfer", "search", "watch", "config", "res"]
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')


def units(root):
    """Every unit of the product, by its path without extension, with the files it is made of."""
    found = {}
    for folder in PRODUCT_FOLDERS:
        for directory, _, names in os.walk(os.path.join(root, folder)):
            for name in names:
                stem, extension = os.path.splitext(name)
                if extension not in (".h", ".cpp"):
                    continue
                path = os.path.join(directory, name)
                unit = os.path.relpath(os.path.join(directory, stem), root).replace(os.sep, "/")
                found.setdefault(unit, []).append(path)
    return found


def dependencies(root, found):
    graph = {unit: set() for unit in found}
    for unit, paths in found.items():
        for path in paths:
            with open(path, encoding="utf-8", errors="replace") as source:
                for line in source:
                    match = INCLUDE.match(line)
                    if not match:
                        continue
                    target = os.path.splitext(match.group(1))[0]
                    if target in graph and target != unit:
                        graph[unit].add(target)
    return graph


def strongly_connected(graph):
    """Tarjan's algorithm, without recursion."""
    index = {}
    low = {}
    on_stack = set()
    stack = []
    components = []
    counter = 0
    for start in sorted(graph):
        if start in index:
            continue
        work = [(start, iter(sorted(graph[start])))]
        index[start] = low[start] = counter
        counter += 1
        stack.append(start)
        on_stack.add(start)
        while work:
            node, children = work[-1]
            advanced = False
            for child in children:
                if child not in index:
                    index[child] = low[child] = counter
                    counter += 1
                    stack.append(child)
                    on_stack.add(child)
                    work.append((child, iter(sorted(graph[child]))))
                    advanced = True
                    break
                if child in on_stack:
                    low[node] = min(low[node], index[child])
            if advanced:
                continue
            work.pop()
            if work:
                parent = work[-1][0]
                low[parent] = min(low[parent], low[node])
            if low[node] == index[node]:
                component = []
                while True:
                    member = stack.pop()
                    on_stack.discard(member)
                    component.append(member)
                    if member == node:
                        break
                components.append(sorted(component))
    return components


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    found = units(root)
    graph = dependencies(root, found)
    cycles = [component for component in strongly_connected(graph) if len(component) > 1]
    for cycle in cycles:
        print("include cycle of %d units: %s" % (len(cycle), ", ".join(cycle)))
    if not cycles:
        print("no include cycle among %d units" % len(found))
    return 1 if cycles else 0


if __name__ == "__main__":
    sys.exit(main())
