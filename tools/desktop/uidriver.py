"""Drives the recorder's windows through the accessibility bus, the way a screen reader does.

Controls are found by role and accessible name among the objects that are showing. A button
that opens a modal window is clicked with the mouse (xdotool): the accessibility bus's "press"
would only answer once that window closes.

Used as a module (the end-to-end tests) and from the shell (tools/make-screenshots.sh):
    /usr/bin/python3 tools/desktop/uidriver.py COMMAND PID ARGS...
"""

import subprocess
import sys
import time

import pyatspi

BUTTONS = {pyatspi.ROLE_PUSH_BUTTON, pyatspi.ROLE_TOGGLE_BUTTON, pyatspi.ROLE_MENU_ITEM,
           pyatspi.ROLE_CHECK_BOX}
BOXES = {pyatspi.ROLE_TEXT, pyatspi.ROLE_PASSWORD_TEXT, pyatspi.ROLE_ENTRY,
         pyatspi.ROLE_SPIN_BUTTON}
WINDOWS = {pyatspi.ROLE_FRAME, pyatspi.ROLE_DIALOG, pyatspi.ROLE_WINDOW}
TABLES = {pyatspi.ROLE_TABLE, pyatspi.ROLE_TREE_TABLE}
ANY = None  # every role


class NotFound(Exception):
    pass


def showing(node):
    states = node.getState()
    return states.contains(pyatspi.STATE_SHOWING) and states.contains(pyatspi.STATE_VISIBLE)


def sensitive(node):
    return node.getState().contains(pyatspi.STATE_SENSITIVE)


def find(root, roles, name, within=None):
    """The first showing object of one of `roles` (ANY: every role) named `name`, breadth
    first; inside the showing window named `within` when given. The cells of tables and lists
    are not searched."""
    queue = [root]
    while queue:
        node = queue.pop(0)
        try:
            role = node.getRole()
            if within is not None:
                if role in WINDOWS and node.name == within and showing(node):
                    return find(node, roles, name)
            elif (roles is ANY or role in roles) and node.name == name and showing(node):
                return node
            if role in TABLES or role == pyatspi.ROLE_LIST:
                continue
            queue.extend(child for child in node if child is not None)
        except Exception:
            continue
    return None


def descendant(root, roles):
    """The first showing descendant of `root` with one of `roles`, breadth first."""
    queue = list(root)
    while queue:
        node = queue.pop(0)
        try:
            if node is not None and node.getRole() in roles and showing(node):
                return node
            queue.extend(child for child in node if child is not None)
        except Exception:
            continue
    return None


def has_focus(root, name):
    """Whether a showing object below `root` named `name` has the keyboard focus. A table or
    list is itself a candidate; its cells are not searched. (Asking for the one focused object
    instead can meet a page tab that the bus still calls focused after the tab bar lost the
    focus.)"""
    queue = [root]
    while queue:
        node = queue.pop(0)
        try:
            if node is not root and node.name == name and showing(node) and \
                    node.getState().contains(pyatspi.STATE_FOCUSED):
                return True
            if node.getRole() in TABLES or node.getRole() == pyatspi.ROLE_LIST:
                continue
            queue.extend(child for child in node if child is not None)
        except Exception:
            continue
    return False


def centre_of(node):
    box = node.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    return box.x + box.width // 2, box.y + box.height // 2


def xdotool(*args):
    subprocess.run(["xdotool", *[str(a) for a in args]], check=True,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


class Recorder:
    """The recorder with process id `pid` as the accessibility bus shows it."""

    def __init__(self, pid):
        self.pid = pid

    def application(self):
        for app in pyatspi.Registry.getDesktop(0):
            try:
                if app is not None and app.get_process_id() == self.pid:
                    return app
            except Exception:
                pass
        return None

    def find(self, roles, name, within=None):
        app = self.application()
        return find(app, roles, name, within) if app is not None else None

    def need(self, roles, name, within=None):
        node = self.find(roles, name, within)
        if node is None:
            where = f' in "{within}"' if within else ""
            raise NotFound(f'no showing "{name}"{where}')
        return node

    def window(self, name):
        return self.find(WINDOWS, name)

    def has_focus(self, window, name):
        """Whether the control named `name` in the showing window `window` has the keyboard
        focus."""
        root = self.window(window)
        return root is not None and has_focus(root, name)

    def type(self, window, name, text):
        """Replaces the text of box `name` in `window`; True when it holds `text` after (a
        password box shows as many characters)."""
        box = self.need(BOXES, name, within=window)
        box.queryEditableText().setTextContents(text)
        shown = box.queryText()
        if box.getRole() == pyatspi.ROLE_PASSWORD_TEXT:
            return shown.characterCount == len(text)
        return shown.getText(0, -1) == text

    def text(self, window, name):
        box = self.need(BOXES, name, within=window)
        return box.queryText().getText(0, -1)

    def press(self, window, name):
        """The default action of button `name` (window None: anywhere). Not for buttons that
        open a modal window."""
        button = self.need(BUTTONS, name, within=window)
        if not sensitive(button):
            return False
        action = button.queryAction()
        return action.nActions > 0 and bool(action.doAction(0))

    def centre(self, name, within=None):
        """The screen point at the middle of the sensitive button `name`."""
        button = self.need(BUTTONS, name, within=within)
        if not sensitive(button):
            raise NotFound(f'"{name}" is not enabled')
        return centre_of(button)

    def click(self, name, within=None):
        """Clicks button `name` with the mouse; for buttons that open a modal window."""
        x, y = self.centre(name, within)
        xdotool("mousemove", x, y, "click", 1)
        return True

    def tab(self, name):
        """Brings the page tab `name` to the front."""
        tab = self.need({pyatspi.ROLE_PAGE_TAB}, name)
        try:
            action = tab.queryAction()
            if action.nActions > 0 and action.doAction(0):
                return True
        except NotImplementedError:
            pass
        return bool(tab.parent.querySelection().selectChild(tab.getIndexInParent()))

    def table(self, name, within=None):
        return self.need(TABLES, name, within=within).queryTable()

    def rows(self, name):
        return self.table(name).nRows

    def column_titles(self, name):
        table = self.table(name)
        return [table.getColumnDescription(c) for c in range(table.nColumns)]

    def cells(self, name, column):
        """The texts of column `column` of table `name`, every row."""
        table = self.table(name)
        return [table.getAccessibleAt(r, column).name for r in range(table.nRows)]

    def calendar_grid_point(self, name, within=None):
        """A point inside the days of the month the calendar `name` shows: a cell in the middle
        of its day grid (the third and fourth week always belong to the shown month)."""
        grid = self.need(TABLES, name, within=within)
        try:
            table = grid.queryTable()
            cell = table.getAccessibleAt(table.nRows // 2, table.nColumns // 2)
            if cell is not None:
                return centre_of(cell)
        except Exception:
            pass
        return centre_of(grid)


def dump(node, depth=0, out=sys.stdout):
    """Prints the showing objects below `node`, one a line: role, name and states; for
    finding what a control is called."""
    try:
        if depth and not showing(node):
            return
        print("  " * depth + f"{node.getRoleName()} \"{node.name}\"", file=out)
        if node.getRole() in TABLES or node.getRole() == pyatspi.ROLE_LIST:
            return
        for child in node:
            if child is not None:
                dump(child, depth + 1, out)
    except Exception:
        pass


def wait_until(seconds, what, probe, interval=0.2):
    """Calls `probe` until it returns a true value, which is returned; raises TimeoutError
    naming `what` when `seconds` pass first. Exceptions of `probe` count as not yet."""
    deadline = time.monotonic() + seconds
    last = None
    while True:
        try:
            value = probe()
            if value:
                return value
        except Exception as e:  # the window may be changing under the probe
            last = e
        if time.monotonic() >= deadline:
            detail = f" (last: {last})" if last else ""
            raise TimeoutError(f"{what} did not happen within {seconds} s{detail}")
        time.sleep(interval)


def main(argv):
    """The shell's entry: exit status 0 when the command worked, 1 when not."""
    command, pid = argv[1], int(argv[2])
    args = argv[3:]
    recorder = Recorder(pid)
    if recorder.application() is None:
        return 1
    try:
        if command == "dump":  # dump: the showing objects of the recorder
            dump(recorder.application())
            return 0
        if command == "window":  # window NAME
            return 0 if recorder.window(args[0]) else 1
        if command == "showing":  # showing NAME: a showing control NAME of any role
            return 0 if recorder.find(ANY, args[0]) else 1
        if command == "rows":  # rows TABLE MIN: a table of at least MIN rows
            return 0 if recorder.rows(args[0]) >= int(args[1]) else 1
        if command == "type":  # type WINDOW NAME TEXT
            return 0 if recorder.type(args[0], args[1], args[2]) else 1
        if command == "tab":  # tab NAME
            return 0 if recorder.tab(args[0]) else 1
        if command == "centre":  # centre NAME: prints "x y"
            print(*recorder.centre(args[0]))
            return 0
        if command == "click":  # click NAME [WINDOW]
            return 0 if recorder.click(args[0], args[1] if len(args) > 1 else None) else 1
        if command == "press":  # press WINDOW NAME (WINDOW "-": anywhere)
            within = None if args[0] == "-" else args[0]
            return 0 if recorder.press(within, args[1]) else 1
    except (NotFound, subprocess.CalledProcessError):
        return 1
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))
