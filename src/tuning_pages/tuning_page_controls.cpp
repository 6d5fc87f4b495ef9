// Controls by name over a tuning page's widgets: the up-down control's part.
#include "tuning_pages/tuning_page_controls.h"

#include "tuning_pages/spin_button_ctrl.h"

// Each method looks up the widget by name and serves it here when it is a CSpinButtonCtrl; any
// other result, null included, goes to the WidgetControls method of the same name.
std::string TuningPageControls::Text(ControlName id) const
{
    if (const auto* s = qobject_cast<const CSpinButtonCtrl*>(Widget(id)))
        return std::to_string(s->Pos());
    return WidgetControls::Text(id);
}

void TuningPageControls::SetRange(ControlName id, int minimum, int maximum)
{
    if (auto* s = qobject_cast<CSpinButtonCtrl*>(Widget(id)))
        s->SetRange(minimum, maximum);
    else
        WidgetControls::SetRange(id, minimum, maximum);
}

void TuningPageControls::SetPosition(ControlName id, int position)
{
    if (auto* s = qobject_cast<CSpinButtonCtrl*>(Widget(id)))
        s->SetPos(position);
    else
        WidgetControls::SetPosition(id, position);
}

int TuningPageControls::Position(ControlName id) const
{
    if (const auto* s = qobject_cast<const CSpinButtonCtrl*>(Widget(id)))
        return s->Pos();
    return WidgetControls::Position(id);
}
