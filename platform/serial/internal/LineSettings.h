// Translation between the line-settings record and termios, kept free of I/O so each setting can
// be checked against a table of cases.
#pragma once

#include "platform/serial/CommApi.h"

#include <termios.h>

namespace commapi {

// Writes the record's speed, framing and flow control into t, leaving the rest of t (raw mode)
// alone. False when the record asks for something termios cannot express; t is then unchanged.
// A speed equal to `currentSpeed`, the line's own (LineSpeed), is left as the line has it, even
// when termios has no constant for it: writing back what was read never fails on the speed.
bool ApplyDcb(const DCB& dcb, termios& t, DWORD currentSpeed);

// Reads speed, framing and flow control from t into the record; fields termios does not hold
// (limits, special characters other than XON/XOFF, DTR and RTS modes) are left as they are.
void ReadDcb(const termios& t, DCB& dcb);

// The speed the driver runs the line at, in bit/s, also one termios has no constant for; 0 when
// the driver does not say.
DWORD LineSpeed(int fd);

// The termios speed constant for bit/s, or B0 when there is none.
speed_t SpeedConstant(DWORD bitsPerSecond);
DWORD SpeedValue(speed_t constant);

} // namespace commapi
