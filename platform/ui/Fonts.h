// The tools' font: "ＭＳ Ｐゴシック" where it exists, else its metric-compatible stand-in
// IPAPGothic, else any Japanese sans-serif the system has.
#pragma once

#include <QFont>

QFont UiFont(int pixelSize = 12, bool bold = false);
