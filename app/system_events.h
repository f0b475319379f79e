#pragma once

#include <QObject>

class QSocketNotifier;

namespace wexo {

// What the system tells the program: SIGTERM and SIGINT (ended in order,
// through a pipe the handler writes to), and a resume from sleep (logind's
// PrepareForSleep on the system bus).
class SystemEvents : public QObject {
    Q_OBJECT
public:
    explicit SystemEvents(QObject* parent = nullptr);
    ~SystemEvents() override;

signals:
    void terminateRequested();
    void resumed();

private slots:
    void OnPrepareForSleep(bool sleeping);

private:
    QSocketNotifier* m_pNotifier = nullptr;
};

}  // namespace wexo
