/*
 * Polls a device watch when one of its descriptors turns readable or a single-shot timer fires,
 * reports a change through a callback, and sets the timer again from the delay the watch asks for.
 */
#include "QtDeviceWatcher.h"

#include <QSocketNotifier>

CQtDeviceWatcher::CQtDeviceWatcher(IDeviceWatch& watch, std::function<void()> changed, std::function<bool()> idle)
    : m_watch(watch), m_changed(std::move(changed)), m_idle(std::move(idle))
{
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, [this] { Poll(false); });
    // The first look learns what is there now.
    m_watch.Poll();
    for (int fd : m_watch.Descriptors()) {
        auto notifier = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
        connect(notifier.get(), &QSocketNotifier::activated, this, [this] { Poll(true); });
        m_notifiers.push_back(std::move(notifier));
    }
    Rearm();
}

CQtDeviceWatcher::~CQtDeviceWatcher() = default;

void CQtDeviceWatcher::Poll(bool fromDescriptor)
{
    if (fromDescriptor || m_idle()) {
        if (m_watch.Poll())
            m_changed();
    }
    Rearm();
}

void CQtDeviceWatcher::Rearm()
{
    // A negative delay means no timed poll. A running timer keeps its deadline, so frequent
    // descriptor events cannot keep pushing it back.
    const int next = m_watch.NextPollMs();
    if (next < 0)
        m_timer.stop();
    else if (!m_timer.isActive())
        m_timer.start(next);
}
