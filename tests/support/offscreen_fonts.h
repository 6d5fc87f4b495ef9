// The fonts of Qt's offscreen platform. On Linux it finds the system's through fontconfig; on
// Windows it reads the one folder QT_QPA_FONTDIR names and, finding none there, draws every glyph
// as a box of the font's height, which makes texts far wider than with any real font. The Windows
// test programs are built with TEST_FONT_FOLDER, a folder of the fonts the Linux run finds, so that
// both lay the windows out with the same font.
#pragma once

#include <QtGlobal>

// Before the QApplication is made.
inline void UseTestFonts()
{
#ifdef TEST_FONT_FOLDER
    qputenv("QT_QPA_FONTDIR", TEST_FONT_FOLDER);
#endif
}
