// The Auto Position page's widgets and its controls by name.
#include "camera_control/ui/auto_position_widget.h"

#include <QPlainTextEdit>

#include "ui_CAutoPosition.h"

// ---- Controls by name ------------------------------------------------------------------------

std::string InstructionsForDisplay(const std::string& text)
{
    // Only text equal to the stock instructions is reformatted; anything else comes back
    // unchanged.
    if (text != AutoPositionInstructions())
        return text;
    std::string shown;
    for (const std::string& part : AutoPositionInstructionParts()) {
        // The break goes in before a part, so the result has no trailing newline, and blank parts
        // at the very start add no line.
        if (!shown.empty())
            shown += '\n';
        // For "ab  " the last non-blank is at 1, so two characters are kept; with none found, npos
        // + 1 wraps to 0.
        shown += part.substr(0, part.find_last_not_of(' ') + 1);  // a part of blanks: empty
    }
    return shown;
}

void AutoPositionControls::SetText(ControlName id, const std::string& text)
{
    if (auto* pe = qobject_cast<QPlainTextEdit*>(Widget(id))) {
        // Keeps the unformatted text, because the edit itself receives the split and trimmed form
        // and Text() must return what was set.
        m_Instructions = text;
        pe->setPlainText(QString::fromStdString(InstructionsForDisplay(text)));
        return;
    }
    WidgetControls::SetText(id, text);
}

std::string AutoPositionControls::Text(ControlName id) const
{
    if (qobject_cast<const QPlainTextEdit*>(Widget(id)) != nullptr)
        return m_Instructions;  // read-only: what was set
    return WidgetControls::Text(id);
}

// ---- The page ------------------------------------------------------------------------------

CAutoPosition::CAutoPosition(StationSettings& settings, CameraStatus& status, QWidget* parent)
    : QWidget(parent), m_Ui(std::make_unique<Ui::CAutoPosition>())
{
    m_Ui->setupUi(this);
    m_Controls = std::make_unique<AutoPositionControls>(this);
    // The logic is handed *m_Controls, so the controls must be created first.
    m_Logic = std::make_unique<AutoPositionPage>(settings, status, *m_Controls);
    WireSignals();
    m_Logic->OnInitDialog();
}

CAutoPosition::~CAutoPosition()
{
    // The widgets still exist here; they go with the QWidget base after this body.
    m_Logic->OnDestroy();
}

void CAutoPosition::WireSignals()
{
    // clicked fires on user action, not on setChecked(), so setting a check box from code does not
    // run these handlers.
    connect(m_Ui->panReverseCheck, &QAbstractButton::clicked, this, [this] { m_Logic->OnPanReverse(); });
    connect(m_Ui->tiltReverseCheck, &QAbstractButton::clicked, this, [this] { m_Logic->OnTiltReverse(); });
    connect(m_Ui->setOffsetButton, &QAbstractButton::clicked, this, [this] { m_Logic->OnSetOffset(); });
}

void CAutoPosition::ShowOffsets()
{
    m_Logic->ShowOffsets();
}
