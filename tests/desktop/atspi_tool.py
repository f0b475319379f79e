#!/usr/bin/python3
"""Reads and drives one program's accessibility tree over AT-SPI.

  atspi_tool.py PID dump
  atspi_tool.py PID find ROLE NAME          (ROLE or NAME may be '*', NAME 'prefix*')
  atspi_tool.py PID action ROLE NAME ACTION
  atspi_tool.py PID set-text ROLE NAME TEXT

Prints JSON. Runs in a process of its own, so that each desktop's buses
are the ones it connects to.
"""
import json
import sys

import pyatspi


def application(pid):
    desktop = pyatspi.Registry.getDesktop(0)
    for i in range(desktop.childCount):
        app = desktop.getChildAtIndex(i)
        try:
            if app is not None and app.get_process_id() == pid:
                return app
        except Exception:
            continue
    return None


def describe(node, path):
    states = node.getState().getStates()
    entry = {
        "path": path,
        "role": node.getRoleName(),
        "name": node.name or "",
        "description": node.description or "",
        "states": sorted(pyatspi.stateToString(s) for s in states),
    }
    try:
        text = node.queryText()
        entry["text"] = text.getText(0, -1)
    except NotImplementedError:
        pass
    try:
        action = node.queryAction()
        entry["actions"] = [action.getName(i) for i in range(action.nActions)]
    except NotImplementedError:
        pass
    try:
        box = node.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        entry["extents"] = [box.x, box.y, box.width, box.height]
    except NotImplementedError:
        pass
    return entry


def walk(node, path=(), depth=0):
    if node is None or depth > 40:
        return
    yield node, list(path)
    for i in range(node.childCount):
        try:
            child = node.getChildAtIndex(i)
        except Exception:
            continue
        yield from walk(child, path + (i,), depth + 1)


def matches(node, role, name):
    """ROLE and NAME as given, '*' for any; a NAME ending in '*' is a prefix."""
    if role != "*" and node.getRoleName() != role:
        return False
    own = node.name or ""
    if name.endswith("*"):
        return own.startswith(name[:-1])
    return own == name


def main():
    pid = int(sys.argv[1])
    command = sys.argv[2]
    app = application(pid)
    if app is None:
        print(json.dumps({"error": "no such application"}))
        return 3
    if command == "dump":
        print(json.dumps([describe(n, p) for n, p in walk(app)], ensure_ascii=False))
        return 0
    role, name = sys.argv[3], sys.argv[4]
    found = [(n, p) for n, p in walk(app) if matches(n, role, name)]
    if command == "find":
        print(json.dumps([describe(n, p) for n, p in found], ensure_ascii=False))
        return 0 if found else 1
    if not found:
        print(json.dumps({"error": f"no {role} named {name}"}))
        return 1
    node = found[0][0]
    if command == "action":
        wanted = sys.argv[5]
        action = node.queryAction()
        for i in range(action.nActions):
            if action.getName(i) == wanted:
                print(json.dumps({"done": bool(action.doAction(i))}))
                return 0
        print(json.dumps({"error": f"no action {wanted}",
                          "actions": [action.getName(i) for i in range(action.nActions)]}))
        return 1
    if command == "set-text":
        editable = node.queryEditableText()
        editable.setTextContents(sys.argv[5])
        print(json.dumps({"done": True}))
        return 0
    print(json.dumps({"error": "unknown command"}))
    return 2


if __name__ == "__main__":
    sys.exit(main())
