"""The task list as a person uses it in the real program: boxes chosen in
the left panel, rows read and checked through the screen reader's tree,
a task dragged by its handle onto another box."""
import unittest

from harness import DesktopTest, wait_for


class ViewTest(DesktopTest):
    def setUp(self):
        super().setUp()
        self.dev = self.device()
        self.dev.cli_login()
        self.dev.cli("add", "Alpha", "--literal")
        self.dev.cli("add", "Beta", "--literal", "--box", "next")
        self.dev.cli("add", "Gamma", "--literal", "--box", "next", "--tag", "home")
        self.dev.start()
        self.tree = self.dev.tree()

    def row(self, title):
        return self.tree.wait("list item", title + "*")[0]

    def test_screen_reader_sees_boxes_and_rows_and_checks_a_task(self):
        self.tree.press("Inbox (1)", role="push button")
        alpha = self.row("Alpha")
        self.assertIn("Toggle", alpha["actions"])
        self.assertNotIn("checked", alpha["states"])
        self.tree.act("list item", "Next", "Toggle")
        gamma = self.row("Gamma")
        self.assertIn("home", gamma["description"])
        self.desktop.screenshot("view-next")

        self.tree.press("Inbox (1)", role="push button")
        self.row("Alpha")
        self.tree.act("list item", "Alpha*", "Toggle")
        wait_for("Alpha completed", lambda: self.dev.tasks("title = 'Alpha' AND completed != 0"))
        self.tree.wait("push button", "Inbox (0)")
        self.assertEqual(self.dev.stop(), 0)

    def test_a_task_dragged_by_its_handle_onto_a_box_moves_there(self):
        self.tree.act("list item", "Next", "Toggle")
        beta = self.row("Beta")
        x, y, w, h = beta["extents"]
        someday = self.tree.wait("list item", "Someday*")[0]
        sx, sy, sw, sh = someday["extents"]
        # The handle: the dots 8 to 16 pixels into the row.
        self.desktop.drag((x + 12, y + h // 2), (sx + sw // 2, sy + sh // 2))
        wait_for("Beta in Someday", lambda: self.dev.tasks("title = 'Beta' AND attribute = 'noplan'"))
        # The list of Next no longer shows it.
        wait_for("Beta gone from Next", lambda: not self.tree.find("list item", "Beta*"))
        self.assertEqual(self.dev.stop(), 0)


if __name__ == "__main__":
    unittest.main()
