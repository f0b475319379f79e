"""A task from quick add to a second device, through the in-place editor:
read from one line on a Wednesday, given a weekly rule (Monday and
Thursday) and a reminder in the editor's dialogs, its Thursday occurrence
shown in Today and completed there the next day, and all of it found on
another device after a sync through the service. The device's clock is
set (libfaketime) so that the days fall the same way on any date."""
import datetime
import unittest

from harness import DesktopTest, wait_for


def at(day, hour, minute=0):
    return int(datetime.datetime(day.year, day.month, day.day, hour, minute).timestamp())


class EditorTest(DesktopTest):
    def test_quick_add_then_rule_and_reminder_in_the_editor_then_today_occurrence_completed_on_another_device(self):
        today = datetime.date.today()
        wednesday = today + datetime.timedelta(days=(2 - today.weekday()) % 7 or 7)
        thursday = wednesday + datetime.timedelta(days=1)
        dev = self.device()
        dev.clock = f"{wednesday.isoformat()} 10:00:00"
        dev.cli_login()
        dev.start()
        tree = dev.tree()

        # Wednesday: quick add reads the line into the task's fields.
        self.assertEqual(dev.wexo("--quick-add", "Pay rent tomorrow 9am !1 +Home #bills").returncode, 0)
        tree.wait("text", "Quick add tasks")
        self.desktop.key("Return")
        task = wait_for("the quick-added task", lambda: dev.tasks("title = ?", ("Pay rent",)))[0]
        self.assertEqual((task["start_at"], task["all_day"], task["priority"], task["project"], task["attribute"]),
                         (at(thursday, 9), 0, 1, "Home", "plan"))
        self.assertEqual(dev.task_tags(task["id"]), ["bills"])
        self.desktop.key("Escape")
        wait_for("quick add hidden", lambda: not dev.windows("Quick add tasks"))

        # Opened in place from the Scheduled box.
        tree.act("list item", "Scheduled", "Toggle")
        row = tree.wait("list item", "Pay rent*")[0]
        self.desktop.click(*self.desktop.center_of(row), repeat=2)
        wait_for("the editor", lambda: any(n.get("text") == "Pay rent" for n in tree.dump()))
        self.desktop.screenshot("editor-quick-added")

        # Weekly on Monday and Thursday, from the editor's menu.
        dev.button_menu("Priority, Reminders", "Down", "Down", "Return")
        tree.wait("dialog", "Repeat")
        for node in tree.find("check box", "*"):
            if ("checked" in node["states"]) != (node["name"] in ("Mon", "Thu")):
                tree.press(node["name"], role="check box")
        self.desktop.screenshot("editor-repeat")
        tree.press("OK", role="push button")
        wait_for("the repeat dialog closed", lambda: not tree.find("dialog", "Repeat"))
        wait_for("the rule stored", lambda: dev.tasks("title = ? AND mode = 'weekly' AND day = ',1,4' AND cycle = 1",
                                                      ("Pay rent",)))

        # A popup reminder 15 minutes before the start.
        dev.button_menu("Priority, Reminders", "Down", "Down", "Down", "Return")
        tree.wait("dialog", "Reminders")
        tree.set_text("Reminder 1: how many", "15", role="text")
        self.desktop.screenshot("editor-reminders")
        tree.press("OK", role="push button")
        wait_for("the reminders dialog closed", lambda: not tree.find("dialog", "Reminders"))
        self.desktop.key("Escape")
        reminders = wait_for("the reminder stored", lambda: dev.reminders(task["id"]))
        self.assertEqual([(r["repeat_no"], r["mode"], r["time"]) for r in reminders],
                         [("", "popup", at(thursday, 8, 45))])
        # No occurrence on a Wednesday: Today stays empty.
        tree.wait("push button", "Today (0)")
        self.assertEqual(dev.stop(), 0)

        # Thursday: the rule's occurrence is in Today and is completed there.
        dev.clock = f"{thursday.isoformat()} 08:00:00"
        dev.start()
        tree = dev.tree()
        tree.press("Today (1)", role="push button")
        occurrence = tree.wait("list item", "Pay rent*")[0]
        self.assertIn("09:00", occurrence["name"])
        self.desktop.screenshot("editor-today-occurrence")
        tree.act("list item", "Pay rent*", "Toggle")
        key = thursday.strftime("%Y%m%d")
        wait_for("the occurrence completed",
                 lambda: dev.tasks("title = ? AND repeat_no = ? AND completed != 0", ("Pay rent", key)))
        tree.wait("push button", "Today (0)")
        master = dev.tasks("title = ? AND repeat_no = ''", ("Pay rent",))[0]
        self.assertEqual((master["completed"], master["mode"]), (0, "weekly"))

        # Sent, then found on another device.
        self.assertEqual(dev.wexo("--sync").returncode, 0)
        wait_for("everything sent", lambda: not dev.tasks("status_log != ''"), timeout=30)
        phone = self.device("phone")
        phone.cli_login(auto_login=False)
        phone.cli("sync", stdin=self.server.password)
        rows = {t["repeat_no"]: t for t in phone.tasks("title = ?", ("Pay rent",))}
        self.assertEqual(set(rows), {"", key})
        self.assertEqual((rows[""]["mode"], rows[""]["day"], rows[""]["start_at"], rows[""]["priority"],
                          rows[""]["project"], rows[""]["completed"]), ("weekly", ",1,4", at(thursday, 9), 1, "Home", 0))
        self.assertNotEqual(rows[key]["completed"], 0)
        self.assertEqual([(r["mode"], r["time"]) for r in phone.reminders(task["id"]) if r["repeat_no"] == ""],
                         [("popup", at(thursday, 8, 45))])
        self.assertEqual((phone.task_tags(task["id"]), phone.task_tags(task["id"], key)), (["bills"], ["bills"]))
        self.assertEqual(dev.stop(), 0)


if __name__ == "__main__":
    unittest.main()
