// A line on standard error that can not hold up the caller: standard error may be a pipe nobody
// reads (a paused pager) or one whose reader is gone. The line is written when standard error
// takes it within a short wait, else it is lost; never a block, never a signal.
#pragma once

#include <string_view>

// Writes "<program>: <text>\n".
void SayOnStandardError(std::string_view text);
