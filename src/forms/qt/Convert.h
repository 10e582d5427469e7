#pragma once

// Conversions between the models' values and Qt's: twips and pixels, fonts,
// colours, alignment, texts, and a person's keys as the models number them.

#include <QColor>
#include <QFont>
#include <QString>

#include <optional>
#include <string>
#include <string_view>

#include "forms/Types.h"

class QKeyEvent;

namespace forms::qt {

// Dots per inch that twips are converted with: the primary screen's logical
// resolution (96 when there is no screen).
double logicalDpi();
// Twips (1/1440 inch) to pixels and back, rounded to the nearest.
int toPixels(int twips);
int toTwips(int pixels);

QString toQString(std::string_view utf8);
std::string toUtf8(const QString& s);

QColor toQColor(Color c);
Color fromQColor(const QColor& c);

// Horizontal alignment, centred vertically (cells, text boxes) or at the top (labels).
Qt::Alignment toQtAlignment(Alignment a, Qt::Alignment vertical = Qt::AlignVCenter);

// The Qt font for a model font. A family that is not installed (the models
// carry the fonts of another system, e.g. "宋体") is replaced by an
// installed font that has Chinese characters, and every font falls back to
// that one for characters it lacks, so that Chinese never shows as boxes.
QFont toQFont(const FontInfo& font);
// The installed family used for Chinese text (empty when there is none).
QString chineseFamily();

// Character index (code points, as the models count) to the index in a
// QString (UTF-16 units) and back.
int toUtf16Index(const QString& s, int characters);
int toCharacterIndex(const QString& s, int utf16);

// A key as the models take it: key code, shift state and the character it
// produced (0: none). Nothing for keys the models do not know.
struct KeyInput {
    int keyCode = 0;
    int shift = 0;
    int character = 0;
};
std::optional<KeyInput> toKeyInput(const QKeyEvent& e);

}  // namespace forms::qt
