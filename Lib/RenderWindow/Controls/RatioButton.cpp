// The radio button: switched on by the user only, drawn with the radio cells of the icon list.
#include "Lib/RenderWindow/Controls/RatioButton.h"

#include "Lib/RenderWindow/Resource/HalvicApplication.h"

CSRatioButton::CSRatioButton() = default;

CSRatioButton::~CSRatioButton() = default;

void CSRatioButton::OnUserToggle()
{
    if (IsCheck())
        return;
    SetCheck(true);
    PostToParent(MSG_CHECK_CHANGED, m_nID, 1);
}

bool CSRatioButton::RenderBaseLayer(unsigned int /*now*/)
{
    return Paint(IconIndex::RADIO_FIRST);
}
