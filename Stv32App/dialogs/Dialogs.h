// Dialogs: what this subsystem offers the rest of the program: the alerts and
// confirmations shown before operations.
#pragma once

// Asks whether to go on with an operation that cannot be undone (Yes/No box
// owned by the frame window). 0 when the user answers Yes, 1 otherwise.
int ConfirmNoUndo();
