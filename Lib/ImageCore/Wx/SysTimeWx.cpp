// The bridge from wxDateTime to _SYSTEMTIME.
#include "Lib/ImageCore/Wx/SysTimeWx.h"

// Breaks t down once, in local time, and narrows each part to 16 bits.
_SYSTEMTIME wxDateTimeToSysTime(const wxDateTime& t)
{
    _SYSTEMTIME st;
    if (!t.IsValid())
        return st;
    wxDateTime::Tm tm = t.GetTm(wxDateTime::Local);
    st.wYear = static_cast<uint16_t>(tm.year);
    // wxDateTime counts months from 0 and the record from 1, so December goes in as 11 and comes
    // out as 12.
    st.wMonth = static_cast<uint16_t>(tm.mon + 1);
    st.wDayOfWeek = static_cast<uint16_t>(tm.GetWeekDay());
    st.wDay = static_cast<uint16_t>(tm.mday);
    st.wHour = static_cast<uint16_t>(tm.hour);
    st.wMinute = static_cast<uint16_t>(tm.min);
    st.wSecond = static_cast<uint16_t>(tm.sec);
    st.wMilliseconds = static_cast<uint16_t>(tm.msec);
    return st;
}
