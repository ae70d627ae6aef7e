/*
 * Builds the slew-rate group from two constant tables, one row per control, which shared helpers
 * turn into widgets.
 */
#include "SlewRateGroup.h"

#include "CommandRows.h"
#include "SharedCommands.h"

namespace {

const TCommandButtonRow kButtons[] = {
    {"Button54", ":RS#", {8, 24, 49, 17}, shared::kSlewFastest},
    {"Button55", ":RM#", {8, 48, 49, 17}, shared::kSlewFind},
    {"Button56", ":RC#", {8, 72, 49, 17}, shared::kSlewCentre},
    {"Button57", ":RG#", {8, 96, 49, 17}, shared::kSlewGuide},
};

// The rate labels share their buttons' tops (24, 48, 72, 96), and x 64 clears the buttons' right
// edge at 8 + 49 = 57.
const TLabelRow kLabels[] = {
    {"Label5", shared::kSlewRateHeading, {8, 0}},
    {"Label57", shared::kSlewFastestLabel, {64, 24}},
    {"Label58", shared::kSlewFindLabel, {64, 48}},
    {"Label59", shared::kSlewCentreLabel, {64, 72}},
    {"Label60", shared::kSlewGuideLabel, {64, 96}},
};

} // namespace

void MakeSlewRateGroup(TShellForm& form, QWidget* panel) {
    MakeCommandButtons(form, panel, kButtons);
    MakeLabels(panel, kLabels);
}
