// Date and time texts of the header tags.

#include "render/Render.h"

#include <cwchar>

#include "frame/Frame.h"

void FormatCurrentDate(wchar_t* out, size_t capacity)
{
    if (!out || capacity == 0)
        return;
    SYSTEMTIME now;
    GetLocalTime(&now);
    int d = now.wDay, m = now.wMonth, y = now.wYear % 100;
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

void FormatCurrentTime(wchar_t* out, size_t capacity)
{
    if (!out || capacity == 0)
        return;
    SYSTEMTIME now;
    GetLocalTime(&now);
    const wchar_t* s = IntlSettings.timeSeparator;
    if (IntlSettings.clock == 1) {
        swprintf(out, capacity, L"%02d%ls%02d%ls%02d", now.wHour, s, now.wMinute, s, now.wSecond);
        return;
    }
    int hour = now.wHour % 12;
    swprintf(out, capacity, L"%d%ls%02d%ls%02d %ls", hour == 0 ? 12 : hour, s, now.wMinute, s, now.wSecond,
             now.wHour < 12 ? IntlSettings.morning : IntlSettings.afternoon);
}
