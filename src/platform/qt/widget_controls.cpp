// Controls by name over Qt widgets.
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

namespace {

// The property that holds a widget's text: that of the first class in this list the widget is
// (a spin box's text is its value), else its accessible name.
struct TextProperty {
    const QMetaObject* widgetClass;
    const char* name;
};
const TextProperty TEXT_PROPERTIES[] = {
    {&QAbstractButton::staticMetaObject, "text"}, {&QLineEdit::staticMetaObject, "text"},
    {&QLabel::staticMetaObject, "text"},          {&QGroupBox::staticMetaObject, "title"},
    {&QTextEdit::staticMetaObject, "plainText"},  {&QPlainTextEdit::staticMetaObject, "plainText"},
    {&QSpinBox::staticMetaObject, "value"},
};

const char* TextPropertyOf(const QWidget* w)
{
    for (const TextProperty& property : TEXT_PROPERTIES)
        if (w->metaObject()->inherits(property.widgetClass))
            return property.name;
    return "accessibleName";
}

}  // namespace

WidgetControls::WidgetControls(QWidget* root)
{
    // Widgets of another window held by this one (a dialog it owns) are that window's controls,
    // not these; unnamed widgets are no controls.
    const QWidget* window = root->window();
    for (QWidget* w : root->findChildren<QWidget*>()) {
        const QString name = w->objectName();
        if (!name.isEmpty() && w->window() == window)
            m_Widgets.try_emplace(name.toStdString(), w);
    }
}

void WidgetControls::Register(ControlName name, QWidget* widget)
{
    widget->setObjectName(QString::fromUtf8(name.View().data(), static_cast<qsizetype>(name.View().size())));
    m_Widgets.insert_or_assign(name.String(), widget);
}

QWidget* WidgetControls::Widget(ControlName name) const
{
    const auto it = m_Widgets.find(name.View());
    return it == m_Widgets.end() ? nullptr : it->second.data();
}

void WidgetControls::Show(ControlName name, bool visible)
{
    if (QWidget* w = Widget(name))
        w->setVisible(visible);
}

bool WidgetControls::IsVisible(ControlName name) const
{
    const QWidget* w = Widget(name);
    return w != nullptr && !w->isHidden();
}

void WidgetControls::Enable(ControlName name, bool enabled)
{
    if (QWidget* w = Widget(name))
        w->setEnabled(enabled);
}

bool WidgetControls::IsEnabled(ControlName name) const
{
    const QWidget* w = Widget(name);
    return w != nullptr && w->isEnabled();
}

void WidgetControls::Move(ControlName name, int x, int y)
{
    if (QWidget* w = Widget(name))
        w->move(x, y);
}

void WidgetControls::MoveResize(ControlName name, int x, int y, int width, int height)
{
    if (QWidget* w = Widget(name))
        w->setGeometry(x, y, width, height);
}

void WidgetControls::Raise(ControlName name)
{
    if (QWidget* w = Widget(name))
        w->raise();
}

void WidgetControls::SetText(ControlName name, const std::string& text)
{
    QWidget* w = Widget(name);
    if (w == nullptr)
        return;
    const QString t = QString::fromStdString(text);
    // A spin box takes the text's number (0 for a text that is none).
    w->setProperty(TextPropertyOf(w), qobject_cast<QSpinBox*>(w) != nullptr ? QVariant(t.toInt()) : QVariant(t));
}

std::string WidgetControls::Text(ControlName name) const
{
    const QWidget* w = Widget(name);
    if (w == nullptr)
        return {};
    return w->property(TextPropertyOf(w)).toString().toStdString();
}

void WidgetControls::SetCheck(ControlName name, bool checked)
{
    auto* b = qobject_cast<QAbstractButton*>(Widget(name));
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

bool WidgetControls::IsChecked(ControlName name) const
{
    const auto* b = qobject_cast<const QAbstractButton*>(Widget(name));
    return b != nullptr && b->isChecked();
}

void WidgetControls::SetRange(ControlName name, int minimum, int maximum)
{
    if (auto* s = qobject_cast<QAbstractSlider*>(Widget(name)))
        s->setRange(minimum, maximum);
    else if (auto* sb = qobject_cast<QSpinBox*>(Widget(name)))
        sb->setRange(minimum, maximum);
}

void WidgetControls::SetPosition(ControlName name, int position)
{
    if (auto* s = qobject_cast<QAbstractSlider*>(Widget(name)))
        s->setValue(position);
    else if (auto* sb = qobject_cast<QSpinBox*>(Widget(name)))
        sb->setValue(position);
}

int WidgetControls::Position(ControlName name) const
{
    if (const auto* s = qobject_cast<const QAbstractSlider*>(Widget(name)))
        return s->value();
    if (const auto* sb = qobject_cast<const QSpinBox*>(Widget(name)))
        return sb->value();
    return 0;
}

void WidgetControls::SetFocus(ControlName name)
{
    if (QWidget* w = Widget(name))
        w->setFocus();
}
