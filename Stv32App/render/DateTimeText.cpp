// Date and time texts of the header tags.

#include "render/Render.h"

#include <cwchar>

// Formats dates and times into a caller's buffer by one shared settings record for order,
// separators, clock and half-day words. FormatCurrentDate and FormatCurrentTime read the local
// time and leave the check for a null or empty buffer to the formatters.
IntlSettingsRecord IntlSettings = {0, 0, L"/", L":", L"AM", L"PM"};

void FormatDateText(const SYSTEMTIME& when, wchar_t* out, size_t capacity)
{
    if (!out || capacity == 0)
        return;
    // Only the first part is printed without a leading zero. 7 March 2024 becomes 3/07/24 by
    // default, 7/03/24 for order 1 and 24/03/07 for order 2.
    int d = when.wDay, m = when.wMonth, y = when.wYear % 100;
    int a = m, b = d, c = y;
    if (IntlSettings.dateOrder == 1) {
        a = d;
        b = m;
    } else if (IntlSettings.dateOrder == 2) {
        a = y;
        b = m;
        c = d;
    }
    const wchar_t* s = IntlSettings.dateSeparator;
    swprintf(out, capacity, L"%d%ls%02d%ls%02d", a, s, b, s, c);
}

void FormatTimeText(const SYSTEMTIME& when, wchar_t* out, size_t capacity)
{
    if (!out || capacity == 0)
        return;
    const wchar_t* s = IntlSettings.timeSeparator;
    if (IntlSettings.clock == 1) {
        swprintf(out, capacity, L"%02d%ls%02d%ls%02d", when.wHour, s, when.wMinute, s, when.wSecond);
        return;
    }
    // The remainder is 0 at midnight and noon, which a twelve-hour clock shows as 12: 0:05 prints
    // as 12:05 with the morning word, 13:05 as 1:05 with the afternoon word.
    int hour = when.wHour % 12;
    swprintf(out, capacity, L"%d%ls%02d%ls%02d %ls", hour == 0 ? 12 : hour, s, when.wMinute, s, when.wSecond,
             when.wHour < 12 ? IntlSettings.morning : IntlSettings.afternoon);
}

void FormatCurrentDate(wchar_t* out, size_t capacity)
{
    SYSTEMTIME now;
    GetLocalTime(&now);
    FormatDateText(now, out, capacity);
}

void FormatCurrentTime(wchar_t* out, size_t capacity)
{
    SYSTEMTIME now;
    GetLocalTime(&now);
    FormatTimeText(now, out, capacity);
}
