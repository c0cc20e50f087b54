// The system calls behind printing and page setup, replaceable by tests.

#include "render/PrintSeam.h"

namespace {

// Holds the one table of print calls in use, filled at first with the system's own and replaced as
// a whole.
int WINAPI SystemEscape(HDC dc, int code, int size, LPCSTR input, LPVOID output)
{
    return Escape(dc, code, size, input, output);
}

PrintProcs g_procs = SystemPrintProcs();

} // namespace

PrintProcs SystemPrintProcs()
{
    return PrintProcs{PrintDlgW, PageSetupDlgW, CommDlgExtendedError, SetAbortProc, StartDocW,
                      StartPage, EndPage, EndDoc, AbortDoc, SystemEscape};
}

const PrintProcs& CurrentPrintProcs()
{
    return g_procs;
}

PrintProcs SetPrintProcs(const PrintProcs* procs)
{
    // Copied before the assignment below overwrites it, so a caller can later pass it back to
    // restore it.
    PrintProcs previous = g_procs;
    g_procs = procs ? *procs : SystemPrintProcs();
    return previous;
}
