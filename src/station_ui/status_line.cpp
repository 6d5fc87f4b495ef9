// The main window's status line.
#include "station_ui/status_line.h"

#include <QEvent>

#include <algorithm>
#include <functional>

namespace {

// Calls `onResize` after each resize of the object it watches.
class ResizeWatch : public QObject {
public:
    explicit ResizeWatch(std::function<void()> onResize) : m_OnResize(std::move(onResize)) {}
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Qt delivers the resize event after the new geometry is set, so the callback already
        // measures the new width.
        if (event->type() == QEvent::Resize)
            m_OnResize();
        // The base filter returns false, so the label still handles the event itself.
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> m_OnResize;
};

}  // namespace

StatusLine::StatusLine(QWidget* window, int showMs)
    : m_Label(window != nullptr ? window->findChild<QLabel*>("statusLine") : nullptr)
{
    m_Clear.setSingleShot(true);
    m_Clear.setInterval(showMs);
    QObject::connect(&m_Clear, &QTimer::timeout, [this] {
        m_Text.clear();
        Fit();
    });
    if (m_Label) {
        m_ResizeWatch = std::make_unique<ResizeWatch>([this] { Fit(); });
        m_Label->installEventFilter(m_ResizeWatch.get());
    }
}

void StatusLine::Show(const std::string& text)
{
    if (!m_Label)
        return;
    m_Text = QString::fromStdString(text);
    Fit();
    m_Clear.start();
}

std::string StatusLine::Text() const
{
    return m_Label ? m_Text.toStdString() : std::string();
}

void StatusLine::Fit()
{
    // The QPointer turns null once the label is destroyed, which can happen while the timer still
    // runs.
    if (!m_Label)
        return;
    // A negative indent, Qt's default, counts as 0; a width of 200 with indent 4 leaves 192, and a
    // too narrow label gives 0.
    const int room = std::max(m_Label->contentsRect().width() - 2 * std::max(m_Label->indent(), 0), 0);
    const QString shown = m_Label->fontMetrics().elidedText(m_Text, Qt::ElideMiddle, room);
    // Setting a text can change the label's size and lead back here through ResizeWatch; skipping
    // an equal text ends that round.
    if (m_Label->text() != shown)
        m_Label->setText(shown);
    m_Label->setToolTip(m_Text);
    m_Label->setAccessibleName(m_Text);
}
