// What the frame is told by the model: the score menus, the Undo item, the
// Staff Sheet and Color panel repaints and the expression store.

#include "frame/Frame.h"

void ConnectFrameNotifications()
{
    Notifications.enableScoreMenus = EnableScoreMenus;
    Notifications.updateUndoMenuItem = UpdateUndoMenuItem;
    Notifications.invalidateStaffSheet = InvalidateStaffSheet;
    Notifications.invalidateColorPanel = InvalidateColorPanel;
    Notifications.saveExpressions = SaveExpressions;
}
