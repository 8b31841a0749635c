// wxDateTimeToSysTime: the window library's local time in the image core's date record.
#include <gtest/gtest.h>

#include "Lib/ImageCore/Wx/SysTimeWx.h"

TEST(SysTimeWx, TakesLocalFieldsWithMonthFromOne)
{
    wxDateTime t(27, wxDateTime::Sep, 2021, 7, 13, 47, 250); // a Monday, in local time
    _SYSTEMTIME st = wxDateTimeToSysTime(t);
    EXPECT_EQ(st.wYear, 2021);
    EXPECT_EQ(st.wMonth, 9);
    EXPECT_EQ(st.wDayOfWeek, 1);
    EXPECT_EQ(st.wDay, 27);
    EXPECT_EQ(st.wHour, 7);
    EXPECT_EQ(st.wMinute, 13);
    EXPECT_EQ(st.wSecond, 47);
    EXPECT_EQ(st.wMilliseconds, 250);
    EXPECT_EQ(wxDateTimeToSysTime(wxDateTime(1, wxDateTime::Jan, 2023)).wDayOfWeek, 0); // a Sunday
    EXPECT_EQ(wxDateTimeToSysTime(wxInvalidDateTime).wYear, 0);
}
