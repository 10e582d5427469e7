#pragma once

// Value types shared by the window and control models.

#include <cstdint>
#include <string>
#include <string_view>

namespace forms {

// A colour as red, green and blue. As a number (late-bound BackColor) it is
// red + 256 * green + 65536 * blue.
struct Color {
    std::uint8_t r = 0;
    std::uint8_t g = 0;
    std::uint8_t b = 0;

    constexpr std::int32_t toNumber() const noexcept { return r | (g << 8) | (b << 16); }
    static constexpr Color fromNumber(std::int32_t n) noexcept
    {
        return Color{static_cast<std::uint8_t>(n & 0xff), static_cast<std::uint8_t>((n >> 8) & 0xff),
                     static_cast<std::uint8_t>((n >> 16) & 0xff)};
    }
    constexpr bool operator==(const Color&) const = default;
};

constexpr Color rgb(int r, int g, int b) noexcept
{
    return Color{static_cast<std::uint8_t>(r), static_cast<std::uint8_t>(g), static_cast<std::uint8_t>(b)};
}

namespace colors {
inline constexpr Color White = rgb(255, 255, 255);
inline constexpr Color Black = rgb(0, 0, 0);
// The face colour of buttons and dialogs, the default back colour of labels,
// frames, buttons and windows.
inline constexpr Color ButtonFace = rgb(240, 240, 240);
}  // namespace colors

// A font as the windows and controls carry it. size is in points; charset is
// the character set number the font was chosen for (134: simplified Chinese).
struct FontInfo {
    std::string name;
    double size = 9.0;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    std::int32_t charset = 0;

    bool operator==(const FontInfo&) const = default;
};

struct Size {
    int width = 0;
    int height = 0;
    bool operator==(const Size&) const = default;
};

// Widths of a window's border and caption around its inner area, in twips.
struct Margins {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    bool operator==(const Margins&) const = default;
};

// Horizontal alignment of text (as numbered by the late-bound Alignment).
enum class Alignment : std::uint8_t { Left = 0, Right = 1, Center = 2 };

// A label's or frame's border: none or a fixed single line.
enum class BorderStyle : std::uint8_t { None = 0, FixedSingle = 1 };

// Window border kinds.
enum class WindowBorder : std::uint8_t {
    None = 0,
    FixedSingle = 1,
    Sizable = 2,
    FixedDialog = 3,
    FixedToolWindow = 4,
    SizableToolWindow = 5
};

// Where a window first appears. Manual keeps Left and Top as set.
enum class StartPosition : std::uint8_t { Manual = 0, CenterOwner = 1, CenterScreen = 2, WindowsDefault = 3 };

enum class WindowState : std::uint8_t { Normal = 0, Minimized = 1, Maximized = 2 };

// The screen's mouse pointer.
enum class MousePointer : std::uint8_t { Default = 0, Hourglass = 11 };

// Whose property changed, for observers of the models (a toolkit binding
// keeps its widgets in step by these). Each model documents which of these
// it raises; index, col and row narrow the change where they apply and are
// -1 otherwise ("all").
enum class Property : std::uint8_t {
    // every element
    Caption,   // window caption, label/button/frame caption
    Geometry,  // Left, Top, Width, Height
    Visible,
    Enabled,
    Font,
    Tag,
    ToolTip,
    AccessibleName,
    BackColor,
    ForeColor,
    TabOrder,  // TabIndex or TabStop
    // labels
    AutoSize,
    WordWrap,
    Alignment,
    BackStyle,  // transparent or opaque
    BorderStyle,
    // text boxes
    Text,
    Locked,
    Selection,  // SelStart, SelLength
    MaxLength,
    // buttons, check boxes, option buttons
    Default,
    Cancel,
    Value,
    // lists
    Items,       // entries or lines added, removed or changed; index = the one changed, -1 = many
    ListIndex,   // the selected entry or line
    Columns,     // list view column headers; index = the one changed
    SmallIcons,  // list view image list, or an image list's images
    // toolbar
    Tools,  // tools or bands, their captions, tooltips and states
    // grid
    GridSize,     // column or row count
    ColumnWidth,  // col = the column, -1 = all
    RowHeight,    // row = the row, -1 = all
    CellText,     // col, row = the cell; -1 = a whole column or row or grid
    CellStyle,    // type, lock, colour or alignment of col, row (-1 as above)
    OperationMode,
    ActiveCell,
    SelectedRows,
    EditState,   // editing began or ended
    LeftCol,     // the first column shown at the left of the scrolled part
    Everything,  // re-read the whole model (after the grid's redraw is switched back on)
    // windows
    Loaded,       // the window was loaded or unloaded
    WindowStyle,  // border, boxes, taskbar, start position
    WindowState,
    KeyPreview,
    Focus,          // the window's active control
    Controls,       // a control was added
    DefaultButtons  // the default or cancel button changed
};

std::string_view propertyName(Property p) noexcept;

struct Change {
    Property property;
    int index = -1;
    int col = -1;
    int row = -1;
};

}  // namespace forms
