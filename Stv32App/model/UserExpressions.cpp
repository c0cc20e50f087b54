// The program-wide table of user expressions.

#include "model/ScoreModel.h"

#include <cstring>


HGLOBAL UserExpressionTable = nullptr;
int32_t UserExpressionCount = 0;

int AddUserExpression(const UserExpression* expression)
{
    if (!expression)
        return 0;
    if (!UserExpressionTable)
        UserExpressionCount = 0;
    // The preferences keep at most 256 expressions: a further one is refused
    // before anything changes rather than stored where nothing can reach it.
    if (UserExpressionCount < 0 || UserExpressionCount >= kMaxUserExpressions)
        return 0;

    int32_t count = UserExpressionCount;
    HGLOBAL grown = GlobalAlloc(GMEM_MOVEABLE, (count + 1) * sizeof(UserExpression));
    UserExpression* records = grown ? static_cast<UserExpression*>(GlobalLock(grown)) : nullptr;
    if (!records) {
        if (grown)
            GlobalFree(grown);
        LowMemoryFlag = 1;
        return 0;
    }
    if (UserExpressionTable && count > 0) {
        const void* old = GlobalLock(UserExpressionTable);
        if (!old) {
            GlobalUnlock(grown);
            GlobalFree(grown);
            return 0;
        }
        memcpy(records, old, count * sizeof(UserExpression));
        GlobalUnlock(UserExpressionTable);
    }
    records[count] = *expression;
    GlobalUnlock(grown);

    if (UserExpressionTable)
        GlobalFree(UserExpressionTable);
    UserExpressionTable = grown;
    Notifications.saveExpressions(static_cast<uint16_t>(count), expression);
    // The expression is in the table for this run even when the preferences
    // could not store it.
    if (UserExpressionCount <= count)
        UserExpressionCount = count + 1;
    return 1;
}
