#include "JogPad.h"

#include "SharedCommands.h"

namespace {

struct JogRow {
    const char* Name;
    const char* Caption;
    QPoint TJogPadPlace::*Place;
    const char* Move;
    const char* Stop;
};

// The first letter of a caption names the axis (D declination, R right ascension), the second
// the direction on the pad.
constexpr JogRow kJogRows[] = {
    {"BitBtn1", "DU", &TJogPadPlace::Up, shared::kMoveNorth, shared::kStopNorth},
    {"BitBtn2", "DD", &TJogPadPlace::Down, shared::kMoveSouth, shared::kStopSouth},
    {"BitBtn3", "RL", &TJogPadPlace::Left, shared::kMoveEast, shared::kStopEast},
    {"BitBtn4", "RR", &TJogPadPlace::Right, shared::kMoveWest, shared::kStopWest},
};

} // namespace

void MakeJogPad(TShellForm& form, QWidget* parent, const TJogPadPlace& place) {
    for (const JogRow& row : kJogRows) {
        auto* button =
            new TBitBtn(parent, row.Name, row.Caption, QRect(place.*row.Place, QSize(49, 33)));
        const QString move = QString::fromUtf8(row.Move);
        const QString stop = QString::fromUtf8(row.Stop);
        button->OnMouseDown = [&form, move] { form.QueueCommand(move); };
        button->OnMouseUp = [&form, stop] { form.QueueStop(stop); };
    }
}
