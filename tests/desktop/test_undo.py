"""Undo in the main window: a task moved to the Trash with the Delete key
comes back with Ctrl+Z and with the status line's Undo link, in English and
in Chinese. Tasks leave one device through the menu's Export and reach
another through its Import; a broken file imports nothing."""
import copy
import os
import subprocess
import unittest

from harness import BIN, DesktopTest, wait_for


class UndoSteps:
    """Mixed into one test class per language."""

    def start_with(self, title):
        dev = self.device()
        dev.cli_login()
        dev.cli("add", title, "--literal", "--box", "next")
        dev.start()
        main = wait_for("the main window", dev.main_window, timeout=30)
        # The first sync's end rewrites the status line: it goes first.
        dev.tree().wait("*", "最后更新于*" if self.lang == "zh_CN" else "Last updated at*", timeout=30)
        self.desktop.run(["xdotool", "windowactivate", "--sync", str(main)], check=False)
        return dev

    def trash_from_next(self, dev, title):
        self.desktop.key("alt+3")
        row = dev.tree().wait("*", title)[0]
        x, y, w, h = row["extents"]
        self.desktop.click(x + w - 40, y + h // 2)
        self.desktop.key("Delete")

    def undo_link(self, dev):
        return [n for n in dev.tree().find("*", "Undo") if "showing" in n["states"]]

    def trashed(self, dev, title):
        return dev.tasks("title = ? AND trashed != 0", (title,))

    def open_again(self, dev, title):
        return dev.tasks("title = ? AND trashed = 0 AND status_log != ''", (title,))


class UndoTest(UndoSteps, DesktopTest):
    def test_ctrl_z_and_the_undo_link_take_a_deletion_back(self):
        dev = self.start_with("Pay rent")
        self.trash_from_next(dev, "Pay rent")
        wait_for("the task in the Trash", lambda: self.trashed(dev, "Pay rent"))
        tree = dev.tree()
        tree.wait("*", "Moved 'Pay rent' to Trash — Undo")
        self.desktop.screenshot("undo-note-english")

        self.desktop.key("ctrl+z")
        wait_for("the task back in Next", lambda: self.open_again(dev, "Pay rent"))
        tree.wait("*", "Undone: Moved 'Pay rent' to Trash")
        self.assertFalse(self.undo_link(dev), "the link goes with the note")

        # Again, and back with a click on the link.
        self.trash_from_next(dev, "Pay rent")
        wait_for("the task in the Trash again", lambda: self.trashed(dev, "Pay rent"))
        link = wait_for("the Undo link", lambda: self.undo_link(dev))[0]
        x, y, w, h = link["extents"]
        self.desktop.click(x + w // 2, y + h // 2)
        wait_for("the task back after the click", lambda: self.open_again(dev, "Pay rent"))

        # Nothing left to take back: it says so and changes nothing.
        self.desktop.key("ctrl+z")
        self.desktop.key("ctrl+z")
        tree.wait("*", "Nothing to undo")
        self.assertTrue(self.open_again(dev, "Pay rent"))
        self.assertEqual(dev.stop(), 0)


class UndoInChineseTest(UndoSteps, DesktopTest):
    lang = "zh_CN"

    def test_the_note_in_chinese(self):
        dev = self.start_with("交房租")
        self.trash_from_next(dev, "交房租")
        wait_for("the task in the Trash", lambda: self.trashed(dev, "交房租"))
        dev.tree().wait("*", "已将“交房租”移到回收站。撤销")
        self.desktop.screenshot("undo-note-chinese")
        self.desktop.key("ctrl+z")
        wait_for("the task back", lambda: self.open_again(dev, "交房租"))
        dev.tree().wait("*", "已撤销：已将“交房租”移到回收站")
        self.assertEqual(dev.stop(), 0)


class CalendarFileTest(DesktopTest):
    def choose_file(self, dev, title, path, button):
        tree = dev.tree()
        tree.wait("dialog", title)
        tree.set_text("File name:", path, role="text")
        tree.press(button, role="push button")

    def test_export_from_the_menu_and_import_on_another_device(self):
        laptop = self.device("laptop")
        laptop.cli_login()
        laptop.cli("add", "Pay rent", "--literal", "--box", "next", "--tag", "bills", "--priority", "3")
        laptop.cli("add", "Dentist", "--literal", "--start", "2030-05-02 09:30", "--remind", "30m")
        laptop.start()
        wait_for("the main window", laptop.main_window, timeout=30)
        laptop.tree().wait("*", "Last updated at*", timeout=30)
        path = os.path.join(self.root, "tasks.ics")
        laptop.tray_menu("Up")  # Export, the last item
        self.desktop.key("Return")
        self.choose_file(laptop, "Export tasks to an iCalendar file", path, "Save")
        laptop.tree().wait("*", "2 tasks exported to tasks.ics")
        with open(path, encoding="utf-8") as f:
            self.assertIn("BEGIN:VTODO", f.read())
        self.assertEqual(laptop.stop(), 0)

        # Another account, so that nothing reaches the desk through sync.
        other = copy.copy(self.server)
        other.user, other.password = "other", "another horse 8"
        subprocess.run([os.path.join(BIN, "wexo-server"), "adduser", other.user, "other@example.com",
                        "--data-dir", os.path.join(self.root, "server")],
                       input=f"{other.password}\n{other.password}\n", text=True, check=True, capture_output=True)
        desk = self.device("desk")
        desk.server = other
        desk.cli_login()
        desk.start()
        wait_for("the main window", desk.main_window, timeout=30)
        desk.tree().wait("*", "Last updated at*", timeout=30)  # the first sync is over
        desk.tray_menu("Up", "Up")  # Import
        self.desktop.key("Return")
        self.choose_file(desk, "Import tasks from an iCalendar file", path, "Open")
        desk.tree().wait("*", "2 tasks imported from tasks.ics")
        for title in ("Pay rent", "Dentist"):
            mine = laptop.tasks("title = ?", (title,))[0]
            theirs = wait_for(title, lambda: desk.tasks("title = ?", (title,)))[0]
            for field in ("start_at", "end_at", "all_day", "priority", "attribute"):
                self.assertEqual(theirs[field], mine[field], f"{title}: {field}")
            self.assertEqual(theirs["status_log"], "ADD")
            self.assertEqual(desk.task_tags(theirs["id"]), laptop.task_tags(mine["id"]))

        # A broken file: the line and the reason, and nothing stored.
        bad = os.path.join(self.root, "broken.ics")
        with open(bad, "w", encoding="utf-8") as f:
            f.write("BEGIN:VCALENDAR\nBEGIN:VTODO\nSUMMARY:Half\nDUE:tomorrow\nEND:VTODO\nEND:VCALENDAR\n")
        desk.tray_menu("Up", "Up")
        self.desktop.key("Return")
        self.choose_file(desk, "Import tasks from an iCalendar file", bad, "Open")
        message = desk.tree().wait("*", "Nothing was imported from broken.ics*")[0]
        self.assertIn("line 4: DUE: \"tomorrow\" is no date", message["name"])
        self.desktop.screenshot("import-refused")
        desk.tree().press("OK", role="push button")
        self.assertFalse(desk.tasks("title = 'Half'"))
        self.assertEqual(desk.stop(), 0)


if __name__ == "__main__":
    unittest.main()
