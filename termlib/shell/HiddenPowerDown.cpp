/*
 * Passes two fixed tables to the shared row makers.
 */
#include "HiddenPowerDown.h"

#include "CommandRows.h"
#include "SharedCommands.h"

namespace {

// At x -480 and 49 wide, each button ends left of the panel's edge at 0. Qt's default focus order
// follows creation, so row order matters here.
const TCommandButtonRow kButtons[] = {
    {"Button36", ":/PD1#", {-480, 256, 49, 17}, shared::kPowerDownOn},
    {"Button37", ":/PD0#", {-480, 272, 49, 17}, shared::kPowerDownOff},
    {"Button38", ":/PD#", {-480, 288, 49, 17}, shared::kPowerDownQuery},
};

const TLabelRow kLabels[] = {
    {"Label15", QT_TRANSLATE_NOOP("qira", "年月日設定"), {-424, 256}},
    {"Label16", QT_TRANSLATE_NOOP("qira", "無効"), {-424, 272}},
    {"Label27", QT_TRANSLATE_NOOP("qira", "確認"), {-424, 288}},
};

} // namespace

void MakeHiddenPowerDownButtons(TShellForm& form, QWidget* panel) {
    MakeCommandButtons(form, panel, kButtons);
    MakeLabels(panel, kLabels);
}
