#!/usr/bin/env python3
"""Takes the manual's pictures from the running program.

    screenshots.py OUTPUT_FOLDER PROGRAM [ARGUMENT...]

Runs inside a prepared desktop (take-screenshots.sh): an X display with a window manager, a
session bus and the accessibility bus. It starts PROGRAM, finds windows, buttons, menus and page
tabs by the texts they show (through the accessibility interface every Qt program offers), clicks
them with the mouse as a clerk would and photographs what the screen shows with ImageMagick's
import. Nothing about positions, keyboard accelerators or column widths is assumed, so the
pictures follow the windows as they change.

Every picture the manual needs is attempted; the script ends with an error listing the ones it
could not take.
"""

import os
import subprocess
import sys
import time

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi, GLib  # noqa: E402

WAIT = 20.0  # seconds to wait for a window or a control
SETTLE = 0.7  # seconds for a window to paint after it appeared
# Containers whose children are rows and cells: never searched, a journal holds thousands.
PRUNED = {"table", "tree table", "list", "tree"}
RECORD_WINDOWS = ("Došlá pošta", "Odoslaná pošta", "Interná pošta")


class NotFound(Exception):
    pass


class Desktop:
    def __init__(self, out_dir):
        self.out_dir = out_dir
        self.popups = []  # menus that opened, most recent last
        listener = Atspi.EventListener.new(self._on_event)
        listener.register("object:state-changed:showing")
        self._listener = listener

    # --- events: menus that pop up are not children of any window ----------------------------

    def _on_event(self, event):
        try:
            source = event.source
            if source.get_role_name() in ("popup menu", "menu") and event.detail1:
                self.popups.append(source)
        except GLib.Error:
            pass

    def pump(self, seconds=0.0):
        context = GLib.MainContext.default()
        end = time.time() + seconds
        while True:
            while context.iteration(False):
                pass
            if time.time() >= end:
                return
            time.sleep(0.02)

    # --- finding ------------------------------------------------------------------------------

    def application(self, name="Kolvar"):
        desktop = Atspi.get_desktop(0)
        for i in range(desktop.get_child_count()):
            app = desktop.get_child_at_index(i)
            if app is not None and app.get_name() == name:
                return app
        return None

    def windows(self):
        app = self.application()
        if app is None:
            return []
        found = []
        for i in range(app.get_child_count()):
            window = app.get_child_at_index(i)
            if window is not None and showing(window):
                found.append(window)
        return found

    def window(self, *names, timeout=WAIT):
        """The first showing top-level window with one of the names."""
        end = time.time() + timeout
        while True:
            for window in self.windows():
                if window.get_name() in names:
                    return window
            if time.time() > end:
                raise NotFound("window " + " / ".join(repr(n) for n in names))
            self.pump(0.2)

    def other_window(self, main, timeout=WAIT):
        """A showing window besides main that is not just a progress bar."""
        end = time.time() + timeout
        while True:
            for window in self.windows():
                if window != main and search(window, "progress bar") is None:
                    return window
            if time.time() > end:
                raise NotFound("a window besides %r" % main.get_name())
            self.pump(0.3)

    def gone(self, window, timeout=WAIT):
        end = time.time() + timeout
        while time.time() < end:
            if not showing(window):
                return
            self.pump(0.2)
        raise NotFound("window %r did not close" % window.get_name())

    def control(self, root, role, name=None, description=None, timeout=WAIT):
        """The first showing control below root with the role and the name or description."""
        end = time.time() + timeout
        while True:
            found = search(root, role, name, description)
            if found is not None:
                return found
            if time.time() > end:
                raise NotFound("%s %r in %r" % (role, name or description, root.get_name()))
            self.pump(0.2)

    def popup_item(self, name, timeout=WAIT):
        """An item of a menu that has just popped up."""
        end = time.time() + timeout
        while True:
            for menu in reversed(self.popups):
                if not showing(menu):
                    continue
                for i in range(menu.get_child_count()):
                    item = menu.get_child_at_index(i)
                    if item is not None and item.get_name() == name:
                        return item
            if time.time() > end:
                raise NotFound("menu item %r" % name)
            self.pump(0.2)

    # --- acting -------------------------------------------------------------------------------

    def click(self, control, button=1, at=None):
        x, y = at if at else centre(control)
        self.popups = [m for m in self.popups if showing(m)]
        xdotool("mousemove", str(x), str(y))
        xdotool("click", str(button))
        self.pump(0.4)

    def hover(self, control):
        x, y = centre(control)
        xdotool("mousemove", str(x), str(y))
        self.pump(0.8)

    def keys(self, *names):
        xdotool("key", *names)
        self.pump(0.4)

    # --- photographing ------------------------------------------------------------------------

    def shoot(self, name, window, with_popups=False):
        """The window with its frame (and the menus open over it), as the screen shows it."""
        self.pump(SETTLE)
        left, top, right, bottom = frame_of(window)
        if with_popups:
            for menu in self.popups:
                if showing(menu):
                    e = menu.get_extents(Atspi.CoordType.SCREEN)
                    left, top = min(left, e.x), min(top, e.y)
                    right, bottom = max(right, e.x + e.width), max(bottom, e.y + e.height)
        path = os.path.join(self.out_dir, name)
        geometry = "%dx%d+%d+%d" % (right - left, bottom - top, left, top)
        subprocess.run(["import", "-window", "root", "-crop", geometry, "+repage", path], check=True)
        print("picture", name, geometry, flush=True)


def showing(accessible):
    try:
        return accessible.get_state_set().contains(Atspi.StateType.SHOWING)
    except GLib.Error:
        return False


def search(root, role, name=None, description=None):
    queue = [root]
    while queue:
        node = queue.pop(0)
        try:
            node_role = node.get_role_name()
            if (node_role == role and showing(node) and (name is None or node.get_name() == name)
                    and (description is None or node.get_description() == description)):
                return node
            if node_role in PRUNED and node is not root:
                continue
            for i in range(node.get_child_count()):
                child = node.get_child_at_index(i)
                if child is not None:
                    queue.append(child)
        except GLib.Error:
            continue
    return None


def centre(control):
    e = control.get_extents(Atspi.CoordType.SCREEN)
    return e.x + e.width // 2, e.y + e.height // 2


def xdotool(*arguments):
    subprocess.run(["xdotool", *arguments], check=True)


def frame_of(window):
    """Screen rectangle of the window with the decoration the window manager put around it."""
    e = window.get_extents(Atspi.CoordType.SCREEN)
    name = window.get_name()
    ids = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "."], capture_output=True,
                         text=True).stdout.split()
    for wid in ids:
        title = subprocess.run(["xdotool", "getwindowname", wid], capture_output=True, text=True).stdout.strip()
        if not title.startswith(name):
            continue
        # Its size only: the position xdotool gives is off by the frame under a window manager.
        geometry = subprocess.run(["xdotool", "getwindowgeometry", "--shell", wid], capture_output=True,
                                  text=True).stdout
        values = dict(line.split("=", 1) for line in geometry.split() if "=" in line)
        if (int(values["WIDTH"]), int(values["HEIGHT"])) != (e.width, e.height):
            continue
        extents = subprocess.run(["xprop", "-id", wid, "_NET_FRAME_EXTENTS"], capture_output=True,
                                 text=True).stdout
        left = right = top = bottom = 0
        if "=" in extents:
            left, right, top, bottom = (int(v) for v in extents.split("=", 1)[1].split(","))
        return e.x - left, e.y - top, e.x + e.width + right, e.y + e.height + bottom
    return e.x, e.y, e.x + e.width, e.y + e.height


def sample_attachment(folder):
    path = os.path.join(folder, "Žiadosť o stavebné povolenie.pdf")
    with open(path, "wb") as f:
        f.write(b"%PDF-1.4\n%\xe2\xe3\xcf\xd3\n1 0 obj<</Type/Catalog>>endobj\ntrailer<</Root 1 0 R>>\n%%EOF\n")
    return path


# --- the pictures ------------------------------------------------------------------------------


def pictures(d, work):
    """(file name, function) in the order they are taken; each leaves the main window alone."""

    main_frame = d.window("Kolvar")

    def main():
        return main_frame

    def toolbar(name):
        return d.control(main_frame, "push button", name)

    def journal_page():
        d.click(d.control(main(), "page tab", "Registratúrne záznamy"))

    def journal_table():
        return d.control(main(), "table")

    def close(window, *buttons):
        for caption in buttons:
            button = search(window, "push button", caption)
            if button is not None:
                d.click(button)
                d.gone(window)
                return
        d.keys("Escape")
        d.gone(window)

    def main_window():
        d.control(main(), "table")
        d.shoot("hlavne-okno.png", main())

    def post_menu():
        d.click(d.control(main(), "menu item", "Pošta"))
        d.hover(d.popup_item("Nová"))
        d.popup_item("Došlá pošta")
        d.shoot("menu-posta.png", main(), with_popups=True)
        d.keys("Escape", "Escape")

    def new_record():
        d.click(toolbar("Nová došlá pošta"))
        dialog = d.window("Došlá pošta")
        d.shoot("novy-zaznam.png", dialog)
        close(dialog, "Zrušiť")

    def record_with_attachment():
        d.click(toolbar("Oprava pošty"))
        dialog = d.window(*RECORD_WINDOWS)
        d.shoot("oprava-zaznamu.png", dialog)
        d.click(d.control(dialog, "push button", description="Pripojiť prílohu"))
        chooser = d.window("Pridaj súbor ...")
        d.shoot("pridaj-subor.png", chooser)
        name = d.control(chooser, "text")
        name.set_text_contents(sample_attachment(work))
        d.click(d.control(chooser, "push button", "Otvoriť"))
        d.gone(chooser)
        d.shoot("prilohy.png", dialog)
        # Cancelled: the attachment was only shown, the record stays as it was.
        close(dialog, "Zrušiť")

    def filter_panel():
        journal_page()
        d.click(toolbar("Filter"))
        d.control(main(), "push button", "Filtruj !")
        d.shoot("filter.png", main())
        d.click(toolbar("Filter"))

    def journal_popup():
        """The journal's popup menu, on its first row (a little right of the row numbers)."""
        journal_page()
        table = journal_table()
        e = table.get_extents(Atspi.CoordType.SCREEN)
        d.click(table, button=3, at=(e.x + e.width // 3, e.y + 30))

    def quick_filters():
        journal_popup()
        d.hover(d.popup_item("Filter"))
        d.popup_item("Nezaradené")
        d.shoot("rychle-filtre.png", main(), with_popups=True)
        d.keys("Escape", "Escape")

    def history():
        journal_popup()
        d.click(d.popup_item("História"))
        window = d.window("História")
        d.shoot("historia.png", window)
        close(window, "Zavrieť", "Close", "OK")

    def unresolved():
        d.click(d.control(main(), "page tab", "Nevybavené"))
        d.shoot("nevybavene.png", main())
        journal_page()

    def dossiers():
        d.click(d.control(main(), "page tab", "Spisy"))
        d.shoot("spisy.png", main())
        d.click(toolbar("Oprava pošty"))
        dialog = d.window("Spis")
        d.shoot("spis.png", dialog)
        close(dialog, "Zrušiť", "Storno")
        journal_page()

    def printing():
        journal_page()
        d.click(toolbar("Tlač súpis pošty"))
        preview = d.other_window(main())
        if preview.get_name() == "Tlač":
            # Asked whether to print at once: no, the preview.
            d.click(d.control(preview, "push button", "Nie"))
            d.gone(preview)
            preview = d.other_window(main())
        d.shoot("tlac.png", preview)
        close(preview, "Zavrieť", "Close")

    def settings():
        d.click(d.control(main(), "menu item", "Nastavenia"))
        dialog = d.window("Nastavenia")
        d.shoot("nastavenia.png", dialog)
        d.click(d.control(dialog, "page tab", "Možnosti"))
        d.shoot("nastavenia-moznosti.png", dialog)
        close(dialog, "Storno")

    def audit():
        d.click(d.control(main(), "menu item", "Kontrola denníka"))
        question = d.window("Kontrola denníka")
        d.shoot("kontrola-otazka.png", question)
        d.click(d.control(question, "push button", "OK"))
        d.gone(question)
        # A journal with seals (the demo one is sealed at the first start) asks whether to compare
        # them with an exported file too: not this time.
        window = d.other_window(main(), timeout=300)
        if search(window, "push button", "Zrušiť") and search(window, "push button", "Nie"):
            d.click(d.control(window, "push button", "Nie"))
            d.gone(window)
            window = d.other_window(main(), timeout=300)
        # A progress window first on a large journal, then the findings or a message.
        d.shoot("kontrola-vysledok.png", window)
        close(window, "OK", "Zavrieť", "Close")

    def question_box():
        journal_page()
        # Only one's own record of today is asked about; another is refused at once: the next row.
        for _ in range(40):
            d.click(toolbar("Zmaž poštu"))
            question = d.window("Potvrď zmazanie", "Upozornenie")
            if question.get_name() == "Potvrď zmazanie":
                break
            close(question, "OK")
            d.keys("Down")
        d.shoot("otazka-zmazat.png", question)
        d.click(d.control(question, "push button", "Nie"))
        d.gone(question)

    return [
        ("hlavne-okno.png", main_window),
        ("menu-posta.png", post_menu),
        ("novy-zaznam.png", new_record),
        ("oprava-zaznamu.png, pridaj-subor.png, prilohy.png", record_with_attachment),
        ("filter.png", filter_panel),
        ("rychle-filtre.png", quick_filters),
        ("historia.png", history),
        ("tlac.png", printing),
        ("otazka-zmazat.png", question_box),
        ("nastavenia.png, nastavenia-moznosti.png", settings),
        ("kontrola-otazka.png, kontrola-vysledok.png", audit),
        # These two leave the journal showing other lists: last.
        ("spisy.png, spis.png", dossiers),
        ("nevybavene.png", unresolved),
    ]


def main():
    if len(sys.argv) < 3:
        print(__doc__, file=sys.stderr)
        return 2
    out_dir, program, arguments = sys.argv[1], sys.argv[2], sys.argv[3:]
    os.makedirs(out_dir, exist_ok=True)
    work = os.path.dirname(os.path.abspath(program))
    d = Desktop(out_dir)
    # The registry must run before the program starts, or the program is never listed.
    d.application()
    process = subprocess.Popen([program, *arguments], cwd=work)
    missing = []
    try:
        d.window("Kolvar", timeout=60)
        for names, take in pictures(d, work):
            started = time.time()
            try:
                take()
                print("  %.1f s" % (time.time() - started), flush=True)
            except (NotFound, GLib.Error, subprocess.CalledProcessError) as error:
                print("could not take %s: %s" % (names, error), file=sys.stderr, flush=True)
                missing.append(names)
                # Whatever stayed open is closed, so the next picture starts from the main window.
                for _ in range(3):
                    if len(d.windows()) <= 1:
                        break
                    d.keys("Escape")
            if process.poll() is not None:
                print("the program ended", file=sys.stderr)
                missing.append("(all after %s)" % names)
                break
    finally:
        if process.poll() is None:
            process.terminate()
            try:
                process.wait(10)
            except subprocess.TimeoutExpired:
                process.kill()
    if missing:
        print("pictures missing: " + "; ".join(missing), file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
