// The program's entry point: the single-instance rule with the hand-off of a
// second start's command line, then start-up, the message loop and the exit
// code.

#include <windows.h>
#include <gdiplus.h>
#include <ole2.h>

#include "frame/Frame.h"
#include "resources/ResourceIds.h"

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, LPWSTR commandLine, int)
{
    return StavioMain(instance, commandLine);
}

int StavioMain(HINSTANCE instance, const wchar_t* commandLine)
{
    OleInitialize(nullptr);
    HANDLE mutex = CreateMutexW(nullptr, TRUE, STAVIO_MUTEX_NAME);
    if (GetLastError() == ERROR_ALREADY_EXISTS) {
        if (HWND frame = FindWindowW(L"CLFrame", nullptr)) {
            if (commandLine)
                SendCommandLineToFrame(frame, commandLine);
            SetFocus(frame);
            ShowWindow(frame, SW_RESTORE);
            SetForegroundWindow(frame);
        }
        if (mutex)
            CloseHandle(mutex);
        OleUninitialize();
        return 0;
    }

    ULONG_PTR gdiplusToken = 0;
    Gdiplus::GdiplusStartupInput gdiplusInput;
    Gdiplus::GdiplusStartup(&gdiplusToken, &gdiplusInput, nullptr);

    if (!InitApplication(instance, nullptr, commandLine ? commandLine : L"")) {
        // Nothing is shut down: the process ends with its windows.
        Gdiplus::GdiplusShutdown(gdiplusToken);
        if (mutex)
            CloseHandle(mutex);
        OleUninitialize();
        return -1;
    }
    AcceleratorTable = LoadAcceleratorsW(instance, ACCEL_MAIN);
    UpdateToolbarStates();

    const int exitCode = RunMessageLoop();

    Gdiplus::GdiplusShutdown(gdiplusToken);
    if (mutex)
        CloseHandle(mutex);
    OleUninitialize();
    return exitCode;
}
