#pragma once

#include <QObject>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>

#include "sync/sync_engine.h"

namespace wexo {

// What the sync worker tells the main window (its m_bSyncDone and
// m_bNewData), as atomics the window's clock reads and clears; and the
// re-login prompt, asked from the worker's thread and run on the user
// interface thread while the worker waits.
class SyncBridge : public QObject, public SyncReport {
    Q_OBJECT
public:
    SyncBridge();

    void SetSyncDone(int done) override { m_bSyncDone = done; }
    void SetNewData(int newData) override { m_bNewData = newData; }
    // Reads and clears (the clock).
    int TakeSyncDone() { return m_bSyncDone.exchange(-1); }
    int TakeNewData() { return m_bNewData.exchange(0); }
    void MarkNewData() { m_bNewData = 1; }

    // The prompt the user interface runs (true when new credentials were
    // given).
    void SetPrompt(std::function<bool()> prompt) { m_prompt = std::move(prompt); }
    // On the worker's thread: asks and waits; false at once while stopping
    // or without a prompt.
    bool AskRelogin();
    // The session ends: a waiting worker gets false, later ones too.
    void Stop();
    void Restart();

private:
    std::atomic<int> m_bSyncDone{-1};
    std::atomic<int> m_bNewData{0};
    std::function<bool()> m_prompt;
    std::mutex m_mutex;
    std::condition_variable m_answered;
    bool m_bStopping = false;
    bool m_bWaiting = false;
    bool m_bAnswer = false;
    bool m_bHaveAnswer = false;
};

}  // namespace wexo
