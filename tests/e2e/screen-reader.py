#!/usr/bin/python3
"""Uses the running program as a screen reader user does: reads its windows through AT-SPI
(names, roles, states, descriptions), acts through AT-SPI's own actions and the keyboard only,
and listens for the events a screen reader would announce.

  screen-reader.py main-window         the main window's tree, "Lib 1" active, "Party" in slot 1
  screen-reader.py switch-to-party     picks "Party", ticks its playlist and makes it active, all
                                       through AT-SPI's actions
  screen-reader.py focus-order         Tab walks the controls in the layout's order
  screen-reader.py add-library NAME    "Add library", the dialog's tree, the name typed, Enter
  screen-reader.py rename-dialog       F2 on the selected slot: the dialog's tree, then Escape

Prints "ok" or "FAIL" with each check; exits 1 when any failed, with the tree read. Waits on
what the program does (polled with a short pause), never for a fixed time.
"""
import subprocess
import sys
import time
import warnings

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi, GLib  # noqa: E402

# Debian 12's AT-SPI names actions only by the call that later ones deprecate.
warnings.filterwarnings("ignore", category=DeprecationWarning)

TIMEOUT = 10
MAIN = "Molvane v1.0"
failures = []


def check(what, ok, detail=""):
    print(("ok    " if ok else "FAIL  ") + what + ("" if ok or not detail else ": " + str(detail)))
    if not ok:
        failures.append(what)
    return ok


def pump():
    context = GLib.MainContext.default()
    while context.iteration(False):
        pass


def wait_for(condition, timeout=TIMEOUT):
    """The condition's first true answer, or its last answer once the time is up."""
    end = time.monotonic() + timeout
    while True:
        pump()
        try:
            answer = condition()
        except GLib.Error:
            answer = None  # an object that went away while being read
        if answer or time.monotonic() > end:
            return answer
        time.sleep(0.05)


def children(node):
    return [node.get_child_at_index(i) for i in range(node.get_child_count())]


def descendants(node):
    for child in children(node):
        if child is None:
            continue
        yield child
        yield from descendants(child)


def states(node):
    s = node.get_state_set()
    return {Atspi.StateType(i).value_nick for i in range(Atspi.StateType.LAST_DEFINED) if s.contains(Atspi.StateType(i))}


def describe(node, depth=0):
    line = "  " * depth + f"{node.get_role_name()} [{node.get_name()}]"
    if node.get_description():
        line += f" ({node.get_description()})"
    lines = [line + " " + ",".join(sorted(states(node) & INTERESTING))]
    for child in children(node):
        if child is not None:
            lines.extend(describe(child, depth + 1))
    return lines


INTERESTING = {"checked", "focused", "sensitive", "enabled", "checkable", "read-only", "selected"}


def window(title):
    desktop = Atspi.get_desktop(0)
    for app in children(desktop):
        if app is None:
            continue
        for w in children(app):
            if w is not None and w.get_name() == title and "showing" in states(w):
                return w
    return None


def find(root, role, name=None):
    for node in descendants(root):
        if node.get_role_name() == role and (name is None or node.get_name() == name):
            return node
    return None


def find_all(root, role):
    return [n for n in descendants(root) if n.get_role_name() == role]


def act(node, action):
    """Runs one of the node's AT-SPI actions by name, as a screen reader's command does."""
    names = [node.get_action_name(i) for i in range(node.get_n_actions())]
    if action not in names:
        check(f"[{node.get_name()}] offers the action {action}", False, names)
        return
    node.do_action(names.index(action))


def key(*keys):
    subprocess.run(["xdotool", "key", *keys], check=True)


def focused(root):
    for node in descendants(root):
        if "focused" in states(node):
            # A list reports its current row focused; the user is in the list.
            parent = node.get_parent()
            if node.get_role_name() in ("list item", "table cell") and parent is not None:
                return parent.get_name()
            return node.get_name()
    return None


def slots(main):
    group = find(main, "panel", "Available libraries") or find(main, "grouping", "Available libraries")
    if group is None:
        return []
    return [(r.get_name(), "checked" in states(r)) for r in find_all(group, "radio button")]


def rows(main):
    lst = find(main, "list", "Files to move")
    if lst is None:
        return None
    out = {}
    for row in children(lst):
        if row is None or row.get_role_name() not in ("list item", "table cell", "check box"):
            continue
        st = states(row)
        actions = [row.get_action_name(i) for i in range(row.get_n_actions())]
        out[row.get_name()] = ("checked" if "checked" in st else "unticked",
                               "locked" if "read-only" in st and not actions else "free")
    return out


DATABASE = ["iTunes Library.itl", "iTunes Music Library.xml", "iTunes Library Extras.itdb",
            "iTunes Library Genius.itdb"]


def main_window_tree():
    main = wait_for(lambda: window(MAIN))
    if not check("the main window is read as a frame named \"Molvane v1.0\"",
                 main is not None and main.get_role_name() == "frame"):
        return None
    expected = [
        ("push button", "Add library", None),
        ("push button", "Make library active", None),
        ("push button", "Help", None),
        ("link", "Molvane on the web", "Opens Molvane's web site in your browser."),
        ("list", "Files to move", None),
        ("check box", "Overwrite library files when switching libraries",
         "When ticked, a switch first saves the iTunes folder's ticked files into the library that was active."),
        ("check box", "Copy contents of current library into new library",
         "When ticked, Add library copies every listed file of the iTunes folder into the new library."),
    ]
    for role, name, description in expected:
        node = find(main, role, name)
        check(f"{role} [{name}]", node is not None)
        if node is not None and description:
            check(f"  [{name}] says what it does", node.get_description() == description,
                  node.get_description())
    options = [n for n in descendants(main) if n.get_name() == "Options" and n.get_role_name() in ("panel", "grouping")]
    check("the options' group is named \"Options\", not with blanks", len(options) == 1)
    check("the library slots: Lib 1 active and selected, Party, three empty ones",
          wait_for(lambda: slots(main) == [("Lib 1, active", True), ("Party", False), ("Empty slot", False),
                                           ("Empty slot", False), ("Empty slot", False)]), slots(main))
    pictures = [n for n in descendants(main) if n.get_role_name() in ("image", "icon", "filler") and not n.get_name()]
    check("the lamp is not in the tree", not pictures, [p.get_role_name() for p in pictures])
    blank = [n.get_role_name() for n in descendants(main)
             if n.get_role_name() in ("push button", "check box", "radio button", "list", "link", "text", "panel")
             and not n.get_name().strip()]
    check("no control goes without a name", not blank, blank)
    listed = rows(main)
    want = {f: ("checked", "locked") for f in DATABASE}
    want.update({"Only in Lib 1.txt": ("unticked", "free")})
    check("the file list: the database files ticked and locked, Lib 1's own file free to tick",
          listed == want, listed)
    return main


def switch_to_party():
    main = wait_for(lambda: window(MAIN))
    party = find(main, "radio button", "Party")
    if not check("slot 1 is read as \"Party\"", party is not None, slots(main)):
        return
    act(party, "Toggle")
    check("Party's files are listed once it is picked through AT-SPI",
          wait_for(lambda: (rows(main) or {}).get("Playlist.m3u") == ("unticked", "free")), rows(main))
    check("Party is the selected slot, as the program holds it",
          slots(main)[:2] == [("Lib 1, active", False), ("Party", True)], slots(main))
    playlist = find(find(main, "list", "Files to move"), "list item", "Playlist.m3u")
    act(playlist, "Toggle")
    check("Party's playlist is ticked through AT-SPI",
          wait_for(lambda: (rows(main) or {}).get("Playlist.m3u") == ("checked", "free")), rows(main))
    heard = []

    def on_name(event):
        heard.append(event.source.get_name())

    listener = Atspi.EventListener.new(on_name)
    listener.register("object:property-change:accessible-name")
    act(find(main, "push button", "Make library active"), "Press")
    check("the switch is announced: Party's slot now says it is active",
          wait_for(lambda: "Party, active" in heard), heard)
    check("and Lib 1's no longer does", "Lib 1" in heard, heard)
    listener.deregister("object:property-change:accessible-name")
    check("the slots read Lib 1, and Party active and selected",
          slots(main)[:2] == [("Lib 1", False), ("Party, active", True)], slots(main))


def focus_order():
    main = wait_for(lambda: window(MAIN))
    find(main, "push button", "Add library").grab_focus()
    wait_for(lambda: focused(main) == "Add library")
    order = [focused(main)]
    for _ in range(6):
        before = order[-1]
        key("Tab")
        order.append(wait_for(lambda: focused(main) != before and focused(main)))
    selected = [name for name, on in slots(main) if on]
    check("Tab walks the controls in the layout's order, round to the first",
          order == ["Add library", "Files to move", selected[0] if selected else "?", "Make library active",
                    "Overwrite library files when switching libraries",
                    "Copy contents of current library into new library", "Add library"], order)


def add_library(name):
    main = wait_for(lambda: window(MAIN))
    add = find(main, "push button", "Add library")
    add.grab_focus()
    wait_for(lambda: focused(main) == "Add library")
    act(add, "Press")
    dialog = wait_for(lambda: window("Library name"))
    if not check("\"Add library\" opens the dialog \"Library name\"",
                 dialog is not None and dialog.get_role_name() == "dialog"):
        return
    edit = find(dialog, "text", "Library name")
    check("its edit box is named by its label \"Library name:\"", edit is not None)
    check("its button \"Cancel\"", find(dialog, "push button", "Cancel") is not None)
    check("the edit box has the focus", wait_for(lambda: focused(dialog) == "Library name"), focused(dialog))
    edit.set_text_contents(name)
    key("Return")
    check("Enter closes the dialog", wait_for(lambda: window("Library name") is None))
    check(f"the new library [{name}] takes the next slot",
          wait_for(lambda: any(n == name for n, _ in slots(main))), slots(main))
    check("the focus is back on \"Add library\"", wait_for(lambda: focused(main) == "Add library"),
          focused(main))


def rename_dialog():
    main = wait_for(lambda: window(MAIN))
    selected = [(i, n) for i, (n, on) in enumerate(slots(main)) if on]
    group = find(main, "panel", "Available libraries") or find(main, "grouping", "Available libraries")
    radio = find_all(group, "radio button")[selected[0][0]]
    radio.grab_focus()
    wait_for(lambda: focused(main) == selected[0][1])
    key("F2")
    dialog = wait_for(lambda: window("Rename library"))
    if not check("F2 opens the dialog \"Rename library\"",
                 dialog is not None and dialog.get_role_name() == "dialog"):
        return
    edit = find(dialog, "text", "Library name")
    shown = edit.get_text(0, -1) if edit is not None else None
    library = selected[0][1].removesuffix(", active")
    check("its edit box, named \"Library name\", holds the library's name", shown == library, shown)
    check("its button \"Cancel\"", find(dialog, "push button", "Cancel") is not None)
    key("Escape")
    check("Escape closes it", wait_for(lambda: window("Rename library") is None))
    check("the focus is back on the slot", wait_for(lambda: focused(main) == selected[0][1]), focused(main))


def main():
    command, args = sys.argv[1], sys.argv[2:]
    {"main-window": main_window_tree, "switch-to-party": switch_to_party, "focus-order": focus_order,
     "add-library": add_library, "rename-dialog": rename_dialog}[command](*args)
    if failures:
        for title in (MAIN, "Library name", "Rename library"):
            w = window(title)
            if w is not None:
                print("\n".join(describe(w)))
        sys.exit(1)


if __name__ == "__main__":
    main()
