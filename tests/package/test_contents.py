"""The two .debs taken apart as dpkg would unpack them: what each holds,
what it depends on, and that the unpacked programs, desktop entry,
AppStream metainfo, icons and systemd unit are sound."""
import glob
import os
import re
import shutil
import struct
import subprocess
import tempfile
import unittest

DEBS = os.environ.get("WEXO_DEB_DIR", "")
APP_ID = "io.github.wexo.Wexo"


def deb(name):
    found = glob.glob(os.path.join(DEBS, f"{name}_*.deb"))
    if len(found) != 1:
        raise AssertionError(f"expected one {name} package in {DEBS}, found {found}")
    return found[0]


def run(*argv, **kw):
    return subprocess.run(argv, capture_output=True, text=True, timeout=120, **kw)


def field(package, name):
    return run("dpkg-deb", "--field", package, name).stdout.strip()


def png_size(path):
    with open(path, "rb") as f:
        head = f.read(24)
    if head[:8] != b"\x89PNG\r\n\x1a\n":
        raise AssertionError(f"{path} is not a PNG")
    return struct.unpack(">II", head[16:24])


class Packages(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.root = tempfile.mkdtemp(prefix="wexo-debs-")
        cls.client = deb("wexo")
        cls.server = deb("wexo-server")
        for package in (cls.client, cls.server):
            subprocess.run(["dpkg-deb", "-x", package, cls.root], check=True)
        # The prefix the packages were made for ("usr" unless the build chose another).
        program = next(p for p in run("dpkg-deb", "-c", cls.client).stdout.split() if p.endswith("/bin/wexo"))
        cls.prefix = os.path.dirname(os.path.dirname(program)).lstrip("./")

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.root, ignore_errors=True)

    def path(self, *parts):
        return os.path.join(self.root, *parts)

    def listing(self, package):
        lines = run("dpkg-deb", "-c", package).stdout.splitlines()
        return {line.split()[-1].lstrip(".") for line in lines}

    def test_each_package_holds_its_programs_and_files(self):
        share = f"/{self.prefix}/share"
        client = self.listing(self.client)
        for expected in (f"/{self.prefix}/bin/wexo", f"/{self.prefix}/bin/wexo-cli",
                         f"{share}/applications/{APP_ID}.desktop", f"{share}/metainfo/{APP_ID}.metainfo.xml",
                         f"{share}/icons/hicolor/scalable/apps/{APP_ID}.svg"):
            self.assertIn(expected, client)
        self.assertNotIn(f"/{self.prefix}/bin/wexo-server", client)
        server = self.listing(self.server)
        self.assertIn(f"/{self.prefix}/bin/wexo-server", server)
        self.assertTrue(any(p.endswith("/systemd/system/wexo-server.service") for p in server), server)
        self.assertFalse(any(p.endswith("/bin/wexo") or p.endswith("/bin/wexo-cli") for p in server))

    def test_dependencies_are_the_libraries_the_programs_link(self):
        client = field(self.client, "Depends")
        for library in ("libqt6widgets6", "libqt6svg6", "libcurl4", "libsqlite3-0", "libsecret-1-0",
                        "libsodium23", "qt6-qpa-plugins", "libical3"):
            self.assertRegex(client, rf"(^|, ){re.escape(library)}\b")
        server = field(self.server, "Depends")
        for library in ("libpq5", "libssl3", "libsqlite3-0", "adduser", "openssl"):
            self.assertRegex(server, rf"(^|, ){re.escape(library)}\b")
        self.assertNotIn("libqt6", server)
        self.assertEqual(field(self.client, "Package"), "wexo")
        self.assertEqual(field(self.server, "Package"), "wexo-server")

    def test_unpacked_programs_answer_help(self):
        env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
        for program, first_words in (("wexo", "Usage: wexo"), ("wexo-cli", "usage: wexo-cli"),
                                     ("wexo-server", "usage: wexo-server")):
            result = run(self.path(self.prefix, "bin", program), "--help", env=env)
            self.assertEqual(result.returncode, 0, f"{program} --help: {result.stderr}")
            self.assertTrue(result.stdout.startswith(first_words), result.stdout[:200])

    def test_desktop_entry_starts_the_program_and_matches_its_window(self):
        entry = self.path(self.prefix, "share", "applications", f"{APP_ID}.desktop")
        result = run("desktop-file-validate", entry)
        self.assertEqual((result.returncode, result.stdout + result.stderr), (0, ""))
        with open(entry) as f:
            text = f.read()
        self.assertIn("\nExec=wexo\n", text)
        self.assertIn("\nStartupWMClass=wexo\n", text)
        self.assertIn(f"\nIcon={APP_ID}\n", text)
        # The program names its desktop entry itself (the Wayland app id, the
        # notifications' desktop-entry): Qt keeps such literals in UTF-16.
        with open(self.path(self.prefix, "bin", "wexo"), "rb") as f:
            self.assertIn(APP_ID.encode("utf-16-le"), f.read())

    def test_metainfo_validates_and_names_the_desktop_entry(self):
        metainfo = self.path(self.prefix, "share", "metainfo", f"{APP_ID}.metainfo.xml")
        result = run("appstreamcli", "validate", "--no-net", metainfo)
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        with open(metainfo) as f:
            text = f.read()
        self.assertIn(f"<id>{APP_ID}</id>", text)
        self.assertIn(f'<launchable type="desktop-id">{APP_ID}.desktop</launchable>', text)

    def test_icons_come_in_every_theme_size(self):
        icons = self.path(self.prefix, "share", "icons", "hicolor")
        for side in (16, 22, 24, 32, 48, 64, 128, 256, 512):
            self.assertEqual(png_size(os.path.join(icons, f"{side}x{side}", "apps", f"{APP_ID}.png")), (side, side))

    def test_service_unit_verifies_and_runs_the_packaged_program_as_its_user(self):
        unit_path = next(glob.iglob(os.path.join(self.root, "**", "wexo-server.service"), recursive=True))
        with open(unit_path) as f:
            unit = f.read()
        self.assertIn("\nUser=wexo-server\n", unit)
        self.assertIn("\nStateDirectory=wexo-server\n", unit)
        self.assertIn("--data-dir /var/lib/wexo-server", unit)
        config = re.search(r"--config (\S+)", unit).group(1)
        self.assertTrue(os.path.isfile(self.path(config.lstrip("/"))), config)
        # systemd-analyze checks that the program exists: point it at the
        # unpacked one. It reports problems as warnings only, so any output fails.
        program = f"/{self.prefix}/bin/wexo-server"
        self.assertIn(f"ExecStart={program} ", unit)
        check_dir = self.path("unit-check")
        os.makedirs(check_dir)
        with open(os.path.join(check_dir, "wexo-server.service"), "w") as f:
            f.write(unit.replace(f"ExecStart={program} ", f"ExecStart={self.path(self.prefix, 'bin', 'wexo-server')} "))
        result = run("systemd-analyze", "verify", "--man=no", os.path.join(check_dir, "wexo-server.service"))
        self.assertEqual((result.returncode, result.stdout + result.stderr), (0, ""))

    def test_packaged_settings_are_a_conffile_the_server_accepts(self):
        with tempfile.TemporaryDirectory() as control:
            subprocess.run(["dpkg-deb", "-e", self.server, control], check=True)
            with open(os.path.join(control, "conffiles")) as f:
                conffiles = f.read().split()
            for script in ("postinst", "prerm", "postrm"):
                self.assertTrue(os.access(os.path.join(control, script), os.X_OK), script)
                self.assertEqual(run("sh", "-n", os.path.join(control, script)).returncode, 0, script)
        self.assertEqual(len(conffiles), 1)
        self.assertTrue(conffiles[0].endswith("/wexo-server/wexo-server.conf"), conffiles)
        # Every setting of the file is one the server knows, with a valid
        # value: "init" reads the whole file before it does anything.
        with tempfile.TemporaryDirectory() as data:
            result = run(self.path(self.prefix, "bin", "wexo-server"), "init", "--config",
                         self.path(conffiles[0].lstrip("/")), "--data-dir", data,
                         "--sqlite-path", os.path.join(data, "db"), "--releases-dir", os.path.join(data, "r"))
        self.assertEqual(result.returncode, 0, result.stderr)


if __name__ == "__main__":
    unittest.main()
