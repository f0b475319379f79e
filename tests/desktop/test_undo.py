"""Undo in the main window: a task moved to the Trash with the Delete key
comes back with Ctrl+Z and with the status line's Undo link, in English and
in Chinese."""
import unittest

from harness import DesktopTest, Device, wait_for


class UndoTest(DesktopTest):
    def start_with(self, title, language=None):
        dev = self.device()
        if language:
            env = dev.env
            dev.env = lambda: {**env(), "LC_ALL": language, "LANG": language}
        dev.cli_login()
        dev.cli("add", title, "--literal", "--box", "next")
        dev.start()
        main = wait_for("the main window", dev.main_window, timeout=30)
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

    def test_the_note_in_chinese(self):
        dev = self.start_with("交房租", language="zh_CN.UTF-8")
        self.trash_from_next(dev, "交房租")
        wait_for("the task in the Trash", lambda: self.trashed(dev, "交房租"))
        dev.tree().wait("*", "已将“交房租”移到回收站。撤销")
        self.desktop.screenshot("undo-note-chinese")
        self.desktop.key("ctrl+z")
        wait_for("the task back", lambda: self.open_again(dev, "交房租"))
        dev.tree().wait("*", "已撤销：已将“交房租”移到回收站")
        self.assertEqual(dev.stop(), 0)


if __name__ == "__main__":
    unittest.main()
