#pragma once

#include <QtGlobal>

// Milliseconds from a steady source; the kit's time decisions (the toggle
// guard of pop-ups) read it so that tests can put their own in its place.
class CWxMsClock {
public:
    virtual ~CWxMsClock() = default;
    virtual qint64 NowMs() const = 0;
};

// The process's steady clock (QElapsedTimer).
const CWxMsClock& WxSteadyClock();

// A click that toggles a pop-up is ignored within a short time of the
// previous toggle: a click on the owner first takes the focus away from the
// open pop-up (which hides it) and must not open it again at once.
class CWxToggleGuard {
public:
    static constexpr qint64 kDefaultMs = 200;

    explicit CWxToggleGuard(qint64 ms = kDefaultMs) : m_ms(ms) {}

    void SetClock(const CWxMsClock* clock) { m_pClock = clock; }

    // True when a toggle may happen now; it is then recorded.
    bool TryToggle();
    // Records a toggle that did not come from a click (a hide on focus loss).
    void Mark();

private:
    qint64 Now() const;

    const CWxMsClock* m_pClock = nullptr;
    qint64 m_ms;
    qint64 m_tLast = 0;
    bool m_bAny = false;
};
