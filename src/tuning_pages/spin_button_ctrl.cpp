// The up-down control of the tuning pages: arrows, keys, auto-repeat and the buddy edit.
#include "tuning_pages/spin_button_ctrl.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionButton>

#include <algorithm>
#include <utility>

namespace {

constexpr int REPEAT_DELAY_MS = 400;    // a held arrow starts repeating after this
constexpr int REPEAT_INTERVAL_MS = 80;  // and then steps at this interval
// Pixels left free on each side of an arrow: in an 18 x 22 vertical control each half is 18 x 11
// and its arrow 12 x 5.
constexpr int ARROW_INSET = 3;

}  // namespace

CSpinButtonCtrl::CSpinButtonCtrl(QWidget* parent) : QWidget(parent)
{
    // A click does not take the keyboard focus, so the edit keeps it and its keys arrive through
    // eventFilter.
    setFocusPolicy(Qt::NoFocus);
    connect(&m_RepeatTimer, &QTimer::timeout, this, [this] {
        // The timer repeats by itself; the first timeout shortens its interval. A held arrow steps
        // at about 0, 400, 480 and 560 ms.
        m_RepeatTimer.setInterval(REPEAT_INTERVAL_MS);
        if (m_HeldDelta != 0 && isEnabled())
            Step(m_HeldDelta);
    });
}

void CSpinButtonCtrl::SetOrientation(Qt::Orientation orientation)
{
    m_Orientation = orientation;
    update();
}

void CSpinButtonCtrl::SetRange(int minimum, int maximum)
{
    // std::clamp in SetPos needs an ordered pair, so SetRange(4, 0) is taken as 0 to 4.
    if (minimum > maximum)
        std::swap(minimum, maximum);
    m_Minimum = minimum;
    m_Maximum = maximum;
    // Brings the old position into the new range: 50 becomes 4 under 0 to 4, and the buddy shows
    // it.
    SetPos(m_Position);
}

void CSpinButtonCtrl::SetPos(int position)
{
    // Emits nothing, so a DeltaPos handler can call this without starting another step.
    m_Position = std::clamp(position, m_Minimum, m_Maximum);
    ShowInBuddy();
}

void CSpinButtonCtrl::SetBuddy(QLineEdit* buddy)
{
    if (m_pBuddy)
        m_pBuddy->removeEventFilter(this);
    // The new edit keeps its own text until the next SetPos.
    m_pBuddy = buddy;
    if (m_pBuddy)
        m_pBuddy->installEventFilter(this);
}

void CSpinButtonCtrl::Step(int delta)
{
    emit DeltaPos(delta);
    emit Scrolled();
}

QSize CSpinButtonCtrl::sizeHint() const
{
    return m_Orientation == Qt::Vertical ? QSize(18, 22) : QSize(36, 22);
}

void CSpinButtonCtrl::ShowInBuddy()
{
    if (QLineEdit* buddy = Buddy())
        buddy->setText(QString::number(m_Position));
}

// ---- Painting and input --------------------------------------------------------------------

QRect CSpinButtonCtrl::HalfRect(int delta) const
{
    const QRect r = rect();
    if (m_Orientation == Qt::Vertical) {
        const int half = r.height() / 2;
        // The lower half takes the odd pixel: a height of 23 splits into 11 and 12, with no gap
        // between the arrows.
        return delta > 0 ? QRect(0, 0, r.width(), half) : QRect(0, half, r.width(), r.height() - half);
    }
    const int half = r.width() / 2;
    return delta > 0 ? QRect(half, 0, r.width() - half, r.height()) : QRect(0, 0, half, r.height());
}

int CSpinButtonCtrl::DeltaAt(const QPoint& point) const
{
    // Whatever lies outside the up half counts as down.
    return HalfRect(+1).contains(point) ? +1 : -1;
}

// Left and Right give 0 even for a horizontal control, so in the edit they still move the cursor.
int CSpinButtonCtrl::DeltaOfKey(int key) const
{
    if (key == Qt::Key_Up)
        return +1;
    if (key == Qt::Key_Down)
        return -1;
    return 0;
}

void CSpinButtonCtrl::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    for (const int delta : {+1, -1}) {
        QStyleOptionButton button;
        button.initFrom(this);
        // Set after initFrom, which fills in the rectangle of the whole widget.
        button.rect = HalfRect(delta);
        button.state |= m_HeldDelta == delta ? QStyle::State_Sunken : QStyle::State_Raised;
        style()->drawPrimitive(QStyle::PE_PanelButtonBevel, &button, &painter, this);
        QStyleOption arrow;
        arrow.initFrom(this);
        arrow.rect = button.rect.adjusted(ARROW_INSET, ARROW_INSET, -ARROW_INSET, -ARROW_INSET);
        QStyle::PrimitiveElement element;
        if (m_Orientation == Qt::Vertical)
            element = delta > 0 ? QStyle::PE_IndicatorArrowUp : QStyle::PE_IndicatorArrowDown;
        else
            element = delta > 0 ? QStyle::PE_IndicatorArrowRight : QStyle::PE_IndicatorArrowLeft;
        style()->drawPrimitive(element, &arrow, &painter, this);
    }
}

void CSpinButtonCtrl::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    m_HeldDelta = DeltaAt(event->position().toPoint());
    update();
    // Started before the first step: if a handler disables the control during Step, changeEvent
    // stops the timer, and a later start would undo that.
    m_RepeatTimer.start(REPEAT_DELAY_MS);
    Step(m_HeldDelta);
}

void CSpinButtonCtrl::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        StopRepeat();
    QWidget::mouseReleaseEvent(event);
}

void CSpinButtonCtrl::keyPressEvent(QKeyEvent* event)
{
    if (const int delta = DeltaOfKey(event->key()); delta != 0) {
        Step(delta);
        return;
    }
    QWidget::keyPressEvent(event);
}

void CSpinButtonCtrl::changeEvent(QEvent* event)
{
    // A disabled widget gets no mouse release, so a held arrow has to be let go here.
    if (event->type() == QEvent::EnabledChange && !isEnabled())
        StopRepeat();
    QWidget::changeEvent(event);
}

bool CSpinButtonCtrl::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_pBuddy && event->type() == QEvent::KeyPress) {
        const int delta = DeltaOfKey(static_cast<QKeyEvent*>(event)->key());
        if (delta != 0) {
            if (isEnabled())
                Step(delta);
            // Swallowed even while the control is disabled, so the edit never acts on a stepping
            // key.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void CSpinButtonCtrl::StopRepeat()
{
    m_RepeatTimer.stop();
    m_HeldDelta = 0;
    update();
}
