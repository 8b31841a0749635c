// The hand cursor: its picture, and building it through the window's loader.
#include "Lib/RenderWindow/Resource/HalvicResource.h"

namespace
{
// An open hand, white with a one-pixel black outline; hot spot in the palm.
const char* const HAND_XPM[] = {
    "32 32 3 1",
    "  c None",
    ". c #000000",
    "X c #FCFEFC",
    "                                ",
    "                                ",
    "                                ",
    "              ..                ",
    "             .XX. ..            ",
    "             .XXX.XX.           ",
    "          .. .XXX.XX.           ",
    "         .XX..XXX.XX. ..        ",
    "         .XXX.XXX.XXX.XX.       ",
    "         .XXX.XXX.XXX.XX.       ",
    "         .XXX.XXX.XXX.XX.       ",
    "         .XXX.XXX.XXX.XX.       ",
    "         .XXX.XXX.XXX.XX.       ",
    "     ... .XXX.XXX.XXX.XX.       ",
    "    .XXX.XXXX.XXX.XXX.XX.       ",
    "    .XXXXXXXX.XXX.XXX.XX.       ",
    "     .XXXXXXX.XXX.XXX.XX.       ",
    "     .XXXXXXXXXXXXXXXXXX.       ",
    "      .XXXXXXXXXXXXXXXXX.       ",
    "      .XXXXXXXXXXXXXXXXX.       ",
    "       .XXXXXXXXXXXXXXXX.       ",
    "        .XXXXXXXXXXXXXXX.       ",
    "        .XXXXXXXXXXXXXXX.       ",
    "         .XXXXXXXXXXXXXX.       ",
    "         .XXXXXXXXXXXXXX.       ",
    "         .XXXXXXXXXXXXXX.       ",
    "          .XXXXXXXXXXXX.        ",
    "           ............         ",
    "                                ",
    "                                ",
    "                                ",
    "                                ",
};
} // namespace

// The table is static, so the pointer stays valid for the whole run and the caller must not free
// it.
const char* const* CHalvicResource::HandCursorXpm()
{
    return HAND_XPM;
}

bool CHalvicResource::Create()
{
    // Leaves before m_hHandCursor is assigned, so a run without a display does not fail here.
    if (!m_loader)
        return true;
    // The result is stored before the check, so after a failure m_hHandCursor holds the invalid
    // cursor. The hot spot constants belong to HAND_XPM and must change with the picture.
    m_hHandCursor = LoadCursor(HAND_XPM, HAND_HOT_X, HAND_HOT_Y);
    return m_hHandCursor.IsOk();
}

wxCursor CHalvicResource::LoadCursor(const char* const* rgszXpm, int nHotX, int nHotY) const
{
    // Calling an empty std::function throws std::bad_function_call, so the loader is tested first.
    // The cursor comes back unchecked; a caller that needs a valid one tests IsOk, as Create does.
    return m_loader ? m_loader(rgszXpm, nHotX, nHotY) : wxCursor();
}
