// The table through which the model tells the score window, the frame and the
// dialogs what changed; every entry does nothing until its subsystem fills it.

#include "model/ScoreModel.h"

namespace {

void Nothing() {}
void NothingFor(int) {}
void NothingForSlot(uint16_t) {}
int NoTitle(uint16_t, const wchar_t*, const wchar_t*) { return 0; }
int NotSaved(uint16_t, const UserExpression*) { return 0; }
int NoToGoingOnWithoutUndo() { return 1; }
int NoToEditingWithoutUndo(uint16_t) { return 0; }

} // namespace

ModelNotifications SilentNotifications()
{
    ModelNotifications silent{};
    silent.invalidateScore = Nothing;
    silent.repaintScore = Nothing;
    silent.resetSelection = NothingFor;
    silent.redrawUndoneMeasures = Nothing;
    silent.redrawPickedEvents = Nothing;
    silent.focusScore = Nothing;
    silent.relayoutScoreWindow = NothingForSlot;
    silent.activateScoreWindow = NothingForSlot;
    silent.titleScoreWindow = NoTitle;
    silent.enableScoreMenus = NothingFor;
    silent.updateUndoMenuItem = Nothing;
    silent.invalidateStaffSheet = Nothing;
    silent.invalidateColorPanel = Nothing;
    silent.saveExpressions = NotSaved;
    silent.confirmNoUndo = NoToGoingOnWithoutUndo;
    silent.confirmEditWithoutUndo = NoToEditingWithoutUndo;
    return silent;
}

ModelNotifications Notifications = SilentNotifications();
