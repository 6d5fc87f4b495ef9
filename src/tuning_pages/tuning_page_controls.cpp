// Controls by id over a tuning page's widgets: the up-down control's part.
#include "tuning_pages/tuning_page_controls.h"

#include "tuning_pages/spin_button_ctrl.h"

std::string TuningPageControls::Text(int id) const
{
    if (const auto* s = qobject_cast<const CSpinButtonCtrl*>(Widget(id)))
        return std::to_string(s->Pos());
    return WidgetControls::Text(id);
}

void TuningPageControls::SetRange(int id, int minimum, int maximum)
{
    if (auto* s = qobject_cast<CSpinButtonCtrl*>(Widget(id)))
        s->SetRange(minimum, maximum);
    else
        WidgetControls::SetRange(id, minimum, maximum);
}

void TuningPageControls::SetPosition(int id, int position)
{
    if (auto* s = qobject_cast<CSpinButtonCtrl*>(Widget(id)))
        s->SetPos(position);
    else
        WidgetControls::SetPosition(id, position);
}

int TuningPageControls::Position(int id) const
{
    if (const auto* s = qobject_cast<const CSpinButtonCtrl*>(Widget(id)))
        return s->Pos();
    return WidgetControls::Position(id);
}
