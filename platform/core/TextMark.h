// Marks a text that a window shows, so Qt's translation tools find it, in code that does not use
// Qt: the mark is the text itself. The window translates the text when it shows it (Translation.h
// in platform/ui). The same definition as Qt's, so either may come first.
#pragma once

#ifndef QT_TRANSLATE_NOOP
#define QT_TRANSLATE_NOOP(scope, x) x
#endif
