"""What the desktop tests run the real program in: an X display of its own
(Xvfb), a private session bus with a secret service, the accessibility bus,
optionally a tray host and a stand-in notification service, a wexo-server
with a certificate authority made for the run, and devices (a data folder
and a settings folder each) that start `wexo` or run `wexo-cli`.

Waits poll for a state; nothing sleeps a fixed time to let things happen.
"""
import json
import os
import shutil
import signal
import sqlite3
import subprocess
import sys
import tempfile
import time
import unittest

BIN = os.environ.get("WEXO_BIN_DIR", os.path.join(os.path.dirname(__file__), "../../build/bin"))
HERE = os.path.dirname(os.path.abspath(__file__))
SHOTS = os.environ.get("WEXO_SCREENSHOT_DIR")
# libfaketime (package faketime): a device whose clock the test sets.
FAKETIME = "/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1"


def wait_for(what, check, timeout=20.0, interval=0.1):
    """Polls check() until it returns something true; fails with `what`."""
    end = time.monotonic() + timeout
    last = None
    while time.monotonic() < end:
        try:
            last = check()
        except Exception as error:  # the state may not exist yet
            last = error
        if last and not isinstance(last, Exception):
            return last
        time.sleep(interval)
    raise AssertionError(f"timed out waiting for {what} (last: {last!r})")


def read_file(path):
    """The file's text, or '' while it does not exist."""
    try:
        with open(path) as f:
            return f.read()
    except FileNotFoundError:
        return ""


class Desktop:
    """One X display with its session bus, keyring and accessibility bus."""

    def __init__(self, root, tray=True, notifications=True, size="1280x800", scale=None, lang=None):
        self.root = root
        self.procs = []
        self.env = dict(os.environ)
        for name in ("WAYLAND_DISPLAY", "DBUS_SESSION_BUS_ADDRESS", "QT_QPA_PLATFORM", "SESSION_MANAGER"):
            self.env.pop(name, None)
        runtime = os.path.join(root, "runtime")
        os.makedirs(runtime, mode=0o700)
        self.env.update({
            "XDG_RUNTIME_DIR": runtime,
            "XDG_DATA_HOME": os.path.join(root, "share"),
            "XDG_CACHE_HOME": os.path.join(root, "cache"),
            "HOME": os.path.join(root, "home"),
            "QT_LINUX_ACCESSIBILITY_ALWAYS_ON": "1",
            "NO_AT_BRIDGE": "0",
            # The program's language follows LANGUAGE (en, zh_CN, zh_TW).
            "LANG": "C.UTF-8",
            "LANGUAGE": lang or "en",
        })
        self.env.pop("LC_ALL", None)
        self.env.pop("LC_MESSAGES", None)
        self.scale = scale or 1
        if scale:
            self.env["QT_SCALE_FACTOR"] = str(scale)
        os.makedirs(self.env["HOME"], exist_ok=True)
        # Xvfb picks a free display itself and writes its number once it
        # listens: tests that run side by side never share a display.
        read_end, write_end = os.pipe()
        self.procs.append(subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0", f"{size}x24", "-nolisten", "tcp"],
            env=self.env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, pass_fds=(write_end,)))
        os.close(write_end)
        with os.fdopen(read_end) as numbers:
            number = numbers.readline().strip()
        if not number:
            raise RuntimeError("Xvfb did not start")
        self.display = int(number)
        self.env["DISPLAY"] = f":{self.display}"
        bus = subprocess.run(["dbus-daemon", "--session", "--fork", "--print-address=1", "--print-pid=1"],
                             env=self.env, capture_output=True, text=True, check=True).stdout.split()
        self.env["DBUS_SESSION_BUS_ADDRESS"] = bus[0]
        self.bus_pid = int(bus[1])
        keyring = subprocess.run(["gnome-keyring-daemon", "--unlock", "--components=secrets"],
                                 input="test", env=self.env, capture_output=True, text=True)
        for line in keyring.stdout.splitlines():
            if "=" in line:
                name, value = line.split("=", 1)
                self.env[name] = value
        self._start(["/usr/libexec/at-spi-bus-launcher", "--launch-immediately"])
        self.notifications = None
        if notifications:
            self.notes_file = os.path.join(root, "notifications.jsonl")
            self._start(["/usr/bin/python3", os.path.join(HERE, "notification_standin.py"), self.notes_file])
            wait_for("the notification stand-in", lambda: os.path.exists(self.notes_file), timeout=60)
        if tray:
            self.start_tray()

    def start_tray(self):
        """trayer, started again should it end before its window shows."""
        argv = ["trayer", "--edge", "top", "--align", "right", "--widthtype", "pixel", "--width", "160",
                "--height", "32", "--SetDockType", "true", "--transparent", "false"]
        log = open(os.path.join(self.root, "trayer.log"), "a")
        for attempt in range(3):
            proc = subprocess.Popen(argv, env=self.env, stdout=log, stderr=log)
            self.procs.append(proc)
            if wait_for("the tray host", lambda: self.find_windows(klass="trayer") or proc.poll() is not None,
                        timeout=60) is True:
                continue
            log.close()
            return
        log.close()
        raise AssertionError("the tray host does not start: " + read_file(os.path.join(self.root, "trayer.log")))

    def _start(self, argv):
        proc = subprocess.Popen(argv, env=self.env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.procs.append(proc)
        return proc

    def run(self, argv, check=True, **kw):
        return subprocess.run(argv, env=self.env, check=check, capture_output=True, text=True, **kw)

    # X11 -----------------------------------------------------------------
    def find_windows(self, name=None, klass=None, visible=True, pid=None):
        argv = ["xdotool", "search"]
        if visible:
            argv.append("--onlyvisible")
        if pid:
            argv += ["--pid", str(pid)]
        if klass:
            argv += ["--class", klass]
        elif name:
            argv += ["--name", name]
        out = self.run(argv, check=False).stdout.split()
        return [int(w) for w in out]

    def window_name(self, wid):
        return self.run(["xdotool", "getwindowname", str(wid)], check=False).stdout.strip()

    def window_geometry(self, wid):
        out = self.run(["xdotool", "getwindowgeometry", "--shell", str(wid)]).stdout
        values = dict(line.split("=") for line in out.split())
        return int(values["X"]), int(values["Y"]), int(values["WIDTH"]), int(values["HEIGHT"])

    def key(self, *keys):
        self.run(["xdotool", "key", "--clearmodifiers", *keys])

    def type(self, text):
        self.run(["xdotool", "type", "--delay", "15", text])

    def click(self, x, y, button=1, repeat=1):
        self.run(["xdotool", "mousemove", str(x), str(y), "click", "--repeat", str(repeat), "--delay", "60",
                  str(button)])

    def drag(self, start, end, steps=12):
        self.run(["xdotool", "mousemove", str(start[0]), str(start[1]), "mousedown", "1"])
        for i in range(1, steps + 1):
            x = start[0] + (end[0] - start[0]) * i // steps
            y = start[1] + (end[1] - start[1]) * i // steps
            self.run(["xdotool", "mousemove", str(x), str(y)])
            time.sleep(0.03)
        self.run(["xdotool", "mouseup", "1"])

    def center_of(self, node):
        """Where on the screen to point at an accessible node: its extents
        are in the program's own (scaled) pixels."""
        x, y, w, h = node["extents"]
        return int((x + w / 2) * self.scale), int((y + h / 2) * self.scale)

    def click_close_button(self, wid):
        """The close button of one of the program's own title bars (painted,
        at the top right: 38 pixels wide, 5 from the edge)."""
        x, y, w, h = self.window_geometry(wid)
        self.click(x + w - 24 * self.scale, y + 9 * self.scale)

    def screenshot(self, name):
        """The whole screen into the screenshot folder, when one is set."""
        if not SHOTS:
            return None
        os.makedirs(SHOTS, exist_ok=True)
        path = os.path.join(SHOTS, name + ".png")
        self.run(["import", "-window", "root", path])
        return path

    def app_tree(self, pid):
        return AppTree(self, pid)

    def notifications_sent(self):
        if not os.path.exists(self.notes_file):
            return []
        with open(self.notes_file) as f:
            return [json.loads(line) for line in f if line.strip()]

    def invoke_notification_action(self, note_id, action):
        with open(self.notes_file + ".cmd", "a") as f:
            f.write(json.dumps({"id": note_id, "action": action}) + "\n")

    def close(self):
        for proc in reversed(self.procs):
            if proc.poll() is None:
                proc.terminate()
        for proc in self.procs:
            try:
                proc.wait(5)
            except subprocess.TimeoutExpired:
                proc.kill()
        try:
            os.kill(self.bus_pid, signal.SIGTERM)
        except (ProcessLookupError, AttributeError):
            pass
        # The keyring daemon forks away from its starter: found by the
        # runtime folder in its environment.
        marker = ("XDG_RUNTIME_DIR=" + self.env["XDG_RUNTIME_DIR"]).encode()
        for pid in filter(str.isdigit, os.listdir("/proc")):
            try:
                with open(f"/proc/{pid}/cmdline", "rb") as f:
                    if b"gnome-keyring-daemon" not in f.read():
                        continue
                with open(f"/proc/{pid}/environ", "rb") as f:
                    if marker in f.read().split(b"\0"):
                        os.kill(int(pid), signal.SIGTERM)
            except (OSError, ProcessLookupError):
                continue


class AppTree:
    """One program's accessibility tree, read through atspi_tool.py."""

    def __init__(self, desktop, pid):
        self.desktop = desktop
        self.pid = pid

    def _tool(self, *args):
        result = subprocess.run(["/usr/bin/python3", os.path.join(HERE, "atspi_tool.py"), str(self.pid), *args],
                                env=self.desktop.env, capture_output=True, text=True, timeout=60)
        try:
            return result.returncode, json.loads(result.stdout or "null")
        except json.JSONDecodeError:
            raise AssertionError(f"atspi_tool {args}: {result.stdout} {result.stderr}")

    def dump(self):
        return self._tool("dump")[1] or []

    def find(self, role="*", name="*"):
        code, found = self._tool("find", role, name)
        return found if code == 0 else []

    def wait(self, role="*", name="*", timeout=20):
        return wait_for(f"a {role} named {name}", lambda: self.find(role, name), timeout)

    def text_of(self, role, name):
        found = self.find(role, name)
        return found[0].get("text") if found else None

    def act(self, role, name, action):
        code, answer = self._tool("action", role, name, action)
        if code != 0:
            raise AssertionError(f"{action} on {role} '{name}': {answer}")

    def press(self, name, role="*"):
        """Presses a button or toggles a check box by its name."""
        for node in self.wait(role, name):
            actions = node.get("actions", [])
            for wanted in ("Press", "Toggle", "press", "toggle", "click"):
                if wanted in actions:
                    return self.act(node["role"], name, wanted)
        raise AssertionError(f"nothing to press named {name}")

    def set_text(self, name, text, role="*"):
        self.wait(role, name)
        code, answer = self._tool("set-text", role, name, text)
        if code != 0:
            raise AssertionError(f"set text of '{name}': {answer}")


class Server:
    """A wexo-server with its own certificate authority and one account."""

    def __init__(self, root, user="demo", password="correct horse 7"):
        self.root = root
        self.user = user
        self.password = password
        pki = os.path.join(root, "pki")
        os.makedirs(pki)
        self.ca = os.path.join(pki, "ca.pem")

        def ssl(*argv):
            subprocess.run(["openssl", *argv], check=True, capture_output=True)

        ssl("req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "30", "-subj", "/CN=Wexo test CA",
            "-keyout", os.path.join(pki, "ca.key"), "-out", self.ca)
        ssl("req", "-newkey", "rsa:2048", "-nodes", "-subj", "/CN=localhost", "-keyout",
            os.path.join(pki, "server.key"), "-out", os.path.join(pki, "server.csr"))
        with open(os.path.join(pki, "san.ext"), "w") as f:
            f.write("subjectAltName=DNS:localhost,IP:127.0.0.1\n")
        ssl("x509", "-req", "-in", os.path.join(pki, "server.csr"), "-CA", self.ca, "-CAkey",
            os.path.join(pki, "ca.key"), "-CAcreateserial", "-days", "30", "-extfile",
            os.path.join(pki, "san.ext"), "-out", os.path.join(pki, "server.pem"))
        data = os.path.join(root, "server")
        server = os.path.join(BIN, "wexo-server")
        subprocess.run([server, "init", "--data-dir", data], check=True, capture_output=True)
        subprocess.run([server, "adduser", user, user + "@example.com", "--data-dir", data],
                       input=password + "\n" + password + "\n", text=True, check=True, capture_output=True)
        port_file = os.path.join(root, "port")
        self.log = open(os.path.join(root, "server.log"), "w")
        self.proc = subprocess.Popen([server, "serve", "--data-dir", data, "--cert", os.path.join(pki, "server.pem"),
                                      "--key", os.path.join(pki, "server.key"), "--listen", "127.0.0.1:0",
                                      "--port-file", port_file], stdout=self.log, stderr=self.log)
        port = wait_for("the server's port", lambda: read_file(port_file).strip())
        self.url = f"https://localhost:{port}"

    def close(self):
        self.proc.terminate()
        self.proc.wait(10)
        self.log.close()


class Device:
    """One installation of the client: its data and settings folders."""

    def __init__(self, desktop, server, name):
        self.desktop = desktop
        self.server = server
        self.name = name
        base = os.path.join(desktop.root, name)
        self.base = base
        self.data = os.path.join(base, "data")
        self.config = os.path.join(base, "config")
        os.makedirs(self.data)
        os.makedirs(self.config)
        self.proc = None
        self.log_path = os.path.join(base, "wexo.log")
        # The local time the device's programs start at ("YYYY-MM-DD HH:MM:SS",
        # then running on), or None for the real one.
        self.clock = None

    def env(self):
        env = dict(self.desktop.env)
        env.update({"WEXO_DATA_DIR": self.data, "XDG_CONFIG_HOME": self.config})
        if self.clock:
            env.update({"LD_PRELOAD": FAKETIME, "FAKETIME": "@" + self.clock, "FAKETIME_DONT_FAKE_MONOTONIC": "1",
                        "FAKETIME_NO_CACHE": "1"})
        return env

    def options(self):
        return ["--api-url", self.server.url, "--ca-file", self.server.ca]

    # wexo ----------------------------------------------------------------
    def start(self, *args):
        """Starts wexo; returns once one of its windows shows."""
        self.log = open(self.log_path, "a")
        # Its folder is the current one: a crash leaves its dump there.
        self.proc = subprocess.Popen([os.path.join(BIN, "wexo"), *self.options(), *args], env=self.env(),
                                     stdout=self.log, stderr=self.log, cwd=self.base)
        if "--hidden" not in args:
            wait_for("a window of wexo", lambda: self.windows() or self._died())
        return self.proc

    def _died(self):
        if self.proc.poll() is not None:
            raise AssertionError(f"wexo ended with {self.proc.returncode}: {self.log_text()}")
        return False

    def log_text(self):
        with open(self.log_path) as f:
            return f.read()

    def wexo(self, *args, timeout=20):
        """A second start of wexo (it hands its options over and ends)."""
        return subprocess.run([os.path.join(BIN, "wexo"), *self.options(), *args], env=self.env(),
                              capture_output=True, text=True, timeout=timeout)

    def windows(self, name=None):
        ids = self.desktop.find_windows(pid=self.proc.pid, klass="wexo") if self.proc else []
        if name is None:
            return ids
        return [w for w in ids if self.desktop.window_name(w) == name]

    def wait_window(self, name, timeout=20):
        return wait_for(f"the window '{name}'", lambda: self.windows(name), timeout)[0]

    def login(self, auto_login=True):
        """Fills the login dialog that a first start shows."""
        dialog = self.wait_window("Wexo")
        x, y, w, h = self.desktop.window_geometry(dialog)
        self.desktop.run(["xdotool", "windowactivate", "--sync", str(dialog)], check=False)
        tree = self.tree()
        tree.set_text("Username/Email", self.server.user, role="text")
        tree.set_text("Password", self.server.password, role="password text")
        if auto_login:
            tree.press("Auto Login", role="check box")
        tree.press("Login", role="push button")
        wait_for("the main window", self.main_window, timeout=30)

    def tree(self):
        return self.desktop.app_tree(self.proc.pid)

    def main_window(self):
        found = [w for w in self.windows() if self.desktop.window_name(w).startswith("Wexo - ")]
        return found[0] if found else None

    def tray_menu(self, *keys):
        """Opens the tray icon's menu and chooses by keyboard. A click that
        lands while a window of the program is still modal (a dialog just
        closed but its loop not yet left) is ignored, as by any program with
        modal dialogs, so the click is repeated until the menu shows."""
        tray = self.desktop.find_windows(klass="trayer")[0]
        x, y, w, h = self.desktop.window_geometry(tray)
        before = set(self.windows())
        for attempt in range(5):
            self.desktop.click(x + w - h // 2, y + h // 2, button=3)
            try:
                wait_for("the tray menu", lambda: set(self.windows()) - before, timeout=2)
                break
            except AssertionError:
                if attempt == 4:
                    self.desktop.screenshot("failed-tray-menu")
                    raise
        self.desktop.key(*keys)

    def button_menu(self, name, *keys):
        """Presses a menu button by its accessible name and, once its menu
        shows, chooses by keyboard."""
        before = set(self.windows())
        self.tree().press(name, role="push button")
        wait_for(f"the menu of {name}", lambda: set(self.windows()) - before)
        self.desktop.key(*keys)

    def stop(self, sig=signal.SIGTERM, timeout=20):
        if self.proc and self.proc.poll() is None:
            self.proc.send_signal(sig)
            self.proc.wait(timeout)
        if self.proc:
            self.log.close()
        return self.proc.returncode if self.proc else None

    # data ------------------------------------------------------------------
    def cli(self, *args, stdin=None, check=True):
        result = subprocess.run([os.path.join(BIN, "wexo-cli"), *self.options(), *args], env=self.env(),
                                input=stdin, capture_output=True, text=True, timeout=60)
        if check and result.returncode != 0:
            raise AssertionError(f"wexo-cli {' '.join(args)}: {result.stdout}{result.stderr}")
        return result.stdout

    def cli_login(self, auto_login=True):
        """Logs in from wexo-cli; with auto-login the password goes to the
        secret service and wexo starts without its login dialog."""
        args = ["login", self.server.user, "--yes", "--password-stdin"]
        if auto_login:
            args.append("--auto-login")
        self.cli(*args, stdin=self.server.password)

    def database(self):
        return os.path.join(self.data, "wexo.utf8.db")

    def tasks(self, where="1", params=()):
        """Rows of the task table, read alongside the running program."""
        if not os.path.exists(self.database()):
            return []
        con = sqlite3.connect(f"file:{self.database()}?mode=ro", uri=True, timeout=10)
        con.row_factory = sqlite3.Row
        try:
            return [dict(r) for r in con.execute(f"SELECT * FROM task WHERE {where}", params)]
        finally:
            con.close()

    def task_tags(self, task_id, repeat_no=""):
        con = sqlite3.connect(f"file:{self.database()}?mode=ro", uri=True, timeout=10)
        try:
            return sorted(r[0] for r in con.execute("SELECT tag FROM task_tag WHERE taskid = ? AND repeat_no = ?",
                                                    (task_id, repeat_no)))
        finally:
            con.close()

    def reminders(self, task_id):
        """The task's reminder rows (every occurrence), read beside the program."""
        con = sqlite3.connect(f"file:{self.database()}?mode=ro", uri=True, timeout=10)
        con.row_factory = sqlite3.Row
        try:
            return [dict(r) for r in con.execute("SELECT * FROM reminder WHERE taskid = ? ORDER BY repeat_no, time",
                                                 (task_id,))]
        finally:
            con.close()


class DesktopTest(unittest.TestCase):
    """A test with a desktop and a server of its own."""

    tray = True
    notifications = True
    scale = None
    lang = None

    def setUp(self):
        self.root = tempfile.mkdtemp(prefix="wexo-desktop-")
        size = "2560x1600" if self.scale and self.scale > 1 else "1280x800"
        self.desktop = Desktop(self.root, tray=self.tray, notifications=self.notifications, size=size,
                               scale=self.scale, lang=self.lang)
        self.addCleanup(self._clean)
        self.server = Server(self.root)
        self.devices = []

    def device(self, name="laptop"):
        d = Device(self.desktop, self.server, name)
        self.devices.append(d)
        return d

    def _clean(self):
        self.desktop.screenshot("end-" + self.id().split(".")[-1])
        for d in self.devices:
            if d.proc and d.proc.poll() is None:
                d.proc.kill()
                d.proc.wait()
            if d.proc and not d.log.closed:
                d.log.close()
        if hasattr(self, "server"):
            self.server.close()
        self.desktop.close()
        if os.environ.get("WEXO_KEEP_TEST_FILES"):
            print(f"kept {self.root}", file=sys.stderr)
        else:
            shutil.rmtree(self.root, ignore_errors=True)
