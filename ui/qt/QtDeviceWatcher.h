#pragma once
// A device watch on the Qt event loop: a socket notifier on each of its descriptors and a timer
// for its next poll, all on the window's thread. The watch is polled while idle() is true;
// a descriptor that becomes ready is always handled, so that its events do not pile up.
#include "driver/DeviceWatch.h"

#include <QObject>
#include <QTimer>
#include <functional>
#include <memory>
#include <vector>

class QSocketNotifier;

class CQtDeviceWatcher final : public QObject {
public:
    // changed: the attached devices may have changed. idle: whether a poll that only the timer
    // asks for is wanted now (no device open).
    CQtDeviceWatcher(IDeviceWatch& watch, std::function<void()> changed, std::function<bool()> idle);
    ~CQtDeviceWatcher() override;

private:
    void Poll(bool fromDescriptor);
    void Rearm();

    IDeviceWatch& m_watch;
    std::function<void()> m_changed;
    std::function<bool()> m_idle;
    std::vector<std::unique_ptr<QSocketNotifier>> m_notifiers;
    QTimer m_timer;
};
