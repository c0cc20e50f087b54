// Writes every page of the scores named on the command line as PNG pictures,
// drawn by the page walk at 100 % on screen and at 300 dots per inch as the
// printer draws them, into the build tree's test-output/render folder.
//   RenderPages.exe generated:NAME | score.stv | document.xml ...
// Generated scores: "plain" (two staves), "piano", "ensemble" (bracketed
// staves over a piano staff, endings), "notation" (every note value, beams,
// tuplets, grace and cue notes, lyrics).

#include <windows.h>

#include <shellapi.h>

#include <gdiplus.h>

#include <cstdio>
#include <cwchar>
#include <string>

#include "PageImages.h"
#include "ScoreGenerator.h"
#include "dialogs/MessageBoxSeam.h"
#include "files/ScoreFiles.h"
#include "model/ScoreModel.h"
#include "render/Render.h"

namespace {

bool EndsWith(const std::wstring& text, const wchar_t* tail)
{
    const size_t n = wcslen(tail);
    return text.size() >= n && _wcsicmp(text.c_str() + text.size() - n, tail) == 0;
}

// A file-name stem of the input.
std::wstring StemOf(const std::wstring& input)
{
    std::wstring stem = input;
    const size_t slash = stem.find_last_of(L"\\/:");
    if (slash != std::wstring::npos)
        stem = stem.substr(slash + 1);
    const size_t dot = stem.find_last_of(L'.');
    if (dot != std::wstring::npos && dot > 0)
        stem = stem.substr(0, dot);
    return stem;
}

bool Generate(const std::wstring& name)
{
    if (OpenDocumentSlot(0) != 1)
        return false;
    LaidOutScoreShape shape;
    if (name == L"piano") {
        shape.staves = 1;
        shape.piano = true;
    } else if (name == L"ensemble") {
        shape.staves = 4;
        shape.piano = true;
        shape.bracket = true;
        shape.endingMeasure = 2;
        shape.measures = 12;
    } else if (name == L"notation") {
        shape.notation = true;
        shape.measures = 16;
    } else if (name != L"plain") {
        std::fwprintf(stderr, L"no generated score named %ls\n", name.c_str());
        return false;
    }
    return GenerateLaidOutScore(shape);
}

bool Load(const std::wstring& path)
{
    CWinFile* file = OpenWinFile(path.c_str());
    if (!file) {
        std::fwprintf(stderr, L"%ls: cannot be opened\n", path.c_str());
        return false;
    }
    if (EndsWith(path, L".xml") || EndsWith(path, L".musicxml")) {
        // Imported as File > Open imports it; the new score owns the file object.
        ImportFile(file, 0);
        if (FileStatus != kFileOk) {
            std::fwprintf(stderr, L"%ls: not imported (status %u)\n", path.c_str(), unsigned(FileStatus));
            delete file;
            return false;
        }
        return true;
    }
    if (!ReadScoreFile(file, 0, 0)) {
        std::fwprintf(stderr, L"%ls: not read (status %u)\n", path.c_str(), unsigned(FileStatus));
        delete file;
        return false;
    }
    return true;
}

int WritePages(const std::wstring& stem)
{
    int written = 0;
    const int pages = CurrentDocument->header.pageCount;
    const PageTarget targets[2] = {PageTarget{100, 0, true}, PageTarget{100, 300, false}};
    const wchar_t* suffixes[2] = {L"100", L"300dpi"};
    for (int p = 0; p < pages; ++p) {
        for (int t = 0; t < 2; ++t) {
            auto canvas = DrawPageImage(static_cast<uint16_t>(p), targets[t]);
            if (!canvas)
                continue;
            wchar_t name[MAX_PATH];
            swprintf(name, MAX_PATH, L"page-%ls-%d-%ls.png", stem.c_str(), p + 1, suffixes[t]);
            const std::wstring path = canvas->SavePng(name);
            if (!path.empty()) {
                std::wprintf(L"%ls\n", path.c_str());
                ++written;
            }
        }
    }
    return written;
}

// The text faces start-up gives the preference text styles once the font list
// is known (the styles name font 0, the music face, until then): Tahoma for
// measure numbers, copyright lines, tablature, MIDI and tempo texts, the music
// face for rest numbers, Times New Roman for the rest.
void UseStartupTextFaces()
{
    for (int i = 0; i < kPrefTextStyleCount; ++i)
        PreferenceTextStyles[i].font = static_cast<uint16_t>(RequiredFaceIndexes[kFaceTimes]);
    const int tahoma[] = {kPrefMeasure, kPrefTab, kPrefMidi, kPrefTempo};
    for (int i : tahoma)
        PreferenceTextStyles[i].font = static_cast<uint16_t>(RequiredFaceIndexes[kFaceTahoma]);
    for (int i = kPrefTitle1 + 14; i < kPrefTitle1 + 20; ++i)
        PreferenceTextStyles[i].font = static_cast<uint16_t>(RequiredFaceIndexes[kFaceTahoma]);
    PreferenceTextStyles[kPrefRest].font = static_cast<uint16_t>(MusicFontIndex);
}

// A failure's box goes to the console: nobody is there to close it.
int WINAPI BoxToConsole(HWND, LPCWSTR text, LPCWSTR, UINT)
{
    std::fwprintf(stderr, L"%ls\n", text ? text : L"");
    return IDOK;
}

} // namespace

int main()
{
    int argc = 0;
    wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    if (!argv)
        return 1;
    Gdiplus::GdiplusStartupInput input;
    ULONG_PTR token = 0;
    if (Gdiplus::GdiplusStartup(&token, &input, nullptr) != Gdiplus::Ok)
        return 1;
    if (!InstallPageFonts())
        std::fprintf(stderr, "the music font is not installed: glyphs fall back\n");
    UseStartupTextFaces();
    SetMessageBoxProc(BoxToConsole);
    int failures = 0;
    for (int i = 1; i < argc; ++i) {
        const std::wstring arg = argv[i];
        const bool generated = arg.rfind(L"generated:", 0) == 0;
        const bool ok = generated ? Generate(arg.substr(10)) : Load(arg);
        if (!ok || WritePages(generated ? arg.substr(10) : StemOf(arg)) == 0)
            ++failures;
        if (CurrentDocument)
            CloseCurrentDocument();
    }
    Gdiplus::GdiplusShutdown(token);
    LocalFree(argv);
    return failures ? 2 : 0;
}
