// The preview pump's single-shot timer. Arming a QTimer registers a new timer with the event
// dispatcher each time, which allocates; the preview arms its timer again on every tick, so on
// Linux this timer is a timerfd watched by one socket notifier made once: arming, stopping and
// firing allocate nothing. Elsewhere it is a QTimer. Either way it fires from the event loop
// (nested ones too), once per start.
#pragma once

#include <QObject>

#include <functional>
#include <memory>

class QSocketNotifier;
class QTimer;

class PreviewTimer : public QObject {
public:
    // `onTimeout` runs on the thread that made the timer, each time it fires.
    explicit PreviewTimer(std::function<void()> onTimeout, QObject* parent = nullptr);
    ~PreviewTimer() override;
    PreviewTimer(const PreviewTimer&) = delete;
    PreviewTimer& operator=(const PreviewTimer&) = delete;

    // Fires once, `ms` milliseconds from now (a negative value counts as 0); a start while armed
    // starts the wait again.
    void Start(int ms);
    void Stop();
    bool IsActive() const { return m_Active; }

private:
    void Fire();

    std::function<void()> m_OnTimeout;
    bool m_Active = false;
    int m_Fd = -1;  // the timerfd (Linux)
    QSocketNotifier* m_Notifier = nullptr;
    QTimer* m_Fallback = nullptr;  // without a timerfd
};
