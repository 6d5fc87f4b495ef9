// Controls by id over Qt widgets.
#include "platform/qt/widget_controls.h"

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QButtonGroup>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QTextEdit>

int ControlIdOf(const QObject* widget)
{
    const QVariant id = widget->property("controlId");
    return id.isValid() ? id.toInt() : 0;
}

WidgetControls::WidgetControls(QWidget* root)
{
    for (QWidget* w : root->findChildren<QWidget*>())
        if (const int id = ControlIdOf(w); id != 0)
            m_Widgets[id] = w;
}

void WidgetControls::Register(int id, QWidget* widget)
{
    widget->setProperty("controlId", id);
    m_Widgets[id] = widget;
}

QWidget* WidgetControls::Widget(int id) const
{
    const auto it = m_Widgets.find(id);
    return it == m_Widgets.end() ? nullptr : it->second.data();
}

void WidgetControls::Show(int id, bool visible)
{
    if (QWidget* w = Widget(id))
        w->setVisible(visible);
}

bool WidgetControls::IsVisible(int id) const
{
    const QWidget* w = Widget(id);
    return w != nullptr && !w->isHidden();
}

void WidgetControls::Enable(int id, bool enabled)
{
    if (QWidget* w = Widget(id))
        w->setEnabled(enabled);
}

bool WidgetControls::IsEnabled(int id) const
{
    const QWidget* w = Widget(id);
    return w != nullptr && w->isEnabled();
}

void WidgetControls::Move(int id, int x, int y)
{
    if (QWidget* w = Widget(id))
        w->move(x, y);
}

void WidgetControls::MoveResize(int id, int x, int y, int width, int height)
{
    if (QWidget* w = Widget(id))
        w->setGeometry(x, y, width, height);
}

void WidgetControls::Raise(int id)
{
    if (QWidget* w = Widget(id))
        w->raise();
}

void WidgetControls::SetText(int id, const std::string& text)
{
    QWidget* w = Widget(id);
    const QString t = QString::fromStdString(text);
    if (auto* b = qobject_cast<QAbstractButton*>(w))
        b->setText(t);
    else if (auto* e = qobject_cast<QLineEdit*>(w))
        e->setText(t);
    else if (auto* l = qobject_cast<QLabel*>(w))
        l->setText(t);
    else if (auto* g = qobject_cast<QGroupBox*>(w))
        g->setTitle(t);
    else if (auto* te = qobject_cast<QTextEdit*>(w))
        te->setPlainText(t);
    else if (auto* pe = qobject_cast<QPlainTextEdit*>(w))
        pe->setPlainText(t);
    else if (auto* s = qobject_cast<QSpinBox*>(w))
        s->setValue(t.toInt());
    else if (w != nullptr)
        w->setAccessibleName(t);
}

std::string WidgetControls::Text(int id) const
{
    const QWidget* w = Widget(id);
    QString t;
    if (auto* b = qobject_cast<const QAbstractButton*>(w))
        t = b->text();
    else if (auto* e = qobject_cast<const QLineEdit*>(w))
        t = e->text();
    else if (auto* l = qobject_cast<const QLabel*>(w))
        t = l->text();
    else if (auto* g = qobject_cast<const QGroupBox*>(w))
        t = g->title();
    else if (auto* te = qobject_cast<const QTextEdit*>(w))
        t = te->toPlainText();
    else if (auto* pe = qobject_cast<const QPlainTextEdit*>(w))
        t = pe->toPlainText();
    else if (auto* s = qobject_cast<const QSpinBox*>(w))
        t = QString::number(s->value());
    else if (w != nullptr)
        t = w->accessibleName();
    return t.toStdString();
}

void WidgetControls::SetCheck(int id, bool checked)
{
    auto* b = qobject_cast<QAbstractButton*>(Widget(id));
    if (b == nullptr)
        return;
    // An exclusive radio refuses to uncheck itself; "none checked" is a valid state of the
    // station's radio groups (a value outside the group), so exclusivity is lifted for the change.
    QButtonGroup* group = b->group();
    const bool groupExclusive = group != nullptr && group->exclusive();
    const bool autoExclusive = b->autoExclusive();
    if (!checked) {
        if (groupExclusive)
            group->setExclusive(false);
        b->setAutoExclusive(false);
    }
    b->setChecked(checked);
    if (!checked) {
        b->setAutoExclusive(autoExclusive);
        if (groupExclusive)
            group->setExclusive(true);
    }
}

bool WidgetControls::IsChecked(int id) const
{
    const auto* b = qobject_cast<const QAbstractButton*>(Widget(id));
    return b != nullptr && b->isChecked();
}

void WidgetControls::SetRange(int id, int minimum, int maximum)
{
    if (auto* s = qobject_cast<QAbstractSlider*>(Widget(id)))
        s->setRange(minimum, maximum);
    else if (auto* sb = qobject_cast<QSpinBox*>(Widget(id)))
        sb->setRange(minimum, maximum);
}

void WidgetControls::SetPosition(int id, int position)
{
    if (auto* s = qobject_cast<QAbstractSlider*>(Widget(id)))
        s->setValue(position);
    else if (auto* sb = qobject_cast<QSpinBox*>(Widget(id)))
        sb->setValue(position);
}

int WidgetControls::Position(int id) const
{
    if (const auto* s = qobject_cast<const QAbstractSlider*>(Widget(id)))
        return s->value();
    if (const auto* sb = qobject_cast<const QSpinBox*>(Widget(id)))
        return sb->value();
    return 0;
}

void WidgetControls::SetFocus(int id)
{
    if (QWidget* w = Widget(id))
        w->setFocus();
}
