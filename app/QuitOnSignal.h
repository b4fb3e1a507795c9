#pragma once
// SIGTERM, SIGINT and SIGHUP end the program the way Esc does: every event loop returns, the device is
// closed and the recording is flushed. The handler only writes a byte to a pipe; the event
// loop reads it and quits. Where there are no such signals it does nothing.
#include <QObject>

class QSocketNotifier;

class CQuitOnSignal final : public QObject {
public:
    CQuitOnSignal();
    ~CQuitOnSignal() override;

    CQuitOnSignal(const CQuitOnSignal&) = delete;
    CQuitOnSignal& operator=(const CQuitOnSignal&) = delete;

private:
    QSocketNotifier* m_notifier = nullptr;
};
