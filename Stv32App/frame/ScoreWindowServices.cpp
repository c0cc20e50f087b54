// What the frame keeps for the score window: the Color panel's refresh.

#include "frame/Frame.h"

void SyncColorPanel()
{
    // interim: there is no Color panel yet; the Color panel completes this
}
