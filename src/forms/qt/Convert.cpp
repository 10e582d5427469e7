/*
 * Turns model values into Qt ones and back: twip lengths scaled by the primary screen's logical
 * resolution, UTF-8 texts, RGB colours, alignment, fonts with a Chinese fallback family,
 * code-point indices against UTF-16 positions, and Qt key events into KeyInput. The set of
 * installed families and the chosen Chinese family are each read once into function statics, so
 * fonts installed after the first call are not seen. toKeyInput takes its key code from namedKey
 * and fills in whichever of key code and character the event lacks through keyOfCharacter and
 * characterOfKey.
 */
#include "forms/qt/Convert.h"

#include <QFontDatabase>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QScreen>
#include <QSet>

#include <cmath>

#include "forms/Keys.h"

namespace forms::qt {

namespace {

// At 96 dots per inch one pixel is 15 twips: 1440 twips give 1440 × 96 / 1440 = 96 pixels.
constexpr double kTwipsPerInch = 1440.0;

// Families with simplified Chinese characters, in order of preference.
const char* const kChineseFamilies[] = {"WenQuanYi Micro Hei", "Noto Sans CJK SC",    "Noto Sans SC",
                                        "Source Han Sans SC",  "Droid Sans Fallback", "AR PL UMing CN",
                                        "WenQuanYi Zen Hei"};

// Both sides are case-folded, so the lookup ignores case; the set is filled on the first call and
// never refreshed.
bool installed(const QString& family)
{
    static QSet<QString> families;
    static bool read = false;
    if (!read) {
        for (const QString& f : QFontDatabase::families())
            families.insert(f.toCaseFolded());
        read = true;
    }
    return families.contains(family.toCaseFolded());
}

// Yields the models' key number for a Qt key, or 0 when it cannot name it; letters, digits and
// F1–F12 are mapped by offset, so the models' codes must run in the same order as Qt's, e.g.
// Qt::Key_C gives key::A + 2.
int namedKey(int qtKey, bool keypad)
{
    if (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z)
        return key::A + (qtKey - Qt::Key_A);
    if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9)
        return (keypad ? key::Numpad0 : key::Digit0) + (qtKey - Qt::Key_0);
    if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F12)
        return key::F1 + (qtKey - Qt::Key_F1);
    switch (qtKey) {
    case Qt::Key_Backspace:
        return key::Back;
    case Qt::Key_Tab:
    // Qt reports Shift+Tab as Backtab; toKeyInput sets the Shift flag for it, since this maps both
    // to plain Tab.
    case Qt::Key_Backtab:
        return key::Tab;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return key::Return;
    case Qt::Key_Shift:
        return key::Shift;
    case Qt::Key_Control:
        return key::Control;
    case Qt::Key_Alt:
        return key::Menu;
    case Qt::Key_Escape:
        return key::Escape;
    case Qt::Key_Space:
        return key::Space;
    case Qt::Key_PageUp:
        return key::PageUp;
    case Qt::Key_PageDown:
        return key::PageDown;
    case Qt::Key_End:
        return key::End;
    case Qt::Key_Home:
        return key::Home;
    case Qt::Key_Left:
        return key::Left;
    case Qt::Key_Up:
        return key::Up;
    case Qt::Key_Right:
        return key::Right;
    case Qt::Key_Down:
        return key::Down;
    case Qt::Key_Insert:
        return key::Insert;
    case Qt::Key_Delete:
        return key::Delete;
    default:
        break;
    }
    // Only keypad operators are named here; the main keyboard's '+' or '/' falls through to the
    // character lookup below.
    if (keypad) {
        switch (qtKey) {
        case Qt::Key_Asterisk:
            return key::Multiply;
        case Qt::Key_Plus:
            return key::Add;
        case Qt::Key_Minus:
            return key::Subtract;
        case Qt::Key_Period:
        case Qt::Key_Comma:
            return key::Decimal;
        case Qt::Key_Slash:
            return key::Divide;
        default:
            break;
        }
    }
    // Punctuation keys, named by their unshifted or shifted character.
    if (qtKey > 0 && qtKey < 0x7f)
        if (const KeyStroke k = keyOfCharacter(static_cast<char32_t>(qtKey)); k.keyCode != key::ProcessKey)
            return k.keyCode;
    // 0 is not final for toKeyInput: a key with no name here can still get a code from the
    // character it typed.
    return 0;
}

}  // namespace

double logicalDpi()
{
    if (const QScreen* s = QGuiApplication::primaryScreen()) {
        const double dpi = s->logicalDotsPerInch();
        if (dpi > 0)
            return dpi;
    }
    // A screen that reports a resolution of zero or less also yields 96, so the conversions below
    // never divide by zero.
    return 96.0;
}

int toPixels(int twips)
{
    // The resolution is read on every call; at 120 dots per inch 720 twips give 720 × 120 / 1440 =
    // 60 pixels.
    return static_cast<int>(std::lround(twips * logicalDpi() / kTwipsPerInch));
}

int toTwips(int pixels)
{
    // At 96 dots per inch 7 pixels give 105 twips, and toPixels(105) gives 7 back.
    return static_cast<int>(std::lround(pixels * kTwipsPerInch / logicalDpi()));
}

QString toQString(std::string_view utf8)
{
    // The explicit length is passed, so the view need not end in a null byte.
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

std::string toUtf8(const QString& s)
{
    return s.toUtf8().toStdString();
}

QColor toQColor(Color c)
{
    // Only red, green and blue are carried; the QColor is always opaque.
    return QColor(c.r, c.g, c.b);
}

Color fromQColor(const QColor& c)
{
    return rgb(c.red(), c.green(), c.blue());
}

Qt::Alignment toQtAlignment(Alignment a, Qt::Alignment vertical)
{
    switch (a) {
    case Alignment::Right:
        return Qt::AlignRight | vertical;
    case Alignment::Center:
        return Qt::AlignHCenter | vertical;
    case Alignment::Left:
        break;
    }
    // Alignment::Left, and any value not listed in the switch, ends up left-aligned.
    return Qt::AlignLeft | vertical;
}

QString chineseFamily()
{
    // The first family of kChineseFamilies that is installed wins, chosen once per process; with
    // none installed the result stays empty.
    static const QString family = [] {
        for (const char* f : kChineseFamilies)
            if (installed(QString::fromUtf8(f)))
                return QString::fromUtf8(f);
        return QString();
    }();
    return family;
}

QFont toQFont(const FontInfo& font)
{
    const QString requested = toQString(font.name);
    const QString chinese = chineseFamily();
    QFont f;
    // An installed request is used as is, with the Chinese family after it for missing characters
    // unless there is none or it is the same name.
    if (!requested.isEmpty() && installed(requested)) {
        f.setFamilies(chinese.isEmpty() || chinese == requested ? QStringList{requested}
                                                                : QStringList{requested, chinese});
    } else if (!chinese.isEmpty()) {
        // Keep the requested name for whoever reads it back, resolved to the
        // Chinese font by substitution.
        if (!requested.isEmpty() && QFont::substitutes(requested).isEmpty())
            QFont::insertSubstitution(requested, chinese);
        f.setFamilies(requested.isEmpty() ? QStringList{chinese} : QStringList{requested, chinese});
    } else if (!requested.isEmpty()) {
        // With no Chinese family installed, a missing family is still set and left to Qt's own
        // matching.
        f.setFamily(requested);
    }
    // A size of zero or less keeps QFont's default point size.
    if (font.size > 0)
        f.setPointSizeF(font.size);
    f.setBold(font.bold);
    f.setItalic(font.italic);
    f.setUnderline(font.underline);
    return f;
}

int toUtf16Index(const QString& s, int characters)
{
    int i = 0;
    for (int n = 0; n < characters && i < s.size(); ++n)
        i += (s.at(i).isHighSurrogate() && i + 1 < s.size()) ? 2 : 1;
    return i;
}

int toCharacterIndex(const QString& s, int utf16)
{
    int n = 0;
    // An index inside a surrogate pair counts the whole pair: for "a😀b", index 2 gives 2
    // characters.
    for (int i = 0; i < utf16 && i < s.size(); ++n)
        i += (s.at(i).isHighSurrogate() && i + 1 < s.size()) ? 2 : 1;
    return n;
}

std::optional<KeyInput> toKeyInput(const QKeyEvent& e)
{
    const Qt::KeyboardModifiers m = e.modifiers();
    KeyInput in;
    if (m & Qt::ShiftModifier)
        in.shift |= shift::Shift;
    if (m & Qt::ControlModifier)
        in.shift |= shift::Ctrl;
    if (m & Qt::AltModifier)
        in.shift |= shift::Alt;
    if (e.key() == Qt::Key_Backtab)
        in.shift |= shift::Shift;
    in.keyCode = namedKey(e.key(), (m & Qt::KeypadModifier) != 0);

    // The character the keyboard layout produced, when it is a printable one
    // and no Ctrl or Alt is held (those produce the models' own characters).
    char32_t typed = 0;
    // Text of exactly one code point that is not a control character or DEL counts as typed.
    const QList<uint> points = e.text().toUcs4();
    if (points.size() == 1 && points.front() >= 32 && points.front() != 127)
        typed = points.front();
    if (typed != 0 && (in.shift & (shift::Ctrl | shift::Alt)) == 0) {
        // When namedKey found nothing, or only Space, the key code comes from the typed character
        // if keyOfCharacter knows it.
        if (in.keyCode == 0 || in.keyCode == key::Space) {
            const KeyStroke k = keyOfCharacter(typed);
            if (k.keyCode != key::ProcessKey)
                in.keyCode = k.keyCode;
        }
        in.character = static_cast<int>(typed);
    } else if (in.keyCode != 0) {
        // With Ctrl or Alt held, or no printable text, the character is derived from the key code
        // and the shift state.
        in.character = characterOfKey(in.keyCode, in.shift);
    }
    // An event that yields neither a code nor a character, such as an unnamed key typing nothing,
    // is dropped.
    if (in.keyCode == 0 && in.character == 0)
        return std::nullopt;
    return in;
}

}  // namespace forms::qt
