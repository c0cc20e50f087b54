// The windows of the window table: messages to a window only while it exists.

#include "render/Render.h"

#include "frame/Frame.h"

LRESULT SendIfWindow(int index, UINT message)
{
    if (index < 0 || index >= kWindowTableEntries)
        return 1;
    const WindowEntry& entry = WindowTable[index];
    if (!entry.open || !entry.window || !IsWindow(entry.window))
        return 1;
    return SendMessageW(entry.window, message, 0, 0);
}
