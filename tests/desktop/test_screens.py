"""The program's windows in English and Chinese at 1x and 2x, as a person
sees them on the screen: the main window over several boxes, the in-place
editor, quick add, the tray menu, the settings, about and logout windows.
Each screen is checked to show in the chosen language; with
WEXO_SCREENSHOT_DIR set, every screen is kept as a PNG to look at."""
import datetime
import unittest

from harness import DesktopTest, wait_for

TEXTS = {
    "en": {"inbox": "Inbox", "quick": "Quick add tasks", "settings": "Settings", "about": "About",
           "logout": "Logout Prompt"},
    "zh_CN": {"inbox": "收件箱", "quick": "快速添加任务", "settings": "设置", "about": "关于",
              "logout": "退出登录"},
}


class Screens:
    """Mixed into one test class per language and scale."""

    def seed(self, dev):
        today = datetime.date.today()
        later = (today + datetime.timedelta(days=3)).isoformat()
        zh = self.lang != "en"
        titles = {
            "report": "写季度报告" if zh else "Write the quarterly report",
            "dentist": "给牙医打电话" if zh else "Call the dentist",
            "plants": "给植物浇水" if zh else "Water the plants",
            "milk": "买燕麦奶" if zh else "Buy oat milk",
            "trip": "订去上海的火车票" if zh else "Book the train to Shanghai",
        }
        dev.cli("add", titles["report"], "--literal", "--box", "next", "--project", "Work", "--deadline",
                later, "--priority", "3", "--tag", "q4", "--notes", "Figures from the finance sheet")
        dev.cli("add", titles["dentist"], "--literal", "--box", "today", "--priority", "2", "--context", "phone")
        dev.cli("add", titles["plants"], "--literal", "--start", "today 18:00", "--repeat", "daily", "--remind",
                "15m")
        dev.cli("add", titles["milk"], "--literal", "--tag", "errands", "--context", "shop")
        dev.cli("add", titles["trip"], "--literal", "--start", later + " 09:30", "--project", "Travel")
        return titles

    def shot(self, name):
        self.desktop.screenshot(f"{self.lang}-{self.scale or 1}x-{name}")

    def test_every_window_shows_in_its_language(self):
        words = TEXTS[self.lang]
        dev = self.device()
        dev.cli_login()
        titles = self.seed(dev)
        dev.start()
        tree = dev.tree()
        tree.wait("push button", words["inbox"] + " (1)")
        tree.wait("list item", titles["dentist"] + "*")
        self.shot("today")

        for box in ("alt+3", "alt+4", "alt+1"):
            self.desktop.run(["xdotool", "windowactivate", "--sync", str(dev.main_window())], check=False)
            self.desktop.key(box)
            wait_for(f"the box of {box}", lambda: tree.find("heading", "*") or tree.find("list item", "*"))
            self.shot("box-" + box.replace("+", ""))

        # The in-place editor on a task with everything, by a double click.
        self.desktop.key("alt+3")
        row = tree.wait("list item", titles["report"] + "*")[0]
        self.desktop.click(*self.desktop.center_of(row), repeat=2)
        wait_for("the editor", lambda: any(n.get("text") == titles["report"] for n in tree.dump()))
        self.shot("editor")
        self.desktop.key("Escape")

        self.assertEqual(dev.wexo("--quick-add", "Pay rent tomorrow 9am !1 +Home #bills").returncode, 0)
        tree.wait("text", words["quick"])
        self.shot("quick-add")
        self.desktop.key("Escape")

        dev.tray_menu("Down")
        self.shot("tray-menu")
        self.desktop.key("Down", "Down", "Down", "Return")
        tree.wait("dialog", words["settings"])
        self.shot("settings")
        self.desktop.key("Escape")
        wait_for("settings closed", lambda: not tree.find("dialog", words["settings"]))

        dev.tray_menu("Down", "Down", "Down", "Down", "Down", "Return")
        tree.wait("dialog", words["about"] + "*")
        self.shot("about")
        self.desktop.key("Escape")
        wait_for("about closed", lambda: not tree.find("dialog", words["about"] + "*"))

        dev.tray_menu("Up", "Up", "Up", "Up", "Return")  # Logout, above Exit, Import, Export
        tree.wait("dialog", words["logout"])
        self.shot("logout")
        self.desktop.key("Escape")
        wait_for("logout question closed", lambda: not tree.find("dialog", words["logout"]))
        self.assertEqual(dev.stop(), 0)


class EnglishAt1x(Screens, DesktopTest):
    lang = "en"


class ChineseAt1x(Screens, DesktopTest):
    lang = "zh_CN"


class EnglishAt2x(Screens, DesktopTest):
    lang = "en"
    scale = 2


class ChineseAt2x(Screens, DesktopTest):
    lang = "zh_CN"
    scale = 2


if __name__ == "__main__":
    unittest.main()
