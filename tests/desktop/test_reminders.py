"""Popup reminders at their minute: the reminder window in front and a
desktop notification whose Done button completes the task."""
import datetime
import unittest

from harness import DesktopTest, wait_for


class ReminderTest(DesktopTest):
    def test_a_due_reminder_pops_up_and_its_notification_completes_the_task(self):
        dev = self.device()
        dev.cli_login()
        # The next whole minute, with room for the program to start first.
        now = datetime.datetime.now()
        due = (now + datetime.timedelta(minutes=2 if now.second > 40 else 1)).replace(second=0, microsecond=0)
        when = due.strftime("%Y-%m-%d %H:%M")
        dev.cli("add", "Stretch your legs", "--literal", "--box", "next", "--remind", when)
        dev.start()
        self.assertTrue(dev.main_window())

        # The check runs once a minute: within two of the reminder's minute.
        note = wait_for("the notification", lambda: [n for n in self.desktop.notifications_sent()
                                                     if n["summary"] == "Stretch your legs"], timeout=150)[0]
        self.assertIn("done", note["actions"])
        self.assertIn("open", note["actions"])
        self.assertIn(due.strftime("%H:%M"), note["body"])
        popup = wait_for("the reminder window", lambda: dev.tree().find("*", "Stretch your legs"))
        self.assertTrue(popup)
        self.desktop.screenshot("reminder-popup")

        self.desktop.invoke_notification_action(note["id"], "done")
        task = wait_for("the task completed",
                        lambda: dev.tasks("title = ? AND completed != 0", ("Stretch your legs",)))
        self.assertEqual(len(task), 1)
        self.assertEqual(dev.stop(), 0)


if __name__ == "__main__":
    unittest.main()
