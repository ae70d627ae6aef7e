/*
 * Hands the shared shell form a fixed layout whose panel has zero size, and adds no controls
 * itself.
 */
#include "Unit1.h"

namespace {

const TShellLayout kLayout = {
    .Caption = "termshell",
    .Position = {7, 4},
    .ClientSize = {670, 116},
    .Label1 = {312, 8},
    .Edit1 = {304, 24, 241, 20},
    .Edit1Text = "#:*V#",
    .Button2 = {560, 24},
    .Label2 = {312, 48},
    .Edit2 = {304, 64, 241, 20},
    .Panel1 = {24, 112, 0, 0},
};

} // namespace

TForm1::TForm1() : TShellForm(kLayout) {}
