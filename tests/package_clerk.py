#!/usr/bin/env python3
"""A clerk's session with the installed program, for the package test.

    package_clerk.py PROGRAM FILE [--manual]

Starts PROGRAM, registers a new incoming letter with FILE attached (through the attach button
and the file chooser, as a clerk does) and confirms it. With --manual it then presses "Manuál".
Runs on a desktop from scripts/virtual-desktop.sh and finds the controls by their texts with the
manual's picture taker (screenshots.py, beside this file). Exits non-zero, saying why, when any
step fails, also when the program reports an error instead of attaching the file.
"""

import os
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from screenshots import Desktop, NotFound, search  # noqa: E402


def texts(window):
    """The labels of a window, for a message the program showed."""
    found, queue = [], [window]
    while queue:
        node = queue.pop(0)
        if node.get_role_name() == "label" and node.get_name():
            found.append(node.get_name())
        queue.extend(c for c in (node.get_child_at_index(i) for i in range(node.get_child_count())) if c)
    return " / ".join(found)


def main():
    program, path = sys.argv[1], sys.argv[2]
    manual = "--manual" in sys.argv[3:]
    d = Desktop(None)
    d.application()
    process = subprocess.Popen([program])
    try:
        main_window = d.window("Kolvar", timeout=60)
        d.click(d.control(main_window, "push button", "Nová došlá pošta"))
        record = d.window("Došlá pošta")
        d.click(d.control(record, "push button", description="Pripojiť prílohu"))
        chooser = d.window("Pridaj súbor ...")
        d.control(chooser, "text").set_text_contents(path)
        d.click(d.control(chooser, "push button", "Otvoriť"))
        d.gone(chooser)
        d.pump(1.0)
        for window in d.windows():
            if window not in (main_window, record):
                print("the program said: " + texts(window), file=sys.stderr)
                return 1
        attachments = search(record, "list")
        name = os.path.basename(path)
        items = [attachments.get_child_at_index(i).get_name() for i in range(attachments.get_child_count())]
        if not any(item.startswith(os.path.splitext(name)[0]) for item in items):
            print("no attachment in the list: %r" % items, file=sys.stderr)
            return 1
        d.click(d.control(record, "push button", "OK"))
        d.gone(record)
        if manual:
            d.click(d.control(main_window, "push button", "Manuál"))
            d.pump(2.0)
        return 0
    except NotFound as error:
        print("not found: %s" % error, file=sys.stderr)
        return 1
    finally:
        process.terminate()
        try:
            process.wait(10)
        except subprocess.TimeoutExpired:
            process.kill()


if __name__ == "__main__":
    sys.exit(main())
