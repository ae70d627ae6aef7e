/*
 * Holds the fixed positions of the test shell and its jog pad, and hands the pad's to MakeJogPad
 * together with the form's Panel1.
 */
#include "TestLayout.h"

const TShellLayout kTestLayout = {
    .Caption = "shell test",
    .Position = {7, 4},
    .ClientSize = {670, 260},
    .Label1 = {312, 8},
    .Edit1 = {304, 24, 241, 20},
    .Edit1Text = "#:*G#",
    .Button2 = {560, 24},
    .Label2 = {312, 48},
    .Edit2 = {304, 64, 241, 20},
    .Panel1 = {24, 112, 620, 140},
};

const TJogPadPlace kTestJogPad = {{60, 10}, {60, 90}, {10, 50}, {110, 50}};

void AddTestJogPad(TShellForm& form) {
    MakeJogPad(form, form.Panel1, kTestJogPad);
}
