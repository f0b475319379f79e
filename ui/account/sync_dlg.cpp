/*
 * Shows the pre-logout sync progress on the shared prompt dialog. On the first show, showEvent
 * resets the worker's push counters, starts a one-second timer and starts the sync. Each tick,
 * Tick updates the bar and the counter and closes the dialog with kWxIdOk or kFailed. done stops
 * the timer on every exit.
 */
#include "account/sync_dlg.h"

#include <QTimerEvent>

#include "lang/language_table.h"
#include "reminder/dialog_parts.h"
#include "sync/net_status.h"
#include "sync/sync_engine.h"
#include "uikit/gradient_progress.h"
#include "uikit/wx_colors.h"
#include "uikit/wx_static.h"

namespace {

constexpr int kBarHeight = 14;
constexpr int kCounterHeight = 16;

}  // namespace

CSyncDlg::CSyncDlg(std::function<void()> startSync, QWidget* owner)
    : CPromptDlg(owner), m_startSync(std::move(startSync)) {
    SetTitle(QString::fromUtf8(wexo::lpWxLogoutPrompt));
    SetMessage(QString::fromUtf8(wexo::lpWxSyncing));
    AddButton(kWxIdCancel, QString::fromUtf8(wexo::lpWxLogoutCancel));
    SetDefaultButton(kWxIdCancel);
    SetEscapeResult(kWxIdCancel);

    m_pBar = new CGradientProgressCtrl(this);
    m_pBar->SetBackgroundColor(WxColorRef(0xE9E9E9));
    m_pBar->SetGradientColors(WxColorRef(0x80FF00), WxColorRef(0x3E7B00));
    m_pBar->setRange(0, 0);
    m_pBar->setValue(0);
    m_pBar->setAccessibleName(QString::fromUtf8(wexo::lpWxSyncing));
    m_pCounter = MakeStatic(this, QString(), 12, 400, QColor(109, 111, 112));
    WxStaticStyle style = m_pCounter->Style();
    style.nAlign = WxStaticStyle::BottomRight;
    m_pCounter->SetStyle(style);
    // Room under the message for the bar, a 4-pixel gap and the counter: 14 + 4 + 16 = 34 pixels.
    SetExtraHeight(kBarHeight + 4 + kCounterHeight);
    Arrange(kWidth);
}

void CSyncDlg::PlaceExtra(const QRect& room) {
    // There is nothing to place before the bar exists.
    if (!m_pBar) return;
    m_pBar->setGeometry(room.left(), room.top(), room.width(), kBarHeight);
    m_pCounter->setGeometry(room.left(), room.top() + kBarHeight + 4, room.width(), kCounterHeight);
}

void CSyncDlg::showEvent(QShowEvent* event) {
    CPromptDlg::showEvent(event);
    if (m_bStarted) return;
    m_bStarted = true;
    // Set to -1 so Tick waits for this sync's numbers rather than reading an earlier sync's.
    wexo::g_nPushDone = -1;
    wexo::g_nPushTotal = -1;
    wexo::g_bPushFailed = 0;
    m_timer.start(kTickMs, this);
    if (m_startSync) m_startSync();
}

void CSyncDlg::timerEvent(QTimerEvent* event) {
    if (event->timerId() == m_timer.timerId()) {
        Tick();
        return;
    }
    CPromptDlg::timerEvent(event);
}

void CSyncDlg::Tick() {
    const int total = wexo::g_nPushTotal;
    const int sent = wexo::g_nPushDone;
    // -1 on either counter means the worker has not reported yet.
    if (total == -1 || sent == -1) return;
    // An empty range would show a busy bar; nothing to send is all sent.
    const int maximum = std::max(total, 1);
    // With a total of 0 the range is 0 to 1 and the value 1, a full bar reading "0 / 0".
    const int value = total == 0 ? 1 : sent;
    if (m_pBar->maximum() != maximum) m_pBar->setRange(0, maximum);
    if (m_pBar->value() != value) m_pBar->setValue(value);
    m_pCounter->SetText(QStringLiteral("%1 / %2").arg(sent).arg(total));

    const WxResult error = g_nLastNetError;
    // A network error alone keeps waiting; kFailed needs the push to have failed too, and kWxIdOk
    // needs no error and every task sent.
    if (error != 0 && wexo::g_bPushFailed) {
        done(kFailed);
    } else if (error == 0 && sent == total) {
        done(kWxIdOk);
    }
}

void CSyncDlg::done(int result) {
    // Stopped on every exit, Cancel included, so no Tick runs after the dialog has closed.
    m_timer.stop();
    CPromptDlg::done(result);
}
