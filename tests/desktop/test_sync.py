"""The program and a second device of the same account through a real
wexo-server: edits travel both ways (the sync button, a second start with
--sync), and the logout either syncs first or keeps a copy of what was not
sent."""
import glob
import os
import unittest

from harness import DesktopTest, wait_for


class SyncTest(DesktopTest):
    def setUp(self):
        super().setUp()
        self.laptop = self.device("laptop")
        self.laptop.cli_login()
        self.phone = self.device("phone")
        self.phone.cli_login(auto_login=False)

    def quick_add(self, title):
        self.assertEqual(self.laptop.wexo("--quick-add", title).returncode, 0)
        self.laptop.tree().wait("text", "Quick add tasks")
        self.desktop.key("Return")
        self.desktop.key("Escape")
        return wait_for(f"'{title}' stored", lambda: self.laptop.tasks("title = ?", (title,)))[0]

    def sent(self, title):
        return self.laptop.tasks("title = ? AND (status_log IS NULL OR status_log = '')", (title,))

    def test_edits_travel_both_ways(self):
        self.laptop.start()
        self.quick_add("Buy stamps")
        self.laptop.tree().press("Sync", role="push button")
        wait_for("the task sent", lambda: self.sent("Buy stamps"), timeout=60)
        self.phone.cli("sync", stdin=self.server.password)
        self.assertIn("Buy stamps", self.phone.cli("list", "inbox"))

        self.phone.cli("add", "From the phone", "--literal")
        self.phone.cli("sync", stdin=self.server.password)
        self.assertEqual(self.laptop.wexo("--sync").returncode, 0)
        wait_for("the phone's task", lambda: self.laptop.tasks("title = 'From the phone'"), timeout=60)
        # The box counts show it without a restart.
        self.laptop.tree().wait("push button", "Inbox (2)")
        status = self.laptop.tree().wait("*", "Last updated at*")
        self.assertNotIn("failed", status[0]["name"])
        self.assertEqual(self.laptop.stop(), 0)

    def test_logout_with_sync_sends_everything_then_asks_for_a_login(self):
        self.laptop.start()
        self.quick_add("Renew passport")
        self.laptop.tray_menu("Up", "Up", "Up", "Up")
        self.desktop.key("Return")
        tree = self.laptop.tree()
        tree.wait("dialog", "Logout Prompt")
        self.desktop.screenshot("logout-question")
        tree.press("Sync and Logout", role="push button")
        # The login dialog of the next session.
        tree.wait("push button", "Login", timeout=60)
        self.assertFalse(glob.glob(os.path.join(self.laptop.data, "wexo.logout-*.db")))
        self.phone.cli("sync", stdin=self.server.password)
        self.assertIn("Renew passport", self.phone.cli("list", "inbox"))
        self.assertEqual(self.laptop.stop(), 0)

    def test_logout_without_sync_keeps_a_copy_of_what_was_not_sent(self):
        self.laptop.start()
        self.quick_add("Only here")
        self.laptop.tray_menu("Up", "Up", "Up", "Up")
        self.desktop.key("Return")
        tree = self.laptop.tree()
        tree.wait("dialog", "Logout Prompt")
        tree.press("Logout", role="push button")
        note = tree.wait("*", "Changes that were not sent yet*")
        self.desktop.screenshot("logout-copy")
        copies = glob.glob(os.path.join(self.laptop.data, "wexo.logout-*.db"))
        self.assertEqual(len(copies), 1)
        self.assertIn(os.path.basename(copies[0]), note[0]["name"])
        tree.press("OK", role="push button")
        tree.wait("push button", "Login", timeout=60)
        # The copy holds the task; the local data of the account is gone.
        import sqlite3
        con = sqlite3.connect(f"file:{copies[0]}?mode=ro", uri=True)
        self.assertEqual(con.execute("SELECT count(*) FROM task WHERE title = 'Only here'").fetchone()[0], 1)
        con.close()
        self.assertFalse(self.laptop.tasks("title = 'Only here'"))
        self.assertEqual(self.laptop.stop(), 0)


if __name__ == "__main__":
    unittest.main()
