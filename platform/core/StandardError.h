// A line on standard error that can not hold up the caller: standard error may be a pipe nobody
// reads (a paused pager) or one whose reader is gone. The line is written when standard error
// takes it within a short wait, else it is lost; never a block, never a signal. A long line is
// cut, so a pipe takes it whole or not at all.
#pragma once

#include <string_view>

// Writes "<program>: <text>\n", at most kStandardErrorLine bytes of it.
void SayOnStandardError(std::string_view text);
constexpr std::size_t kStandardErrorLine = 1024;

// A descriptor of its own on what standard error is, whose writes never block: a pipe, a FIFO or a
// terminal opened anew without blocking; a file or a socket (written without waiting) duplicated.
// The caller closes it; -1 with errno set when there is none.
int OpenStandardErrorWithoutBlocking();
