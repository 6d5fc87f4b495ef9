// An up-down control with a buddy edit, as the tuning pages use it: two arrow buttons that
// propose one-unit steps, a range and a position, and an edit beside it that shows the position.
// The control does not move itself: the page's handler decides the new position (SetPos).
#pragma once

#include <QLineEdit>
#include <QPointer>
#include <QTimer>
#include <QWidget>

class CSpinButtonCtrl : public QWidget {
    Q_OBJECT
public:
    explicit CSpinButtonCtrl(QWidget* parent = nullptr);

    // Vertical: up and down arrows; horizontal: left (down) and right (up).
    void SetOrientation(Qt::Orientation orientation);
    Qt::Orientation Orientation() const { return m_Orientation; }
    void SetRange(int minimum, int maximum);
    int Minimum() const { return m_Minimum; }
    int Maximum() const { return m_Maximum; }
    // Kept within the range; the buddy shows the position as an integer.
    void SetPos(int position);
    int Pos() const { return m_Position; }
    // The edit beside the control: it shows the position, and its Up and Down keys step.
    void SetBuddy(QLineEdit* buddy);
    QLineEdit* Buddy() const { return qobject_cast<QLineEdit*>(m_pBuddy.data()); }
    // What a click on an arrow does: proposes the step, then reports the scroll.
    void Step(int delta);

    QSize sizeHint() const override;

signals:
    // A step is proposed: +1 for the up (right) arrow, -1 for the down (left) arrow.
    void DeltaPos(int delta);
    // The step has been handled (the counterpart of the scroll message).
    void Scrolled();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // +1 for a point on the up (right) half, -1 on the down (left) half.
    int DeltaAt(const QPoint& point) const;
    QRect HalfRect(int delta) const;
    // +1, -1 or 0 for a key that steps.
    int DeltaOfKey(int key) const;
    void StopRepeat();
    void ShowInBuddy();

    Qt::Orientation m_Orientation = Qt::Vertical;
    int m_Minimum = 0;
    int m_Maximum = 100;
    int m_Position = 0;
    // Held as a widget: the buddy's events reach the filter while it is being destroyed, when it
    // is no longer an edit.
    QPointer<QWidget> m_pBuddy;
    // A held arrow repeats its step, first after a pause, then steadily.
    QTimer m_RepeatTimer;
    int m_HeldDelta = 0;
};
