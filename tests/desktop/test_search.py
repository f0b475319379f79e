"""Search in the real program, by keyboard as a person types: Ctrl+F, the
results grouped by box in the task list, a result edited in place and
completed, Chinese text, nothing found, Escape back to the box."""
import unittest

from harness import DesktopTest, wait_for


class SearchTest(DesktopTest):
    def setUp(self):
        super().setUp()
        self.dev = self.device()
        self.dev.cli_login()
        self.dev.cli("add", "Buy oat milk", "--literal")
        self.dev.cli("add", "Milk the cows", "--literal", "--box", "next", "--tag", "farm")
        self.dev.cli("add", "Pay rent", "--literal", "--box", "next")
        self.dev.cli("add", "买牛奶", "--literal", "--box", "someday")
        self.dev.cli("add", "Call about the milk delivery", "--literal", "--box", "today")
        self.dev.cli("add", "Spilt milk", "--literal", "--box", "next")
        self.dev.cli("delete", self.id_of("Spilt milk"))
        self.dev.start()
        self.tree = self.dev.tree()
        self.tree.wait("list item", "Call about the milk delivery*")

    def id_of(self, title):
        rows = self.dev.tasks("title = ?", (title,))
        return rows[0]["id"]

    def keys(self, *keys):
        self.desktop.run(["xdotool", "windowactivate", "--sync", str(self.dev.main_window())], check=False)
        self.desktop.key(*keys)

    def headings(self):
        return [n["name"] for n in self.tree.find("heading", "*")]

    def test_ctrl_f_searches_every_box_and_escape_shows_the_box_again(self):
        self.keys("ctrl+f")
        field = self.tree.wait("text", "Search")[0]
        self.assertIn("focused", field["states"])
        self.desktop.type("milk")
        self.tree.wait("list item", "Milk the cows*")
        wait_for("the groups of the results", lambda: self.headings()[:3] == ["Inbox", "Today", "Next"])
        for title in ("Buy oat milk", "Call about the milk delivery"):
            self.tree.wait("list item", title + "*")
        self.assertFalse(self.tree.find("list item", "Pay rent*"))
        self.assertFalse(self.tree.find("list item", "Spilt milk*"), "a deleted task is never found")
        self.desktop.screenshot("search-results")

        # Down into the results, on to Milk the cows, Enter edits it in place
        # (the keys after Return go to the editor, which takes the focus as
        # it opens).
        self.keys("Down", "Down", "Down", "Return", "ctrl+a")
        self.desktop.type("Milk the goats")
        self.keys("Escape")
        wait_for("the new title stored", lambda: self.dev.tasks("title = 'Milk the goats'"))
        self.tree.wait("list item", "Milk the goats*")

        # Space completes it: it moves to the Completed group.
        self.keys("space")
        wait_for("Milk the goats completed",
                 lambda: self.dev.tasks("title = 'Milk the goats' AND completed != 0"))
        wait_for("the Completed group", lambda: "Completed" in self.headings())

        # Escape ends the search: Today again, with its own rows only.
        self.keys("Escape")
        wait_for("Today shown again", lambda: not self.tree.find("list item", "Buy oat milk*"))
        self.tree.wait("list item", "Call about the milk delivery*")
        self.assertTrue(all("showing" not in n["states"] for n in self.tree.find("text", "Search")))
        self.assertEqual(self.dev.stop(), 0)

    def test_chinese_text_and_nothing_found(self):
        self.keys("ctrl+f")
        self.tree.wait("text", "Search")
        self.tree.set_text("Search", "牛奶", role="text")
        self.tree.wait("list item", "买牛奶*")
        wait_for("one group", lambda: self.headings() == ["Someday"])

        self.keys("ctrl+a")
        self.desktop.type("zebra")
        self.tree.wait("*", 'No tasks match "zebra".')
        self.assertFalse(self.tree.find("list item", "买牛奶*"))
        self.assertFalse(self.tree.find("heading", "*"))
        self.desktop.screenshot("search-nothing")
        self.assertEqual(self.dev.stop(), 0)


if __name__ == "__main__":
    unittest.main()
