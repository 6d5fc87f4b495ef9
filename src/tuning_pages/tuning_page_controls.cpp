// Controls by id over a tuning page's widgets.
#include "tuning_pages/tuning_page_controls.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>

#include "tuning_pages/spin_button_ctrl.h"

TuningPageControls::TuningPageControls(QWidget* root)
{
    for (QWidget* w : root->findChildren<QWidget*>()) {
        const QVariant id = w->property("controlId");
        if (id.isValid() && id.toInt() != 0)
            m_Widgets[id.toInt()] = w;
    }
}

QWidget* TuningPageControls::Widget(int id) const
{
    const auto it = m_Widgets.find(id);
    return it == m_Widgets.end() ? nullptr : it->second.data();
}

void TuningPageControls::Show(int id, bool visible)
{
    if (QWidget* w = Widget(id))
        w->setVisible(visible);
}

bool TuningPageControls::IsVisible(int id) const
{
    const QWidget* w = Widget(id);
    return w != nullptr && !w->isHidden();
}

void TuningPageControls::Enable(int id, bool enabled)
{
    if (QWidget* w = Widget(id))
        w->setEnabled(enabled);
}

bool TuningPageControls::IsEnabled(int id) const
{
    const QWidget* w = Widget(id);
    return w != nullptr && w->isEnabled();
}

void TuningPageControls::Move(int id, int x, int y)
{
    if (QWidget* w = Widget(id))
        w->move(x, y);
}

void TuningPageControls::MoveResize(int id, int x, int y, int width, int height)
{
    if (QWidget* w = Widget(id))
        w->setGeometry(x, y, width, height);
}

void TuningPageControls::Raise(int id)
{
    if (QWidget* w = Widget(id))
        w->raise();
}

void TuningPageControls::SetText(int id, const std::string& text)
{
    QWidget* w = Widget(id);
    const QString t = QString::fromStdString(text);
    if (auto* e = qobject_cast<QLineEdit*>(w))
        e->setText(t);
    else if (auto* b = qobject_cast<QAbstractButton*>(w))
        b->setText(t);
    else if (auto* l = qobject_cast<QLabel*>(w))
        l->setText(t);
    else if (auto* g = qobject_cast<QGroupBox*>(w))
        g->setTitle(t);
}

std::string TuningPageControls::Text(int id) const
{
    const QWidget* w = Widget(id);
    QString t;
    if (auto* e = qobject_cast<const QLineEdit*>(w))
        t = e->text();
    else if (auto* b = qobject_cast<const QAbstractButton*>(w))
        t = b->text();
    else if (auto* l = qobject_cast<const QLabel*>(w))
        t = l->text();
    else if (auto* g = qobject_cast<const QGroupBox*>(w))
        t = g->title();
    else if (auto* s = qobject_cast<const CSpinButtonCtrl*>(w))
        t = QString::number(s->Pos());
    return t.toStdString();
}

void TuningPageControls::SetCheck(int id, bool checked)
{
    auto* b = qobject_cast<QAbstractButton*>(Widget(id));
    if (b == nullptr)
        return;
    // An exclusive radio refuses to uncheck itself; "none checked" is a valid state of the
    // pages' radio groups (a value outside the group), so exclusivity is lifted for the change.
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

bool TuningPageControls::IsChecked(int id) const
{
    const auto* b = qobject_cast<const QAbstractButton*>(Widget(id));
    return b != nullptr && b->isChecked();
}

void TuningPageControls::SetRange(int id, int minimum, int maximum)
{
    if (auto* s = qobject_cast<CSpinButtonCtrl*>(Widget(id)))
        s->SetRange(minimum, maximum);
}

void TuningPageControls::SetPosition(int id, int position)
{
    if (auto* s = qobject_cast<CSpinButtonCtrl*>(Widget(id)))
        s->SetPos(position);
}

int TuningPageControls::Position(int id) const
{
    const auto* s = qobject_cast<const CSpinButtonCtrl*>(Widget(id));
    return s != nullptr ? s->Pos() : 0;
}

void TuningPageControls::SetFocus(int id)
{
    if (QWidget* w = Widget(id))
        w->setFocus();
}
