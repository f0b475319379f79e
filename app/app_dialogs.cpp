#include "app_dialogs.h"

#include <QPointer>
#include <map>

#include "account/login_dlg.h"
#include "account/logout_flow.h"
#include "base/clock.h"
#include "domain/quick_add.h"
#include "main_window.h"
#include "reminder/dialog_parts.h"
#include "reminder/reminder_dlg.h"
#include "reminder/reminder_text_dlg.h"
#include "session/session.h"
#include "settings/quick_add_setting.h"
#include "setup/about_dlg.h"
#include "setup/setup_dlg.h"

namespace wexo {
namespace {

// The settings dialog's changes put in force in the main window.
class WindowSetupHost : public SetupHost {
public:
    explicit WindowSetupHost(CWexoDlg& window) : m_window(window) {}

    bool RegisterHotkey(int id, StoredHotkey hotkey) override {
        return m_window.RegisterHotkey(id, hotkey.wMods, hotkey.wKey);
    }
    bool CanGrabGlobalKeys() const override { return m_window.CanGrabGlobalKeys(); }
    void SetSyncMinutes(std::uint16_t minutes) override { m_window.SetSyncMinutes(minutes); }

private:
    CWexoDlg& m_window;
};

// The open reminder popups of a session: one per task, a second reminder
// of the same task brings its popup to the front instead.
class ReminderPopups : public ReminderPopupHost {
public:
    void Show(QWidget* parent, const TaskRecord& task) {
        const TaskKey key = KeyOf(task);
        auto it = m_open.find(key);
        if (it != m_open.end() && it->second) {
            it->second->raise();
            it->second->activateWindow();
            return;
        }
        m_open[key] = ShowReminderPopup(task, this, parent);
    }
    void ReminderDismissed(const TaskKey& key) override { m_open.erase(key); }

private:
    std::map<TaskKey, QPointer<CReminderDlg>> m_open;
};

// A quick-add title read for its dates, tags, names and repeat rule, when
// the user keeps that reading on; otherwise the text is the title.
bool ReadQuickAddText(const std::string& text, TaskRecord& task) {
    if (!LoadQuickAddParsing()) return false;
    QuickAddResult parsed;
    if (ParseQuickAdd(text, parsed) != WX_OK || !parsed.Recognised()) return false;
    return ApplyQuickAdd(parsed, task) == WX_OK;
}

// The pieces of a quick-add line the reading above would take.
std::vector<std::pair<int, int>> RecognisedQuickAddText(const QString& text) {
    std::vector<std::pair<int, int>> pieces;
    if (!LoadQuickAddParsing()) return pieces;
    QuickAddResult parsed;
    if (ParseQuickAdd(text.toStdString(), parsed) != WX_OK) return pieces;
    for (const QuickAddSpan& span : parsed.vSpans) pieces.emplace_back(span.nBegin16, span.nEnd16);
    return pieces;
}

MainWindowDialogs WindowDialogs(Session& session, CWexoDlg& window) {
    auto popups = std::make_shared<ReminderPopups>();
    MainWindowDialogs dialogs;
    dialogs.confirm = [](QWidget* parent, const QString& text) { return ConfirmText(parent, text); };
    dialogs.logout = [&session, &window](QWidget* parent) {
        return RunLogout(parent, session, [&window] { window.ManualSync(); });
    };
    dialogs.settings = [&window](QWidget* parent) {
        WindowSetupHost host(window);
        CSetupDlg(&host, parent).exec();
    };
    dialogs.about = [&session](QWidget* parent) {
        CAboutDlg(CAboutDlg::BuildVersion(), LoadAboutLinks(session.Addresses().sAccountSite), parent)
            .exec();
    };
    dialogs.reminder = [popups](QWidget* parent, const TaskRecord& task) { popups->Show(parent, task); };
    dialogs.readQuickAddText = ReadQuickAddText;
    dialogs.recognisedQuickAddText = RecognisedQuickAddText;
    return dialogs;
}

}  // namespace

AppDialogs MakeAppDialogs() {
    AppDialogs dialogs;
    dialogs.login = [](Session& session) {
        return CLoginDlg(session, false).exec() == kWxIdOk;
    };
    dialogs.relogin = [](Session& session, QWidget* owner) { return RunReloginPrompt(session, owner); };
    dialogs.windowDialogs = WindowDialogs;
    dialogs.message = [](const QString& text) {
        WxMessageBox(nullptr, text, QStringLiteral("Wexo"), WxMessageKind::Information);
    };
    return dialogs;
}

}  // namespace wexo
