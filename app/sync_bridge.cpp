#include "sync_bridge.h"

#include <QCoreApplication>
#include <QMetaObject>

namespace wexo {

SyncBridge::SyncBridge() = default;

bool SyncBridge::AskRelogin() {
    std::unique_lock lock(m_mutex);
    if (m_bStopping || !m_prompt || m_bWaiting) return false;
    m_bWaiting = true;
    m_bHaveAnswer = false;
    // The prompt runs on the user interface thread; the worker waits here,
    // and a session end wakes it without an answer.
    QMetaObject::invokeMethod(
        this,
        [this] {
            const bool answer = m_prompt ? m_prompt() : false;
            std::lock_guard done(m_mutex);
            m_bAnswer = answer;
            m_bHaveAnswer = true;
            m_answered.notify_all();
        },
        Qt::QueuedConnection);
    m_answered.wait(lock, [this] { return m_bHaveAnswer || m_bStopping; });
    m_bWaiting = false;
    return m_bHaveAnswer && m_bAnswer && !m_bStopping;
}

void SyncBridge::Stop() {
    std::lock_guard lock(m_mutex);
    m_bStopping = true;
    m_answered.notify_all();
}

void SyncBridge::Restart() {
    std::lock_guard lock(m_mutex);
    m_bStopping = false;
    m_bWaiting = false;
    m_bHaveAnswer = false;
    m_bSyncDone = -1;
    m_bNewData = 0;
}

}  // namespace wexo
