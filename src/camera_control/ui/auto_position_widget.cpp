// The Auto Position page's widgets and its controls by id.
#include "camera_control/ui/auto_position_widget.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QPlainTextEdit>

#include "station/main_window.h"
#include "ui_CAutoPosition.h"

// ---- Controls by id ------------------------------------------------------------------------

std::string InstructionsForDisplay(const std::string& text)
{
    if (text != AutoPositionInstructions())
        return text;
    std::string shown;
    for (const std::string& part : AutoPositionInstructionParts()) {
        if (!shown.empty())
            shown += '\n';
        shown += part.substr(0, part.find_last_not_of(' ') + 1);  // a part of blanks: empty
    }
    return shown;
}

AutoPositionControls::AutoPositionControls(QWidget* page)
{
    for (QWidget* w : page->findChildren<QWidget*>())
        if (const QVariant id = w->property("controlId"); id.isValid())
            m_Widgets[id.toInt()] = w;
}

QWidget* AutoPositionControls::Widget(int id) const
{
    const auto it = m_Widgets.find(id);
    return it == m_Widgets.end() ? nullptr : it->second;
}

void AutoPositionControls::Show(int id, bool visible)
{
    if (QWidget* w = Widget(id))
        w->setVisible(visible);
}

bool AutoPositionControls::IsVisible(int id) const
{
    const QWidget* w = Widget(id);
    return w != nullptr && !w->isHidden();
}

void AutoPositionControls::Enable(int id, bool enabled)
{
    if (QWidget* w = Widget(id))
        w->setEnabled(enabled);
}

bool AutoPositionControls::IsEnabled(int id) const
{
    const QWidget* w = Widget(id);
    return w != nullptr && w->isEnabled();
}

void AutoPositionControls::Move(int id, int x, int y)
{
    if (QWidget* w = Widget(id))
        w->move(x, y);
}

void AutoPositionControls::MoveResize(int id, int x, int y, int width, int height)
{
    if (QWidget* w = Widget(id))
        w->setGeometry(x, y, width, height);
}

void AutoPositionControls::Raise(int id)
{
    if (QWidget* w = Widget(id))
        w->raise();
}

void AutoPositionControls::SetText(int id, const std::string& text)
{
    QWidget* w = Widget(id);
    if (auto* b = qobject_cast<QAbstractButton*>(w)) {
        b->setText(QString::fromStdString(text));
    } else if (auto* e = qobject_cast<QLineEdit*>(w)) {
        e->setText(QString::fromStdString(text));
    } else if (auto* pe = qobject_cast<QPlainTextEdit*>(w)) {
        m_Instructions = text;
        pe->setPlainText(QString::fromStdString(InstructionsForDisplay(text)));
    }
}

std::string AutoPositionControls::Text(int id) const
{
    const QWidget* w = Widget(id);
    if (auto* b = qobject_cast<const QAbstractButton*>(w))
        return b->text().toStdString();
    if (auto* e = qobject_cast<const QLineEdit*>(w))
        return e->text().toStdString();
    if (qobject_cast<const QPlainTextEdit*>(w) != nullptr)
        return m_Instructions;  // read-only: what was set
    return {};
}

void AutoPositionControls::SetCheck(int id, bool checked)
{
    if (auto* b = qobject_cast<QAbstractButton*>(Widget(id)))
        b->setChecked(checked);
}

bool AutoPositionControls::IsChecked(int id) const
{
    const auto* b = qobject_cast<const QAbstractButton*>(Widget(id));
    return b != nullptr && b->isChecked();
}

void AutoPositionControls::SetFocus(int id)
{
    if (QWidget* w = Widget(id))
        w->setFocus();
}

// ---- The page ------------------------------------------------------------------------------

CAutoPosition::CAutoPosition(MainWindow& mainWindow, QWidget* parent)
    : QWidget(parent), m_Ui(new Ui::CAutoPosition)
{
    m_Ui->setupUi(this);
    m_Controls = std::make_unique<AutoPositionControls>(this);
    m_Logic = std::make_unique<AutoPositionPage>(mainWindow.State(), *m_Controls);
    WireSignals();
    m_Logic->OnInitDialog();
}

CAutoPosition::~CAutoPosition()
{
    // The widgets still exist here; they go with the QWidget base after this body.
    m_Logic->OnDestroy();
    delete m_Ui;
}

void CAutoPosition::WireSignals()
{
    connect(m_Ui->panReverseCheck,  &QAbstractButton::clicked, this, [this] { m_Logic->OnPanReverse(); });
    connect(m_Ui->tiltReverseCheck, &QAbstractButton::clicked, this, [this] { m_Logic->OnTiltReverse(); });
    connect(m_Ui->setOffsetButton,  &QAbstractButton::clicked, this, [this] { m_Logic->OnSetOffset(); });
}

void CAutoPosition::ShowOffsets()
{
    m_Logic->ShowOffsets();
}
