// The set-up dialogs of playback and recording: MIDI Playback Settings,
// Click Setup, Record Setup, the thru dialog and Transcription Setup.

#include "midi/MidiServices.h"

#include <cstring>
#include <initializer_list>

#include "dialogs/Dialogs.h"
#include "frame/Frame.h"
#include "model/ScoreModel.h"
#include "render/Render.h"

namespace {

// ---------------------------------------------------------------------------
// Shared pieces

constexpr COLORREF kPressedFace = RGB(190, 210, 230);

void Check(HWND dialog, int id, bool on)
{
    CheckDlgButton(dialog, id, on ? BST_CHECKED : BST_UNCHECKED);
}

bool Checked(HWND dialog, int id)
{
    return IsDlgButtonChecked(dialog, id) == BST_CHECKED;
}

// A field whose text does not parse as a number, such as an empty one, reads as 0. Callers cannot
// tell that from a typed 0.
int FieldInt(HWND dialog, int id)
{
    BOOL number = FALSE;
    const int value = static_cast<int>(GetDlgItemInt(dialog, id, &number, TRUE));
    return number ? value : 0;
}

// Keeps the low eight bits, so 300 would come back as 44. The limits set while the user types are
// what keep the values within a byte.
uint8_t FieldByte(HWND dialog, int id)
{
    return static_cast<uint8_t>(FieldInt(dialog, id));
}

void FillSolidRect(HDC dc, const RECT& rect, COLORREF colour)
{
    // The brush lives for this one fill. If it cannot be made, the rectangle keeps its old pixels.
    HBRUSH brush = CreateSolidBrush(colour);
    if (!brush)
        return;
    FillRect(dc, &rect, brush);
    DeleteObject(brush);
}

// Cancel, Help and the background: what every dialog here answers alike.
// True when the message was one of them.
bool CommonDialogMessage(HWND dialog, UINT message, WPARAM wParam, INT_PTR* result)
{
    // For this message the dialog manager takes the procedure's return value itself as the
    // background brush, so the handle goes back through result and not through DWLP_MSGRESULT.
    if (message == WM_CTLCOLORDLG) {
        *result = reinterpret_cast<INT_PTR>(OnCtlColorDialog(reinterpret_cast<HDC>(wParam), dialog));
        return true;
    }
    if (message != WM_COMMAND)
        return false;
    // Cancel closes the dialog with 0, where the OK branches close it with 1. A dialog that has
    // taken over the library's notifications must give them back before it calls this function,
    // because the message goes no further.
    if (LOWORD(wParam) == IDCANCEL) {
        EndDialog(dialog, 0);
        *result = TRUE;
        return true;
    }
    if (LOWORD(wParam) == kDialogHelpButton) {
        PostDialogHelp();
        *result = TRUE;
        return true;
    }
    return false;
}

// Undoes the PLSetMessageWindow call made when Click Setup or Record Setup opens. It has to run on
// OK and on Cancel alike, or the library would go on notifying a window that no longer exists.
void GiveNotificationsBack()
{
    if (MidiFunctions.PLSetMessageWindow)
        MidiFunctions.PLSetMessageWindow(ActiveScoreWindow);
}

// The library's notifications while Click Setup or Record Setup is open: a
// played note fills the focused pitch or velocity field; the others go on to
// the score window, so that playback goes on. True when handled.
bool LibraryNotification(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam, const int* pitchFields,
                         int pitchCount, const int* velocityFields, int velocityCount)
{
    switch (message) {
    case kPulseInputMessage: {
        // ReadMidiInput returns 0 while a key of the chord is still down, so a field is filled on
        // release. It returns 1 for a program change without notes, which is why the note count is
        // tested as well.
        if (!ReadMidiInput() || PlayedChord.count == 0)
            return true;
        // The focus can be nowhere in this thread or in another window. The input has been read by
        // then, so the note is dropped and the message still counts as handled.
        HWND focus = GetFocus();
        if (!focus || !IsChild(dialog, focus))
            return true;
        const int id = GetDlgCtrlID(focus);
        for (int i = 0; i < pitchCount; ++i) {
            if (id == pitchFields[i]) {
                // Of a chord, the first note played fills the field; the rest are ignored. With C,
                // E and G played in that order, C is entered.
                SetDlgItemPitch(dialog, id, PlayedChord.pitches[0]);
                FocusDlgItem(dialog, id);
                return true;
            }
        }
        for (int i = 0; i < velocityCount; ++i) {
            if (id == velocityFields[i]) {
                SetDlgItemInt(dialog, id, PlayedChord.velocities[0], FALSE);
                FocusDlgItem(dialog, id);
                return true;
            }
        }
        // A note played while some other control has the focus is swallowed here and does not
        // reach the score window.
        return true;
    }
    // These messages keep the score's playback and recording moving while the dialog holds the
    // notifications. SendMessageW returns after the score window has dealt with the message, so
    // their order is kept.
    case kPulseBeatMessage:
    case kPulseStopMessage:
    case kPulseSongPositionMessage:
    case kPulseExternalStartMessage:
    case kPulseDataRequestMessage:
        if (ActiveScoreWindow)
            SendMessageW(ActiveScoreWindow, message, wParam, lParam);
        return true;
    default:
        return false;
    }
}

// ---------------------------------------------------------------------------
// MIDI Playback Settings

constexpr uint16_t kPlaybackSettingsTemplate = 2140;
constexpr uint32_t kPlaybackSettingsHelp = 101;
// The velocity fields have consecutive ids, 2141 to 2148, so field k is this id plus k. The code
// relies on that order, since a field's upper limit comes from the field with the next id.
constexpr int kFirstVelocityField = 2141;
constexpr int kVelocityFields = 8;
constexpr int kHairpinAmountField = 2149;
constexpr int kPlayMarksBox = 2150;
constexpr int kPlayHairpinsBox = 2151;
constexpr int kFirstDynamicPicture = 2152;
constexpr int kHumanizeBox = 2160;
constexpr int kPlaySlursBox = 2161;
constexpr int kSendVolumeBox = 2162;
constexpr int kChangeVelocitiesBox = 2163;
// This button and the next show the two states of one bit. On OK just the second is read, so the
// two must exclude each other.
constexpr int kRampHairpins = 1032;
constexpr int kAlwaysChangeHairpins = 1033;
constexpr int kPlayPedalBox = 1034;
constexpr int kTopVelocityStatic = 1038;
constexpr int kStrongAccentField = 2191;
constexpr int kLightAccentField = 2192;
constexpr int kFirstArticulationField = 2193;
constexpr int kLastArticulationField = 2195;
constexpr uint16_t kFirstDynamicBitmap = 1400;

// The check boxes of PlaybackFlags: ticked while the bit is clear.
struct FlagBox {
    int id;
    // The mask of this box's bit in PlaybackFlags.
    uint8_t bit;
};
// The bits mean "do not play", so a flags byte of 0 shows these boxes ticked. Loading and storing
// both walk this table, which keeps the inversion the same in both directions.
constexpr FlagBox kFlagBoxes[] = {
    {kSendVolumeBox, kPlayNoVolume},   {kChangeVelocitiesBox, kPlayNoDynamicVelocity},
    {kPlayHairpinsBox, kPlayNoHairpins}, {kPlayPedalBox, kPlayNoPedal},
    {kPlaySlursBox, kPlayNoSlurs},     {kPlayMarksBox, kPlayNoMarks},
};

// The mark pictures beside the accent and articulation fields, and where
// they are drawn in their statics.
struct MarkPicture {
    int id;
    uint16_t bitmap;
    // Distance from the top of the static; the pictures are drawn at its left edge.
    int y;
};
constexpr MarkPicture kMarkPictures[] = {
    {2197, 1610, 8}, {2198, 1604, 10}, {2199, 1600, 10}, {2200, 1601, 10}, {2201, 1609, 8},
};

struct Tooltip {
    int id;
    unsigned text;
};
// The velocity fields are not listed because they share one text, which InitPlaybackSettings adds
// in a loop.
constexpr Tooltip kPlaybackTooltips[] = {
    {kTopVelocityStatic, 30015}, {kSendVolumeBox, 30016},    {kChangeVelocitiesBox, 30017},
    {kHumanizeBox, 30018},       {kPlayPedalBox, 30019},     {kHairpinAmountField, 30020},
    {kRampHairpins, 30021},      {kAlwaysChangeHairpins, 30022}, {kPlayHairpinsBox, 30023},
    {kPlaySlursBox, 30024},      {kPlayMarksBox, 30025},
};

// Set while the fields are filled: their change notifications are not checks.
bool g_initializingPlayback = false;

// The 16 playback bytes of the current score, or of the defaults without one.
uint8_t* PlaybackBytes()
{
    // The caller gets the live bytes, not a copy. ApplyPlaybackSettings writes its result through
    // the same pointer, so this choice also decides where the settings are stored.
    if (CurrentSettings)
        return &CurrentSettings->PlaybackVelocities[0];
    return DefaultPlaybackSettings;
}

void InitPlaybackSettings(HWND dialog)
{
    // SetDlgItemInt sends EN_CHANGE at once, and the fields are filled from the lowest up. Without
    // the flag, the first field would be limited against a second one that is still empty: 0 - 1
    // gives an upper limit of -1.
    g_initializingPlayback = true;
    ScoreSettings settings{};
    // The block is copied from the first velocity onwards and then read through the named members.
    // The playback members must therefore stay together, in this order, within
    // kPlaybackSettingsBytes of ScoreSettings.
    memcpy(&settings.PlaybackVelocities[0], PlaybackBytes(), kPlaybackSettingsBytes);
    for (int k = 0; k < kVelocityFields; ++k)
        SetDlgItemInt(dialog, kFirstVelocityField + k, settings.PlaybackVelocities[k], FALSE);
    for (const FlagBox& box : kFlagBoxes)
        Check(dialog, box.id, (settings.PlaybackFlags & box.bit) == 0);
    // The byte is used as a switch: 0xFF ticks the box, other values leave it clear, and OK stores
    // 0xFF or 0.
    Check(dialog, kHumanizeBox, settings.HumanizeVelocities == 0xFF);
    // HairpinChange packs two settings: the top bit is the mode and the low seven bits are the
    // amount. A value of 0x94 selects the "always" button and shows 20.
    const bool always = (settings.HairpinChange & 0x80) != 0;
    Check(dialog, kRampHairpins, !always);
    Check(dialog, kAlwaysChangeHairpins, always);
    SetDlgItemInt(dialog, kHairpinAmountField, settings.HairpinChange & 0x7F, FALSE);
    SetDlgItemInt(dialog, kStrongAccentField, settings.StrongAccentAdd, FALSE);
    SetDlgItemInt(dialog, kLightAccentField, settings.LightAccentAdd, FALSE);
    for (int i = 0; i < 3; ++i)
        SetDlgItemInt(dialog, kFirstArticulationField + i, settings.ArticulationPercent[i], FALSE);
    for (int k = 0; k < kVelocityFields; ++k)
        AddDialogTooltip(dialog, kFirstVelocityField + k, 30014);
    for (const Tooltip& tip : kPlaybackTooltips)
        AddDialogTooltip(dialog, tip.id, tip.text);
    g_initializingPlayback = false;
}

// Runs on each text change and limits the field that changed. A velocity must stay below the one
// after it, so with 60 in the next field this one may hold 1 to 59. The accent and articulation
// limits are constants that need no other field, so they are applied while the dialog is being
// filled too.
void CheckPlaybackField(HWND dialog, int id)
{
    if (id >= kFirstVelocityField && id < kFirstVelocityField + kVelocityFields) {
        if (g_initializingPlayback)
            return;
        // The last velocity has no higher neighbour: the id after it, 2149, is the hairpin amount.
        // It gets a fixed limit of 126 instead.
        if (id == kFirstVelocityField + kVelocityFields - 1)
            ClampDlgItemInt(dialog, id, 1, 126);
        else
            ClampDlgItemInt(dialog, id, 1, static_cast<int16_t>(FieldInt(dialog, id + 1) - 1));
    } else if (id == kHairpinAmountField) {
        if (!g_initializingPlayback)
            ClampDlgItemInt(dialog, id, 0, 126);
    } else if (id == kStrongAccentField || id == kLightAccentField) {
        ClampDlgItemInt(dialog, id, 0, 127);
    } else if (id >= kFirstArticulationField && id <= kLastArticulationField) {
        ClampDlgItemInt(dialog, id, 1, 100);
    }
}

// 1 when every velocity was in range and the settings were stored.
int ApplyPlaybackSettings(HWND dialog)
{
    // This check runs before anything is stored. When it fails the function returns 0 and the
    // dialog stays open with the old settings untouched.
    for (int k = 0; k < kVelocityFields; ++k) {
        const int id = kFirstVelocityField + k;
        if (ClampDlgItemInt(dialog, id, static_cast<int16_t>(FieldInt(dialog, id)), 127) != 0)
            return 0;
    }
    // The new values are laid over a copy of the current bytes, so flag bits that have no box here
    // come through unchanged.
    ScoreSettings settings{};
    uint8_t* bytes = PlaybackBytes();
    memcpy(&settings.PlaybackVelocities[0], bytes, kPlaybackSettingsBytes);
    for (int k = 0; k < kVelocityFields; ++k)
        settings.PlaybackVelocities[k] = FieldByte(dialog, kFirstVelocityField + k);
    for (const FlagBox& box : kFlagBoxes) {
        if (Checked(dialog, box.id))
            settings.PlaybackFlags &= static_cast<uint8_t>(~box.bit);
        else
            settings.PlaybackFlags |= box.bit;
    }
    settings.HumanizeVelocities = Checked(dialog, kHumanizeBox) ? 0xFF : 0;
    // Packs mode and amount back into one byte: amount 20 with "always" chosen gives 0x14 | 0x80 =
    // 0x94. The mask keeps the amount out of the mode bit.
    settings.HairpinChange = static_cast<uint8_t>((FieldByte(dialog, kHairpinAmountField) & 0x7F) |
                                                  (Checked(dialog, kAlwaysChangeHairpins) ? 0x80 : 0));
    settings.StrongAccentAdd = FieldByte(dialog, kStrongAccentField);
    settings.LightAccentAdd = FieldByte(dialog, kLightAccentField);
    for (int i = 0; i < 3; ++i)
        settings.ArticulationPercent[i] = FieldByte(dialog, kFirstArticulationField + i);
    memcpy(bytes, &settings.PlaybackVelocities[0], kPlaybackSettingsBytes);
    // Accepted settings also become the defaults, which PlaybackBytes hands out when there are no
    // current settings.
    memcpy(DefaultPlaybackSettings, bytes, kPlaybackSettingsBytes);
    // The score is marked as changed on OK even if the values are the same as before.
    if (CurrentDocument && CurrentSettings)
        CurrentDocument->header.modified = 1;
    return 1;
}

// Draws a bitmap on a static after the static has repainted itself.
void DrawOnStatic(HWND dialog, int id, uint16_t bitmap, int x, int y)
{
    HWND control = GetDlgItem(dialog, id);
    if (!control)
        return;
    HDC dc = GetDC(control);
    if (!dc)
        return;
    // Invalidating and then updating makes the static paint now. If its paint were left pending,
    // it would come after the bitmap and wipe it out.
    InvalidateRect(control, nullptr, TRUE);
    UpdateWindow(control);
    // SRCAND combines the picture with what the static has painted, so white parts of the bitmap
    // let the background show through.
    DrawBitmapResource(dc, bitmap, x, y, SRCAND);
    SelectStockObjects(dc);
    ReleaseDC(control, dc);
}

// The velocity pictures follow the field order: picture k is control 2152 + k with bitmap 1400 +
// k. Adding a velocity field would need both ranges to grow with it.
void PaintPlaybackPictures(HWND dialog)
{
    for (int i = 0; i < kVelocityFields; ++i)
        DrawOnStatic(dialog, kFirstDynamicPicture + i, static_cast<uint16_t>(kFirstDynamicBitmap + i), 0, 0);
    for (const MarkPicture& mark : kMarkPictures)
        DrawOnStatic(dialog, mark.id, mark.bitmap, 0, mark.y);
}

// ---------------------------------------------------------------------------
// Click Setup

constexpr uint16_t kClickSetupTemplate = 1234;
constexpr uint32_t kClickSetupHelp = 297;
constexpr int kClickOnlyWhenRecordingBox = 1023;
constexpr int kPrerollClickBox = 1024;

// The controls of one click sound: output radio buttons A and B, channel,
// pitch, velocity and duration fields.
struct ClickControls {
    // The tables below are filled by position, so the order of these members matters. Of the two
    // output buttons, B alone is read back.
    int outputA, outputB, channel, pitch, velocity, duration;
};
constexpr ClickControls kBarClick = {1222, 1223, 1224, 1225, 1226, 1227};
constexpr ClickControls kBeatClick = {1228, 1229, 1230, 1231, 1232, 1233};
// LibraryNotification compares the focused control with these lists to decide whether a played
// note gives its pitch or its velocity.
constexpr int kClickPitchFields[] = {kBarClick.pitch, kBeatClick.pitch};
constexpr int kClickVelocityFields[] = {kBarClick.velocity, kBeatClick.velocity};

// Channels are stored from 0 and shown from 1, so a stored 9 appears as 10. Any output other than
// 0 is shown as B.
void ShowClickSound(HWND dialog, const ClickControls& c, const ClickSound& sound)
{
    Check(dialog, c.outputA, sound.Output == 0);
    Check(dialog, c.outputB, sound.Output != 0);
    SetDlgItemInt(dialog, c.channel, sound.Channel + 1u, FALSE);
    SetDlgItemPitch(dialog, c.pitch, sound.Pitch);
    SetDlgItemInt(dialog, c.velocity, sound.Velocity, FALSE);
    SetDlgItemInt(dialog, c.duration, sound.Duration, FALSE);
}

// The reverse of ShowClickSound: a shown channel 10 is stored as 9. No range is checked here;
// CheckClickField does that as the fields change.
void ReadClickSound(HWND dialog, const ClickControls& c, ClickSound& sound)
{
    sound.Output = Checked(dialog, c.outputB) ? 1 : 0;
    sound.Channel = static_cast<uint8_t>(FieldInt(dialog, c.channel) - 1);
    sound.Pitch = static_cast<uint8_t>(GetDlgItemPitch(dialog, c.pitch));
    sound.Velocity = FieldByte(dialog, c.velocity);
    sound.Duration = FieldByte(dialog, c.duration);
}

void InitClickSetup(HWND dialog)
{
    // From here on the library's notifications come to the dialog, where LibraryNotification fills
    // fields from played notes and passes the playback messages on to the score window.
    if (MidiFunctions.PLSetMessageWindow)
        MidiFunctions.PLSetMessageWindow(dialog);
    // Zeroed first, so that without the library function the fields show defined values: channel 1
    // and zero for velocity and duration.
    ClickSettings click = {};
    if (MidiFunctions.PLGetClickSettings)
        MidiFunctions.PLGetClickSettings(&click);
    ShowClickSound(dialog, kBarClick, click.Bar);
    ShowClickSound(dialog, kBeatClick, click.Beat);
    Check(dialog, kClickOnlyWhenRecordingBox, ClickOnlyWhenRecording != 0);
    Check(dialog, kPrerollClickBox, PrerollClick != 0);
    // A played note needs a focused field to go to, so the first pitch field is made ready for it
    // straight away.
    FocusDlgItem(dialog, kBarClick.pitch);
    AddDialogTooltip(dialog, kClickOnlyWhenRecordingBox, 30012);
    AddDialogTooltip(dialog, kPrerollClickBox, 30013);
}

// Both click sounds have the same limits, so one loop serves both sets of ids. The longest
// duration, 250, still fits the byte it is stored in.
void CheckClickField(HWND dialog, int id)
{
    for (const ClickControls* c : {&kBarClick, &kBeatClick}) {
        if (id == c->channel)
            ClampDlgItemInt(dialog, id, 1, 16);
        else if (id == c->pitch)
            ClampDlgItemPitch(dialog, id);
        else if (id == c->velocity)
            ClampDlgItemInt(dialog, id, 0, 127);
        else if (id == c->duration)
            ClampDlgItemInt(dialog, id, 1, 250);
    }
}

void ApplyClickSetup(HWND dialog)
{
    // Starts from the library's current settings, so whatever the dialog does not show goes back
    // as it came.
    ClickSettings click = {};
    if (MidiFunctions.PLGetClickSettings)
        MidiFunctions.PLGetClickSettings(&click);
    ReadClickSound(dialog, kBarClick, click.Bar);
    ReadClickSound(dialog, kBeatClick, click.Beat);
    if (MidiFunctions.PLSetupClick)
        MidiFunctions.PLSetupClick(&click);
    // These two choices are kept by the program itself and are not part of the settings handed to
    // the library.
    ClickOnlyWhenRecording = Checked(dialog, kClickOnlyWhenRecordingBox) ? 1 : 0;
    PrerollClick = Checked(dialog, kPrerollClickBox) ? 1 : 0;
}

// ---------------------------------------------------------------------------
// Record Setup

constexpr uint16_t kRecordSetupTemplate = 1218;
constexpr uint32_t kRecordSetupHelp = 294;
constexpr int kSplitNotesBox = 1210;
constexpr int kSplitPitchField = 1211;
constexpr int kEnterKeyBox = 1218;
constexpr int kRecordPitchFields[] = {kSplitPitchField};

struct RecordBox {
    int id;
    // A pointer to member, so that one loop can load and another can store the settings without
    // naming them. A new yes/no setting needs just a row in the table.
    uint8_t RecordSetupValues::*value;
};
constexpr RecordBox kRecordBoxes[] = {
    {kSplitNotesBox, &RecordSetupValues::SplitNotes},
    {1212, &RecordSetupValues::RecordNotes},
    {1213, &RecordSetupValues::RecordProgramChange},
    {1214, &RecordSetupValues::RecordPitchBend},
    {1215, &RecordSetupValues::RecordChannelPressure},
    {1216, &RecordSetupValues::RecordControllers},
    {1217, &RecordSetupValues::RecordModulation},
    {kEnterKeyBox, &RecordSetupValues::EnterKeyRecords},
};

void InitRecordSetup(HWND dialog)
{
    if (MidiFunctions.PLSetMessageWindow)
        MidiFunctions.PLSetMessageWindow(dialog);
    for (const RecordBox& box : kRecordBoxes)
        Check(dialog, box.id, RecordSettings.*box.value != 0);
    SetDlgItemPitch(dialog, kSplitPitchField, RecordSettings.SplitPitch);
    FocusDlgItem(dialog, kSplitPitchField);
}

// SplitPitch is the lowest pitch that stays in the record row: with 60, a played 59 goes to the
// split row and 60 does not. It is looked up for each message, whereas the split row itself is
// chosen in PrepareRecording, so ticking or clearing the split box does not move the target of a
// recording already prepared.
void ApplyRecordSetup(HWND dialog)
{
    for (const RecordBox& box : kRecordBoxes)
        RecordSettings.*box.value = Checked(dialog, box.id) ? 1 : 0;
    RecordSettings.SplitPitch = static_cast<uint8_t>(GetDlgItemPitch(dialog, kSplitPitchField));
}

// ---------------------------------------------------------------------------
// The thru dialog

constexpr uint16_t kThruTemplate = 1650;
constexpr uint32_t kThruHelp = 26;
constexpr int kThruGrid = 1300;

// The grid cell chosen so far: the column is the channel choice and the row is the output. Both
// are held here until OK, so Cancel leaves the thru settings alone.
int g_thruDialogColumn = 0;
int g_thruDialogRow = 0;

// ---------------------------------------------------------------------------
// Transcription Setup

constexpr uint16_t kTranscriptionTemplate = 1287;
constexpr uint32_t kTranscriptionHelp = 295;
// The offset from this id is the ShortestNoteIndex and also selects the bitmap: button 1283 stands
// for index 3 and shows bitmap 1005.
constexpr int kFirstNoteButton = 1280;
constexpr int kLastNoteButton = 1285;
constexpr int kIgnoreTripletsBox = 1286;
constexpr int kAutoAlignBox = 1287;
constexpr uint16_t kFirstNoteBitmap = 1002;

// The pending choice; ShortestNoteIndex does not change until OK.
int g_chosenNoteButton = kFirstNoteButton;

// The look depends on g_chosenNoteButton and not on the button's own pressed state, so the chosen
// button stays sunken after the mouse is released.
void DrawNoteButton(const DRAWITEMSTRUCT* item)
{
    const bool chosen = static_cast<int>(item->CtlID) == g_chosenNoteButton;
    FillSolidRect(item->hDC, item->rcItem, chosen ? kPressedFace : GetSysColor(COLOR_BTNFACE));
    Draw3DFrame(&item->rcItem, item->hDC, chosen ? 0 : 1);
    DrawBitmapResource(item->hDC, static_cast<uint16_t>(kFirstNoteBitmap + (item->CtlID - kFirstNoteButton)),
                       item->rcItem.left + 12, item->rcItem.top + 6, SRCAND);
    // The DC belongs to the sender of WM_DRAWITEM, which expects it back with its original objects
    // selected.
    SelectStockObjects(item->hDC);
}

// Owner-drawn buttons do not switch each other off, so the old and the new one are both repainted.
// The choice has to change first because drawing reads it. No erase is needed, as DrawNoteButton
// fills the whole rectangle.
void ChooseNoteButton(HWND dialog, int id)
{
    const int previous = g_chosenNoteButton;
    g_chosenNoteButton = id;
    InvalidateRect(GetDlgItem(dialog, previous), nullptr, FALSE);
    InvalidateRect(GetDlgItem(dialog, id), nullptr, FALSE);
}

} // namespace

INT_PTR CALLBACK PlaybackSettingsDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM)
{
    INT_PTR result = FALSE;
    if (CommonDialogMessage(dialog, message, wParam, &result))
        return result;
    switch (message) {
    case WM_INITDIALOG:
        InitPlaybackSettings(dialog);
        return TRUE;
    case WM_PAINT:
        PaintPlaybackPictures(dialog);
        // The pictures are drawn on the statics, not through BeginPaint on the dialog. Returning
        // FALSE lets the default handling validate the dialog; otherwise WM_PAINT would keep
        // coming.
        return FALSE;
    case WM_COMMAND:
        if (LOWORD(wParam) == IDOK) {
            // A refused velocity leaves the dialog open for correction.
            if (ApplyPlaybackSettings(dialog))
                EndDialog(dialog, 1);
            return TRUE;
        }
        if (HIWORD(wParam) == EN_CHANGE) {
            CheckPlaybackField(dialog, LOWORD(wParam));
            return TRUE;
        }
        break;
    }
    return FALSE;
}

INT_PTR CALLBACK ClickSetupDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Must come before CommonDialogMessage, which ends the dialog on Cancel and returns.
    if (message == WM_COMMAND && LOWORD(wParam) == IDCANCEL)
        GiveNotificationsBack();
    INT_PTR result = FALSE;
    if (CommonDialogMessage(dialog, message, wParam, &result))
        return result;
    if (LibraryNotification(dialog, message, wParam, lParam, kClickPitchFields, 2, kClickVelocityFields, 2))
        return TRUE;
    switch (message) {
    case WM_INITDIALOG:
        InitClickSetup(dialog);
        // FALSE tells the dialog manager to leave the focus where InitClickSetup put it; TRUE
        // would move it to the default control.
        return FALSE;
    case WM_COMMAND:
        if (LOWORD(wParam) == IDOK) {
            ApplyClickSetup(dialog);
            // Notifications go back to the score window before the dialog closes, so none is sent
            // to a closed dialog.
            GiveNotificationsBack();
            EndDialog(dialog, 1);
            return TRUE;
        }
        if (HIWORD(wParam) == EN_CHANGE) {
            CheckClickField(dialog, LOWORD(wParam));
            return TRUE;
        }
        break;
    }
    return FALSE;
}

INT_PTR CALLBACK RecordSetupDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Cancel is caught here first for the same reason as in Click Setup: the common handler closes
    // the dialog and returns.
    if (message == WM_COMMAND && LOWORD(wParam) == IDCANCEL)
        GiveNotificationsBack();
    INT_PTR result = FALSE;
    if (CommonDialogMessage(dialog, message, wParam, &result))
        return result;
    // Record Setup has one pitch field and no velocity field, so the velocity list is null with a
    // count of 0.
    if (LibraryNotification(dialog, message, wParam, lParam, kRecordPitchFields, 1, nullptr, 0))
        return TRUE;
    switch (message) {
    case WM_INITDIALOG:
        InitRecordSetup(dialog);
        return FALSE;
    case WM_COMMAND:
        if (LOWORD(wParam) == IDOK) {
            ApplyRecordSetup(dialog);
            GiveNotificationsBack();
            EndDialog(dialog, 1);
            return TRUE;
        }
        if (LOWORD(wParam) == kSplitPitchField && HIWORD(wParam) == EN_CHANGE) {
            ClampDlgItemPitch(dialog, kSplitPitchField);
            return TRUE;
        }
        break;
    }
    return FALSE;
}

INT_PTR CALLBACK ThruSettingsDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM)
{
    INT_PTR result = FALSE;
    if (CommonDialogMessage(dialog, message, wParam, &result))
        return result;
    switch (message) {
    case WM_INITDIALOG: {
        ThruSettings thru = {};
        if (MidiFunctions.PLGetThruSettings)
            MidiFunctions.PLGetThruSettings(&thru);
        // The column comes from the program's own ThruChannelChoice; just the output is taken from
        // the library.
        SetMidiGridState(dialog, kThruGrid, ThruChannelChoice, thru.Output);
        // Reading the grid back gives OK a valid cell to store even if the user never clicks in
        // the grid.
        GetMidiGridState(dialog, kThruGrid, &g_thruDialogColumn, &g_thruDialogRow);
        return TRUE;
    }
    case WM_COMMAND:
        if (LOWORD(wParam) == kThruGrid && HIWORD(wParam) == 0) {
            GetMidiGridState(dialog, kThruGrid, &g_thruDialogColumn, &g_thruDialogRow);
            return TRUE;
        }
        if (LOWORD(wParam) == IDOK) {
            ThruChannelChoice = static_cast<uint8_t>(g_thruDialogColumn);
            // The grid's row is passed first, as the output, and its column second.
            SetupThruTarget(g_thruDialogRow, g_thruDialogColumn);
            EndDialog(dialog, 1);
            return TRUE;
        }
        break;
    }
    return FALSE;
}

INT_PTR CALLBACK TranscriptionSetupDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    INT_PTR result = FALSE;
    if (CommonDialogMessage(dialog, message, wParam, &result))
        return result;
    switch (message) {
    case WM_INITDIALOG:
        // An index outside the table falls back to 3, button 1283, so that one of the note buttons
        // is shown as chosen.
        g_chosenNoteButton = kFirstNoteButton + (ShortestNoteIndex < kShortestNoteIndexCount ? ShortestNoteIndex : 3);
        // The box says the opposite of the setting: ticked means AllowTriplets is 0. OK turns it
        // round again.
        Check(dialog, kIgnoreTripletsBox, AllowTriplets == 0);
        Check(dialog, kAutoAlignBox, AutoAlignPlayback != 0);
        return TRUE;
    case WM_DRAWITEM: {
        const DRAWITEMSTRUCT* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
        const int id = static_cast<int>(wParam);
        if (!item || id < kFirstNoteButton || id > kLastNoteButton)
            break;
        // Requests for a mere focus or selection change draw nothing. The look changes after a
        // click, when ChooseNoteButton invalidates the buttons.
        if (item->itemAction & ODA_DRAWENTIRE)
            DrawNoteButton(item);
        return TRUE;
    }
    case WM_COMMAND: {
        const int id = LOWORD(wParam);
        if (id >= kFirstNoteButton && id <= kLastNoteButton && HIWORD(wParam) == BN_CLICKED) {
            ChooseNoteButton(dialog, id);
            return TRUE;
        }
        if (id == IDOK) {
            ShortestNoteIndex = static_cast<uint8_t>(g_chosenNoteButton - kFirstNoteButton);
            // The tick count is derived from the index, so the two must be set together.
            ShortestNoteTicks = ShortestNoteTicksOf(ShortestNoteIndex);
            AllowTriplets = Checked(dialog, kIgnoreTripletsBox) ? 0 : 1;
            AutoAlignPlayback = Checked(dialog, kAutoAlignBox) ? 1 : 0;
            EndDialog(dialog, 1);
            return TRUE;
        }
        break;
    }
    }
    return FALSE;
}

int RunPlaybackSettingsDialog()
{
    return RunDialogWithHelp(kPlaybackSettingsTemplate, PlaybackSettingsDialogProc, kPlaybackSettingsHelp);
}

int RunClickSetupDialog()
{
    return RunDialogWithHelp(kClickSetupTemplate, ClickSetupDialogProc, kClickSetupHelp);
}

int RunRecordSetupDialog()
{
    return RunDialogWithHelp(kRecordSetupTemplate, RecordSetupDialogProc, kRecordSetupHelp);
}

int RunThruSettingsDialog()
{
    return RunDialogWithHelp(kThruTemplate, ThruSettingsDialogProc, kThruHelp);
}

int RunTranscriptionSetupDialog()
{
    return RunDialogWithHelp(kTranscriptionTemplate, TranscriptionSetupDialogProc, kTranscriptionHelp);
}
