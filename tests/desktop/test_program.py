"""The program as a person starts and uses it: the first login, a second
start handing its options over, quick add from the command line and from
its hotkey, the window hidden to the tray and brought back, the tray menu,
and the ends (Exit, SIGTERM)."""
import datetime
import os
import subprocess
import unittest

from harness import DesktopTest, read_file, wait_for


def tomorrow_at(hour, minute=0):
    day = datetime.date.today() + datetime.timedelta(days=1)
    return int(datetime.datetime(day.year, day.month, day.day, hour, minute).timestamp())


class ProgramTest(DesktopTest):
    def start_logged_in(self):
        dev = self.device()
        dev.start()
        dev.login()
        return dev

    def test_quick_add_from_a_second_start_reads_the_line_into_the_task(self):
        dev = self.start_logged_in()
        self.assertEqual(self.desktop.window_name(dev.main_window()), "Wexo - demo")

        line = "Pay rent tomorrow 9am !1 +Home #bills"
        second = dev.wexo("--quick-add", line)
        self.assertEqual(second.returncode, 0, second.stderr)
        self.assertIsNone(dev.proc.poll(), "the first instance goes on")
        edit = dev.tree().wait("text", "Quick add tasks")[0]
        self.assertEqual(edit["text"], line)
        self.desktop.screenshot("quick-add-from-command-line")
        self.desktop.key("Return")

        task = wait_for("the quick-added task", lambda: dev.tasks("title = ?", ("Pay rent",)))[0]
        self.assertEqual(task["priority"], 1)
        self.assertEqual(task["project"], "Home")
        self.assertEqual(task["start_at"], tomorrow_at(9))
        self.assertEqual(task["all_day"], 0)
        self.assertEqual(task["attribute"], "plan")
        self.assertEqual(dev.task_tags(task["id"]), ["bills"])
        self.assertEqual(dev.stop(), 0)

    def test_hotkeys_open_the_window_and_quick_add_wherever_the_focus_is(self):
        dev = self.start_logged_in()
        main = dev.main_window()
        # Closing hides the window while a tray can bring it back.
        self.desktop.click_close_button(main)
        wait_for("the window hidden", lambda: not dev.main_window())
        self.assertIsNone(dev.proc.poll())

        self.desktop.key("ctrl+shift+m")
        wait_for("the window shown by its hotkey", dev.main_window)
        self.desktop.key("ctrl+shift+n")
        wait_for("quick add shown by its hotkey", lambda: dev.windows("Quick add tasks"))
        self.desktop.type("Call Ann")
        self.desktop.key("Return")
        task = wait_for("the task", lambda: dev.tasks("title = 'Call Ann'"))[0]
        self.assertEqual(task["attribute"], "inbox")
        self.desktop.key("Escape")
        wait_for("quick add hidden", lambda: not dev.windows("Quick add tasks"))

        # A second start without options raises the running one.
        self.desktop.click_close_button(dev.main_window())
        wait_for("the window hidden", lambda: not dev.main_window())
        self.assertEqual(dev.wexo("--show").returncode, 0)
        wait_for("the window shown by a second start", dev.main_window)
        self.assertEqual(dev.stop(), 0)

    def test_tray_icon_brings_the_window_back_and_its_menu_exits(self):
        dev = self.start_logged_in()
        self.desktop.click_close_button(dev.main_window())
        wait_for("the window hidden", lambda: not dev.main_window())

        # The icon sits in the tray host's window at the top right.
        tray = self.desktop.find_windows(klass="trayer")[0]
        x, y, w, h = self.desktop.window_geometry(tray)
        icon = (x + w - h // 2, y + h // 2)
        wait_for("the icon in the tray", lambda: self.desktop.find_windows(pid=dev.proc.pid, klass="wexo") and
                 self._icon_embedded(tray))
        self.desktop.click(*icon)
        wait_for("the window shown from the tray", dev.main_window)

        # The menu, chosen from by keyboard: Exit comes before Import and
        # Export, the last two items.
        dev.tray_menu("Up", "Up", "Up")
        self.desktop.screenshot("tray-menu")
        self.desktop.key("Return")
        self.assertEqual(dev.proc.wait(20), 0)

    def _icon_embedded(self, tray):
        out = self.desktop.run(["xwininfo", "-children", "-id", str(tray)], check=False).stdout
        return "child" in out and "0 children" not in out

    def test_sigterm_ends_the_program_and_keeps_the_window_placement(self):
        dev = self.start_logged_in()
        main = dev.main_window()
        self.desktop.run(["xdotool", "windowmove", "--sync", str(main), "40", "50"], check=False)
        self.assertEqual(dev.stop(), 0)
        registry = read_file(os.path.join(dev.config, "wexo", "registry"))
        self.assertIn("WexoPos", registry)

        dev.start()
        main = wait_for("the main window", dev.main_window, timeout=30)
        x, y, _, _ = self.desktop.window_geometry(main)
        self.assertEqual((x, y), (40, 50))
        self.assertEqual(dev.stop(), 0)


    def test_sigterm_at_the_login_dialog_ends_the_program(self):
        dev = self.device()
        dev.start()
        dev.tree().wait("push button", "Login")
        # A second start meanwhile brings the login forward and ends.
        self.assertEqual(dev.wexo("--show").returncode, 0)
        self.assertEqual(dev.stop(), 0)


class NoTrayTest(DesktopTest):
    tray = False

    def test_without_a_tray_closing_minimises_and_says_so(self):
        dev = self.device()
        dev.start()
        dev.login()
        main = dev.main_window()
        self.desktop.click_close_button(main)
        # The status line tells why, and where the tray's commands are. The
        # window is only minimised (which needs a window manager to show;
        # this display has none): it is never withdrawn beyond reach.
        self.assertTrue(dev.tree().wait("*", "No tray is available*"))
        self.assertEqual(dev.main_window(), main)
        self.assertIsNone(dev.proc.poll())
        self.assertEqual(dev.wexo("--show").returncode, 0)
        wait_for("the window shown again", dev.main_window)
        self.assertEqual(dev.stop(), 0)


if __name__ == "__main__":
    unittest.main()
