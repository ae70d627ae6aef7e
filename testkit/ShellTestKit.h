// The window kit's former single header, still included by the mountconsole port tests; new tests
// include what they use: WindowFixture.h, WindowInput.h, ToolChecks.h.
#pragma once

#include "ToolChecks.h"
#include "WindowFixture.h"
#include "WindowInput.h"
