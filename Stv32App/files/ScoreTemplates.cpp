// Native files that become documents outside File > Open: new scores from a
// chosen score or from the default template, and Revert.
#include "files/ScoreFiles.h"

#include <windows.h>
#include <shlobj.h>

#include <algorithm>
#include <string>

#include "frame/Frame.h"
#include "model/ScoreModel.h"
#include "render/Render.h"

namespace {

constexpr wchar_t kTemplateFolder[] = L"\\Templates\\";
constexpr wchar_t kDefaultTemplate[] = L"Default New Score.stv";
constexpr unsigned kCompanyFolderString = 15062;   // "\Wexa"
constexpr unsigned kProgramFolderString = 15063;   // "\Stavio 5"
constexpr int16_t kBlankScoreKind = 2;             // one piano staff of two rows
constexpr int16_t kBlankMeasuresPerSystem = 3;
constexpr int16_t kBlankSystemsPerPage = 5;
constexpr int16_t kBlankFirstSystemHeight = 32;

bool IsNativeKind(int16_t kind)
{
    return kind == kKindNativeScore || kind == kKindGxvScore || kind == kKindBrevimarkScore ||
           kind == kKindBkofScore;
}

std::wstring LoadString(unsigned id)
{
    wchar_t text[128];
    const int length = LoadStringW(GetModuleHandleW(nullptr), id, text, 128);
    return length > 0 ? std::wstring(text, static_cast<size_t>(length)) : std::wstring();
}

// "<local application data>\Wexa\Stavio 5\Templates\Default New Score.stv",
// empty when the folder is unknown.
std::wstring DefaultTemplatePath()
{
    wchar_t folder[MAX_PATH];
    if (FAILED(SHGetFolderPathW(nullptr, CSIDL_LOCAL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, folder)))
        return std::wstring();
    return std::wstring(folder) + LoadString(kCompanyFolderString) + LoadString(kProgramFolderString) +
           kTemplateFolder + kDefaultTemplate;
}

// A blank piano score of three measures to a system and five systems to a page.
int NewBlankScore()
{
    FileStatus = kFileOk;
    if (!OpenDocumentSlot(0))
        return 0;
    ComputePageMetrics();
    if (!CreateInitialLayout(kBlankScoreKind, kBlankMeasuresPerSystem, kBlankSystemsPerPage, 1)) {
        CloseCurrentDocument();
        return 0;
    }
    CenterStaves(0);
    if (SystemNode* first = GetSystemNode(0))
        first->y = kBlankFirstSystemHeight;
    LayOutPageSystems(1);
    WindowTable[CurrentDocumentIndex].untitledNumber = UntitledCounter++;
    // The show state kept in the preferences is not among them yet: normal.
    OpenScoreView(1);
    return 1;
}

int16_t LastIndex(int count)
{
    return static_cast<int16_t>(count > 0 ? count - 1 : 0);
}

// Puts back the view kept before Revert, clamped to what the score read
// again holds.
void RestoreView(const ViewState& kept)
{
    ScoreDocument* doc = CurrentDocument;
    ViewState& view = doc->view;
    const ScoreHeader& h = doc->header;
    view.scrollX = kept.scrollX;
    view.scrollY = kept.scrollY;
    view.currentPage = std::min<uint16_t>(kept.currentPage, LastIndex(h.pageCount));
    view.currentSystemIndex = std::min<uint16_t>(kept.currentSystemIndex, LastIndex(h.systemCount));
    view.caretStaff = std::min<uint16_t>(kept.caretStaff, LastIndex(h.staffCount));
    const int rows = doc->staves[view.caretStaff].rows;
    view.caretRow = std::min<uint16_t>(kept.caretRow, LastIndex(rows));
    view.caretField3 = static_cast<uint16_t>(view.caretStaff + 64 * view.caretRow);
    view.caretMeasure = std::min<uint16_t>(kept.caretMeasure, LastIndex(h.measureCount));
    view.caretPosition = kept.caretPosition;
    view.windowOrigin[0] = kept.windowOrigin[0];
    view.windowOrigin[1] = kept.windowOrigin[1];
    view.zoom = kept.zoom;
    view.previousZoom = kept.previousZoom;
    view.previousScrollX = kept.previousScrollX;
    view.previousScrollY = kept.previousScrollY;
    view.chosenPercent = kept.chosenPercent;
    SetZoomScale(static_cast<int16_t>(view.zoom));
}

} // namespace

int LoadScoreFromPath(const wchar_t* path, int keepView)
{
    CWinFile* file = OpenWinFile(path);
    if (!file)
        return 0;
    const int16_t kind = ClassifyFileKind(file);
    int result = 0;
    if (kind == kKindNativeScore || kind == kKindBrevimarkScore)
        result = ReadScoreFile(file, 0, keepView ? 2 : 1);
    // The new score is untitled: it never takes the file object.
    delete file;
    return result;
}

int NewScoreFromTemplate()
{
    const std::wstring path = DefaultTemplatePath();
    CWinFile* file = path.empty() ? nullptr : OpenWinFile(path.c_str());
    if (file) {
        const int16_t kind = ClassifyFileKind(file);
        // A template the user can still write to must be a plain score.
        if (file->OpenExistingFile(1) == kFileOk) {
            file->CloseWinFile();
            if (kind != kKindNativeScore) {
                delete file;
                return 0;
            }
        }
        int result = 0;
        if (kind == kKindNativeScore || kind == kKindBrevimarkScore)
            result = ReadScoreFile(file, 0, 2);
        delete file;
        if (result)
            return 1;
    }
    return NewBlankScore();
}

int RevertScore()
{
    if (!CurrentDocument || !CurrentFile)
        return 0;
    EndTextEntry();
    const ViewState kept = CurrentDocument->view;
    // The kind of what the file holds now.
    if (CurrentFile->OpenExistingFile(0) == kFileOk) {
        CurrentFile->ReadFileHead();
        CurrentFile->CloseWinFile();
    }
    const int16_t kind = ClassifyFileKind(CurrentFile);
    if (kind == kKindMidiFile || kind == kKindSequencerFile || kind == kKindMusicXml) {
        // Imported again into a fresh document that replaces the score only when the import stands.
        ImportFile(CurrentFile, 1);
        if (FileStatus != kFileOk)
            return 0;
        UpdateToolCursor(1);
        InvalidateScore();
        return 1;
    }
    if (!IsNativeKind(kind))
        return 0;
    if (!ReadScoreFile(CurrentFile, 1, 0))
        return 0;
    if (kept.linearView && !CurrentDocument->view.linearView)
        ToggleLinearView();
    RestoreView(kept);
    CurrentDocument->header.modified = 0;
    UpdateToolCursor(1);
    InvalidateScore();
    return 1;
}
