// MusicXML export: the entry, the document frame, the header (work,
// identification, defaults, credits) and the part list.
#include "files/musicxml/XmlExport.h"

#include <windows.h>

#include <cwchar>
#include <string>
#include <vector>

#include "dialogs/Dialogs.h"
#include "files/ScoreFiles.h"
#include "midi/MidiServices.h"
#include "model/ScoreModel.h"

namespace {

// Row connection flags of a staff record.
constexpr uint8_t kGroupStarts = 0x08;
constexpr uint8_t kGroupEnds = 0x04;
constexpr uint8_t kGroupIsBracket = 0x01;

// Counted in wchar_t units, not bytes, because it bounds wcsnlen when a field fills its array
// without a terminating zero.
constexpr size_t kItemTextChars = sizeof(ScoreTextItem::text) / sizeof(wchar_t);
constexpr size_t kStaffNameChars = sizeof(StaffRecord::name) / sizeof(wchar_t);

// Escapes a text of at most `chars` units (it need not be terminated within
// them) with the capacity of names.
std::wstring EscapedName(const wchar_t* text, size_t chars)
{
    const std::wstring source(text, wcsnlen(text, chars));
    // XmlEscape tests the capacity only before each source character, so the last one may expand
    // past it; the slack takes that overrun and the terminating zero.
    std::vector<wchar_t> escaped(kXmlNameCapacity + kXmlEscapeSlack);
    XmlEscape(escaped.data(), source.c_str(), kXmlNameCapacity);
    return escaped.data();
}

bool ItemEmpty(int item)
{
    return CurrentSettings->items[item].text[0] == 0;
}

// Returned by value: callers pass c_str() straight into AppendXmlFormat, and the temporary lives
// until that call has finished.
std::wstring EscapedItem(int item)
{
    return EscapedName(CurrentSettings->items[item].text, kItemTextChars);
}

void WriteDocumentFrame()
{
    // The declared encoding has to match the UTF-16 code units that WriteLine puts out.
    AppendXmlLine(L"<?xml version=\"1.0\" encoding=\"UTF-16\" standalone=\"no\"?>");
    AppendXmlLine(L"<!DOCTYPE score-partwise PUBLIC \"-//Recordare//DTD MusicXML 1.1 Partwise//EN\"");
    AppendXmlLine(L"                                \"http://www.musicxml.org/dtds/partwise.dtd\">");
    AppendXmlLine(L"<score-partwise version=\"1.1\">");
}

void WriteHeader()
{
    if (!ItemEmpty(kTitleItem)) {
        AppendXmlLine(L"<work>");
        AppendXmlFormat(L"  <work-title>%s</work-title>", EscapedItem(kTitleItem).c_str());
        AppendXmlLine(L"</work>");
    }

    AppendXmlLine(L"<identification>");
    if (!ItemEmpty(kComposerItem))
        AppendXmlFormat(L"  <creator type=\"composer\">%s</creator>", EscapedItem(kComposerItem).c_str());
    if (!ItemEmpty(kCopyrightItem))
        AppendXmlFormat(L"  <rights>%s</rights>", EscapedItem(kCopyrightItem).c_str());
    AppendXmlLine(L"  <encoding>");
    AppendXmlLine(L"    <software>Stavio</software>");
    AppendXmlLine(L"  </encoding>");
    AppendXmlLine(L"</identification>");

    AppendXmlLine(L"<defaults>");
    AppendXmlLine(L"  <scaling>");
    // Forty tenths are the height of a five-line staff in MusicXML, so a staff is 6.35 mm high and
    // one tenth is 6.35 / 40 = 0.15875 mm.
    AppendXmlLine(L"    <millimeters>6.35</millimeters>");
    AppendXmlLine(L"    <tenths>40</tenths>");
    AppendXmlLine(L"  </scaling>");
    AppendXmlLine(L"</defaults>");

    // Both bounds are inclusive, and words is a format with exactly one %s, since the loop below
    // passes one text.
    struct CreditGroup {
        int first;
        int last;
        const wchar_t* words;
    };
    static const CreditGroup kGroups[] = {
        {kTitleItem + 1, kTitleItem + 2, L"  <credit-words justify=\"center\" valign=\"top\">%s</credit-words>"},
        {kInstructionsItem, kInstructionsItem + 2, L"  <credit-words justify=\"left\" valign=\"top\">%s</credit-words>"},
        {kComposerItem, kComposerItem + 3, L"  <credit-words justify=\"right\" valign=\"top\">%s</credit-words>"},
        {kCopyrightItem, kScoreTextItems - 1,
         L"  <credit-words justify=\"center\" valign=\"bottom\">%s</credit-words>"},
    };
    for (const CreditGroup& group : kGroups) {
        for (int item = group.first; item <= group.last; ++item) {
            if (ItemEmpty(item))
                continue;
            AppendXmlLine(L"<credit>");
            AppendXmlFormat(group.words, EscapedItem(item).c_str());
            AppendXmlLine(L"</credit>");
        }
    }
}

// The name the device definition of the staff's first voice gives its
// program; empty when there is none.
std::wstring InstrumentName(const StaffRecord& staff)
{
    // Starts out empty and is tested after the call, so a lookup that leaves it untouched ends in
    // an empty name.
    wchar_t path[MAX_PATH] = L"";
    GetDeviceFilePath(staff.device[0], path);
    if (!path[0])
        return std::wstring();
    wchar_t key[8];
    swprintf(key, 8, L"%d", staff.program[0]);
    // A program without an entry gives the empty default; a longer name is cut to 63 characters
    // and the terminating zero.
    wchar_t name[64] = L"";
    GetPrivateProfileStringW(L"DEVICE", key, L"", name, 64, path);
    return name;
}

void WritePartList()
{
    AppendXmlLine(L"<part-list>");
    // Holds the number the next group will get. Two groups opened in a row take 1 and 2 and leave
    // it at 3; the stops count down first and write 2, then 1.
    int group = 1;
    for (int s = 0; s < XmlStaffCount() && FileStatus == kFileOk; ++s) {
        const StaffRecord& staff = CurrentStaves[s];
        const int rows = XmlStaffRows(s);
        for (int r = 0; r < rows; ++r) {
            if (!(staff.grouping[r] & kGroupStarts))
                continue;
            AppendXmlFormat(L"  <part-group type=\"start\" number=\"%d\">", group++);
            AppendXmlFormat(L"    <group-symbol>%s</group-symbol>",
                            staff.grouping[r] & kGroupIsBracket ? L"bracket" : L"brace");
            AppendXmlFormat(L"    <group-barline>%s</group-barline>", staff.breakBarlines ? L"no" : L"yes");
            AppendXmlLine(L"  </part-group>");
        }
        AppendXmlFormat(L"  <score-part id=\"P%d\">", s + 1);
        AppendXmlFormat(L"    <part-name>%s</part-name>", EscapedName(staff.name, kStaffNameChars).c_str());
        const std::wstring instrument = InstrumentName(staff);
        // The midi-instrument below refers back to this id, so the two formats must stay alike;
        // staff 0 gives P1-I2 in both.
        AppendXmlFormat(L"    <score-instrument id=\"P%d-I2\">", s + 1);
        AppendXmlFormat(L"      <instrument-name>%s</instrument-name>",
                        EscapedName(instrument.c_str(), instrument.size()).c_str());
        AppendXmlLine(L"    </score-instrument>");
        AppendXmlFormat(L"    <midi-instrument id=\"P%d-I2\">", s + 1);
        // Channels are stored from 0 and MusicXML counts from 1, so a stored 9 is written as 10.
        AppendXmlFormat(L"      <midi-channel>%d</midi-channel>", staff.channel[0] + 1);
        // The program goes out as stored; 0 is outside the range MusicXML allows, so the element
        // is then left out.
        if (staff.program[0] != 0)
            AppendXmlFormat(L"      <midi-program>%d</midi-program>", staff.program[0]);
        AppendXmlLine(L"    </midi-instrument>");
        AppendXmlLine(L"  </score-part>");
        // Groups nest: the one opened last has the highest number and ends first.
        for (int r = 0; r < rows; ++r) {
            if (staff.grouping[r] & kGroupEnds)
                AppendXmlFormat(L"  <part-group type=\"stop\" number=\"%d\"/>", --group);
        }
    }
    AppendXmlLine(L"</part-list>");
}

} // namespace

// Gives 0 without a document, so the staff loops do nothing, and never more than kMaxStaves
// whatever the header says.
int XmlStaffCount()
{
    const int count = CurrentDocument ? CurrentDocument->header.staffCount : 0;
    return count < kMaxStaves ? count : kMaxStaves;
}

// Clamps the stored value to the range 1 to 4: 0 reads as 1 and 7 as 4. WritePartList indexes the
// grouping flags up to this count.
int XmlStaffRows(int staff)
{
    const int rows = CurrentStaves[staff].rows;
    return rows < 1 ? 1 : rows > 4 ? 4 : rows;
}

int ExportMusicXml(CWinFile* file)
{
    if (!file || !CurrentDocument)
        return 0;
    // WriteLine sends every line to this global, so it is set before the first line. The file
    // object itself is not destroyed here, only opened and closed.
    XmlOutputFile = file;
    // Numbers and pending spanners refer to the records of one export only.
    for (const uint8_t*& slot : WedgeNumberSlots)
        slot = nullptr;
    ResetXmlSpanners();

    // From here on FileStatus carries the outcome. The line writers do nothing once it holds an
    // error, so the steps below need not check each call.
    FileStatus = file->OpenExistingFile(1);
    if (FileStatus != kFileOk) {
        ShowDiskError(static_cast<int16_t>(FileStatus), file->GetFilePath(), kDiskErrorSaving);
        return 0;
    }
    // The pending undo goes and the text pool is compacted, so that text
    // blocks and pool indexes agree.
    EndPendingEdit();

    WriteDocumentFrame();
    WriteHeader();
    WritePartList();
    AppendXmlLine(L"<!--=========================================================-->");
    for (int s = 0; s < XmlStaffCount() && FileStatus == kFileOk; ++s)
        WriteXmlPart(s);
    AppendXmlLine(L"</score-partwise>");
    // An older, longer file at the target ends where the document ends.
    if (FileStatus == kFileOk)
        FileStatus = file->SetFileEnd();

    // Taken before the close and the delete and put back afterwards, so that the status reported
    // is that of the writing.
    const uint16_t status = FileStatus;
    file->CloseWinFile();
    SetCursor(LoadCursorW(nullptr, IDC_ARROW));
    if (status == kFileOk)
        return 1;
    // A partly written document is not kept: after a failed write the target is deleted before the
    // message appears.
    file->DeleteWinFile();
    FileStatus = status;
    ShowDiskError(static_cast<int16_t>(status), file->GetFilePath(), kDiskErrorSaving);
    return 0;
}
