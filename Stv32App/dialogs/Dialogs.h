// Dialogs: what this subsystem offers the rest of the program: the alerts and
// confirmations shown before operations, the message boxes for problems and
// disk errors and the Please Wait box.
#pragma once

#include <cstddef>
#include <cstdint>

// Asks whether to go on with an operation that cannot be undone (Yes/No box
// owned by the frame window). 0 when the user answers Yes, 1 otherwise.
int ConfirmNoUndo();

// Verbs of the disk-error box.
constexpr int kDiskErrorLoading = 0;
constexpr int kDiskErrorSaving = 1;
constexpr int kDiskErrorOpening = 2;

// Tells the user that a file could not be loaded, saved or opened and why:
// the file's path, " could not be ", the verb and the reason chosen by the
// status (a FileStatus, 0xFFFF passed as -1, or one of the program's own
// negative codes). Returns when the box is closed.
int ShowDiskError(int16_t status, const wchar_t* path, int verb);
// The text of that box, at most capacity characters with the NUL: the path
// (at most 436 characters), " could not be ", the verb and the reason.
void FormatDiskErrorText(wchar_t* out, size_t capacity, int status, const wchar_t* path, int verb);

// The modeless Please Wait box of long operations, showing string 10200 +
// textNumber; one at a time.
void ShowPleaseWait(int textNumber);
void ClosePleaseWait();
