// Legal file-name parts made from free text.
#include "files/ScoreFiles.h"

#include <windows.h>

// Replaces in place the characters Windows forbids in file names, and control codes by spaces; the
// result tells whether the name changed.
bool SanitizeFileName(wchar_t* name)
{
    if (!name || !name[0])
        return false;

    int changes = 0;
    wchar_t* lastStop = nullptr;
    for (wchar_t* c = name; *c; c = CharNextW(c)) {
        switch (*c) {
        case L'"': case L'*': case L'/': case L':': case L'<':
        case L'>': case L'?': case L'\\': case L'|':
            *c = L'_';
            ++changes;
            break;
        case L'.':
            *c = L'_';
            ++changes;
            lastStop = c;
            break;
        default:
            if (*c < 32) {
                *c = L' ';
                ++changes;
            }
            break;
        }
    }
    // The last full stop separates the extension: it stays.
    if (lastStop) {
        *lastStop = L'.';
        // Restoring the stop undoes its change: "a.b.c" becomes "a_b.c" with one change, while
        // "a.c" returns false.
        --changes;
    }
    return changes > 0;
}
