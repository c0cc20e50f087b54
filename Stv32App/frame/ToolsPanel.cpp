// The Tools panel: slurs, lines, hairpins, trills, brackets, pedal marks,
// octave lines, tempo indications and MIDI message objects, all drawn in the
// line style chosen on the Graphics panel. A double click on a pedal mark
// asks whether pedal marks are played; on a slur or the crescendo it opens
// Playback Settings.

#include "frame/PanelTables.h"

#include "dialogs/Dialogs.h"
#include "midi/MidiServices.h"
#include "model/PlaybackDefaults.h"
#include "render/Render.h"

namespace {

constexpr int kSlurButton = 0;
constexpr int kVerticalSlurButton = 1;
constexpr int kCrescendoButton = 3;
constexpr int kPedalDownButton = 10;
constexpr int kPedalUpButton = 11;

int Choice()
{
    const int pressed = PressedButton(ToolsButtons, kToolsButtonCount);
    return pressed < 0 ? 0 : pressed;
}

// Yes plays the pedal marks, No silences them: in this score and in the
// scores made afterwards. The score is changed, so it is marked modified.
void AskPedalPlayback()
{
    EnableToolWindows(0);
    const int answer = ShowMessageBox(WindowTable[kFrameWindow].window, L"Would you like to hear the pedal marks?",
                                      L"Play Pedal Marks", MB_YESNO | MB_ICONQUESTION);
    if (CurrentSettings && CurrentDocument) {
        if (answer == IDYES) {
            CurrentSettings->PlaybackFlags &= static_cast<uint8_t>(~kPlayNoPedal);
            DefaultPlaybackSettings[kPlaybackFlagsByte] &= static_cast<uint8_t>(~kPlayNoPedal);
        } else {
            CurrentSettings->PlaybackFlags |= kPlayNoPedal;
            DefaultPlaybackSettings[kPlaybackFlagsByte] |= kPlayNoPedal;
        }
        CurrentDocument->header.modified = 1;
    }
    EnableToolWindows(1);
}

} // namespace

void SelectToolsPanelTool()
{
    const PaletteButton& chosen = ToolsButtons[Choice()];
    CurrentToolKind = chosen.kind;
    CurrentToolCode = chosen.code;
    CurrentToolStyle = static_cast<uint16_t>(ChosenLineStyle());
    CurrentToolExtra = 0;
}

void ToolsPanelProc(HDC dc, int operation, uint32_t parameter)
{
    switch (operation) {
    case kPanelPaint:
        if (!dc)
            break;
        DrawPanelTitleStrip(dc, kToolsPanelWindow);
        PaintPanelButtons(dc, ToolsButtons, ToolsFaces, kToolsButtonCount, kToolsBitmapBase);
        break;
    case kPanelClick: {
        const int hit = HitPanelButton(ToolsButtons, kToolsButtonCount, parameter);
        if (hit < 0)
            break;
        MovePanelChoice(ToolsButtons, kToolsButtonCount, hit, kToolsPanelWindow);
        if (DoubleClickFlag && CurrentDocument) {
            if (hit == kPedalDownButton || hit == kPedalUpButton)
                AskPedalPlayback();
            else if (hit == kSlurButton || hit == kVerticalSlurButton || hit == kCrescendoButton)
                RunPlaybackSettingsDialog();
        }
        SelectToolsPanelTool();
        UpdateToolCursor(3);
        break;
    }
    case kPanelInit:
        SelectToolsPanelTool();
        break;
    default:
        break;
    }
}
