// The preview pump's timer: a timerfd on Linux, a QTimer elsewhere or when no timerfd can be made.
#include "station_ui/preview_timer.h"

#include <QSocketNotifier>
#include <QTimer>

#ifdef __linux__
#include <sys/timerfd.h>
#include <unistd.h>

#include <cstdint>
#endif

PreviewTimer::PreviewTimer(std::function<void()> onTimeout, QObject* parent)
    : QObject(parent), m_OnTimeout(std::move(onTimeout))
{
#ifdef __linux__
    m_Fd = timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
    if (m_Fd >= 0) {
        m_Notifier = new QSocketNotifier(m_Fd, QSocketNotifier::Read, this);
        connect(m_Notifier, &QSocketNotifier::activated, this, [this] {
            uint64_t expirations = 0;
            // Empties the timerfd; a stop between its firing and this read leaves nothing to read.
            if (read(m_Fd, &expirations, sizeof expirations) == static_cast<ssize_t>(sizeof expirations))
                Fire();
        });
        return;
    }
#endif
    m_Fallback = new QTimer(this);
    m_Fallback->setSingleShot(true);
    connect(m_Fallback, &QTimer::timeout, this, [this] { Fire(); });
}

PreviewTimer::~PreviewTimer()
{
#ifdef __linux__
    delete m_Notifier;  // before its descriptor closes
    if (m_Fd >= 0)
        close(m_Fd);
#endif
}

void PreviewTimer::Start(int ms)
{
    m_Active = true;
    if (m_Fallback != nullptr) {
        m_Fallback->start(ms < 0 ? 0 : ms);
        return;
    }
#ifdef __linux__
    itimerspec when{};
    if (ms > 0) {
        when.it_value.tv_sec = ms / 1000;
        when.it_value.tv_nsec = static_cast<long>(ms % 1000) * 1000000L;
    } else {
        when.it_value.tv_nsec = 1;  // a zero value would disarm it
    }
    timerfd_settime(m_Fd, 0, &when, nullptr);
#endif
}

void PreviewTimer::Stop()
{
    m_Active = false;
    if (m_Fallback != nullptr) {
        m_Fallback->stop();
        return;
    }
#ifdef __linux__
    const itimerspec never{};
    timerfd_settime(m_Fd, 0, &never, nullptr);
    uint64_t expirations = 0;
    (void)!read(m_Fd, &expirations, sizeof expirations);  // one that fired and was not delivered yet
#endif
}

void PreviewTimer::Fire()
{
    if (!m_Active)
        return;
    m_Active = false;
    if (m_OnTimeout)
        m_OnTimeout();
}
