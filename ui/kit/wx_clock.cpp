/*
 * Gives millisecond time from a set clock or a shared steady timer, and lets a toggle pass only
 * once m_ms milliseconds have gone by since the last pass or mark.
 */
#include "uikit/wx_clock.h"

#include <QElapsedTimer>

namespace {

class SteadyClock : public CWxMsClock {
public:
    SteadyClock() { m_timer.start(); }
    qint64 NowMs() const override { return m_timer.elapsed(); }

private:
    QElapsedTimer m_timer;
};

}  // namespace

const CWxMsClock& WxSteadyClock() {
    static const SteadyClock clock;
    return clock;
}

qint64 CWxToggleGuard::Now() const {
    return (m_pClock ? *m_pClock : WxSteadyClock()).NowMs();
}

bool CWxToggleGuard::TryToggle() {
    const qint64 now = Now();
    // With m_ms 300 and a pass at 1000, calls before 1300 fail and a call at 1300 passes.
    if (m_bAny && now - m_tLast < m_ms) return false;
    m_tLast = now;
    m_bAny = true;
    return true;
}

void CWxToggleGuard::Mark() {
    m_tLast = Now();
    m_bAny = true;
}
