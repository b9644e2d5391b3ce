"""A private desktop for the recorder: an X server (Xvfb), a session bus and the accessibility
bus, all in one work folder, and the recorder started on them. Everything started here is
stopped by stop(), also after a failure (use it as a context manager)."""

import os
import shutil
import signal
import subprocess
import time

# The driver needs pyatspi, which missing_tools() looks for first.
from importlib import import_module

LAUNCHERS = ("/usr/libexec/at-spi-bus-launcher", "/usr/lib/at-spi2-core/at-spi-bus-launcher")


def wait_until(*args, **kwargs):
    return import_module("uidriver").wait_until(*args, **kwargs)


def missing_tools():
    """What this machine lacks for a private desktop, as package names; empty when ready."""
    missing = []
    for tool, package in (("Xvfb", "xvfb"), ("xdotool", "xdotool"), ("xwininfo", "x11-utils"),
                          ("dbus-daemon", "dbus-daemon"), ("dbus-send", "dbus")):
        if shutil.which(tool) is None:
            missing.append(package)
    if not any(os.access(p, os.X_OK) for p in LAUNCHERS):
        missing.append("at-spi2-core")
    try:
        import pyatspi  # noqa: F401 (only whether it is there)
    except ImportError:
        missing.append("python3-pyatspi")
    return missing


class DesktopSession:
    def __init__(self, work, width=1280, height=800):
        self.work = work
        self.size = f"{width}x{height}x24"
        self.env = dict(os.environ)
        self.groups = []  # process group ids of the helpers, each the leader of its own
        self.processes = []
        self.recorder = None
        self.recorder_log = os.path.join(work, "recorder.log")

    def __enter__(self):
        try:
            self.start()
        except BaseException:
            self.stop()  # what did start is stopped
            raise
        return self

    def __exit__(self, *exc):
        self.stop()
        return False

    def _start_group(self, argv, **kwargs):
        process = subprocess.Popen(argv, env=self.env, start_new_session=True, **kwargs)
        self.groups.append(process.pid)
        self.processes.append(process)
        return process

    def _first_line(self, path, what):
        def line():
            with open(path) as f:
                text = f.readline().strip()
            return text or None
        return wait_until(15, what, line)

    def start(self):
        for name in ("runtime", "config", "cache", "data", "home"):
            os.makedirs(os.path.join(self.work, name), exist_ok=True)
        os.chmod(os.path.join(self.work, "runtime"), 0o700)
        self.env.update({
            "XDG_RUNTIME_DIR": os.path.join(self.work, "runtime"),
            "XDG_CONFIG_HOME": os.path.join(self.work, "config"),
            "XDG_CACHE_HOME": os.path.join(self.work, "cache"),
            "XDG_DATA_HOME": os.path.join(self.work, "data"),
            "HOME": os.path.join(self.work, "home"),
            "GSETTINGS_BACKEND": "memory",
        })
        for name in ("AT_SPI_BUS_ADDRESS", "WAYLAND_DISPLAY", "SESSION_MANAGER"):
            self.env.pop(name, None)

        display_file = os.path.join(self.work, "display")
        with open(display_file, "w") as out:
            self._start_group(["Xvfb", "-displayfd", str(out.fileno()), "-screen", "0",
                               self.size, "-nolisten", "tcp", "-noreset"], pass_fds=[out.fileno()])
        self.env["DISPLAY"] = ":" + self._first_line(display_file, "the X server's start")
        wait_until(15, "the X server answering", lambda: subprocess.run(
            ["xwininfo", "-root"], env=self.env, capture_output=True).returncode == 0)

        bus_file = os.path.join(self.work, "bus")
        with open(bus_file, "w") as out:
            self._start_group(["dbus-daemon", "--session", "--nofork", "--nopidfile",
                               f"--print-address={out.fileno()}"], pass_fds=[out.fileno()])
        self.env["DBUS_SESSION_BUS_ADDRESS"] = self._first_line(bus_file,
                                                                "the session bus's start")
        launcher = next(p for p in LAUNCHERS if os.access(p, os.X_OK))
        self._start_group([launcher, "--launch-immediately"])
        wait_until(15, "the accessibility bus's start", lambda: b"unix" in subprocess.run(
            ["dbus-send", "--session", "--print-reply=literal", "--dest=org.a11y.Bus",
             "/org/a11y/bus", "org.a11y.Bus.GetAddress"], env=self.env,
            capture_output=True).stdout)
        # pyatspi in this process talks to this desktop's buses.
        os.environ.update({k: self.env[k] for k in (
            "DISPLAY", "DBUS_SESSION_BUS_ADDRESS", "XDG_RUNTIME_DIR", "HOME")})
        os.environ.pop("AT_SPI_BUS_ADDRESS", None)

    def start_recorder(self, program_folder, extra_env=None):
        """Starts the recorder of `program_folder` (with the variables `extra_env` added to its
        environment) and waits until the accessibility bus shows its main window; the Recorder
        that drives it."""
        env = dict(self.env, QT_QPA_PLATFORM="xcb", QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1",
                   QT_ACCESSIBILITY="1", **(extra_env or {}))
        if env.get("ASAN_OPTIONS"):
            # libxkbcommon-x11 hands strndup() key names that end without a NUL, which the
            # strict string checks of a sanitizer build report at the X connection's start.
            # The later option wins.
            env["ASAN_OPTIONS"] += ":strict_string_checks=0"
        with open(self.recorder_log, "w") as log:
            self.recorder = subprocess.Popen([os.path.join(program_folder, "Calvetra")], env=env,
                                             stdout=log, stderr=subprocess.STDOUT,
                                             start_new_session=True)
        driver = import_module("uidriver").Recorder(self.recorder.pid)

        def main_window():
            if self.recorder.poll() is not None:
                raise SystemExit(f"the recorder ended with {self.recorder.returncode}:\n"
                                 + self.log_tail())
            return driver.window("Calvetra")
        wait_until(60, 'the main window "Calvetra" on the accessibility bus', main_window)
        return driver

    def log_tail(self, lines=30):
        try:
            with open(self.recorder_log, errors="replace") as f:
                return "".join(f.readlines()[-lines:])
        except OSError:
            return ""

    def x(self, *argv):
        """Runs an X tool on this desktop; its output."""
        return subprocess.run(argv, env=self.env, check=True, capture_output=True,
                              text=True).stdout

    def focus_window(self, title):
        """Gives the keyboard to the shown top-level window titled exactly `title` (there is
        no window manager to do it)."""
        ids = self.x("xdotool", "search", "--onlyvisible", "--name", f"^{title}$").split()
        if not ids:
            raise RuntimeError(f'no shown window "{title}"')
        self.x("xdotool", "windowfocus", "--sync", ids[-1])
        return ids[-1]

    def keys(self, *names):
        if names:
            self.x("xdotool", "key", "--delay", "30", *names)

    def stop_recorder(self, seconds=20):
        """Asks the recorder to end (a termination request ends it cleanly); its exit status,
        None when it had to be killed."""
        if self.recorder is None or self.recorder.poll() is not None:
            return None if self.recorder is None else self.recorder.returncode
        self.recorder.send_signal(signal.SIGTERM)
        try:
            return self.recorder.wait(seconds)
        except subprocess.TimeoutExpired:
            self.recorder.kill()
            self.recorder.wait()
            return None

    def stop(self):
        self.stop_recorder()
        for sig in (signal.SIGTERM, signal.SIGKILL):
            for group in reversed(self.groups):
                try:
                    os.killpg(group, sig)
                except ProcessLookupError:
                    pass
            if sig == signal.SIGTERM:
                time.sleep(0.3)
        for process in self.processes:
            try:
                process.wait(5)
            except subprocess.TimeoutExpired:
                pass
        self.groups = []
        self.processes = []
