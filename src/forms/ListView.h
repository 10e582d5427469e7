#pragma once

// Image list and list view (report view).

#include <memory>
#include <string>
#include <vector>

#include "forms/Control.h"

namespace forms {

// Small pictures by key, for the icons of a list view. An image's source is
// what a toolkit loads it from (a file path or an icon name); the list is
// not shown itself.
class ImageList final : public Bound<ImageList, Control> {
public:
    static constexpr std::string_view className = "ImageList";
    static void describe(automation::Members<ImageList>& m);

    struct Image {
        std::string key;
        std::string source;
    };

    explicit ImageList(std::string name);

    // Appends an image; returns its index (from 1). A key used already
    // raises 35602.
    int add(std::string key, std::string source);
    int count() const { return static_cast<int>(m_images.size()); }
    const Image& image(int index) const;
    // Index of the image with that key (any case), 0 when there is none.
    int find(std::string_view key) const;

    bool takesFocus() const override { return false; }

private:
    std::vector<Image> m_images;
};

// A line of a list view: key, text (first column), small icon (key in the
// image list), tag and the texts of the further columns; its depth in the
// outline, whether its lines below are unfolded, and whether it is left out
// (by a filter).
struct ListItem {
    std::string key;
    std::string text;
    std::string smallIcon;
    std::string tag;
    std::vector<std::string> subItems;  // column 2 is subItems[0]
    int level = 0;
    bool expanded = true;
    bool hidden = false;
};

// A list in report view: column headers with widths (twips), lines, one
// selected line. Columns and lines are numbered from 1. The list keeps one
// line selected whenever it has lines: the first line added to an empty list
// becomes the selected one, and removing the selected line selects the one
// that takes its place (or the new last one).
//
// Outline: a line of a greater level than the line above it is that line's
// child, and so on down (a tree in line order). A line is shown unless it is
// hidden or one of its parents is hidden or folded. Keys move the selection
// over the shown lines only; Left folds the selected line (or goes to its
// parent), Right unfolds it (or goes to its first child). When the selected
// line stops being shown, the selection moves to its nearest shown parent,
// else to the first shown line, else to none (0); a list without a selection
// selects its first shown line again as soon as there is one.
//
// Events:
//   clickItem(i):  [LostFocus, GotFocus] (line i selected) ItemClick(i); also when i
//                  was selected already
//   Up, Down, PageUp, PageDown, Home, End with the focus, or sent by code
//   (Toolkit::sendKeyDown):  KeyDown, [the selection moves: ItemClick(new line)],
//                  KeyUp (not for a sent key)
//   character keys with the focus: KeyDown, KeyPress, KeyUp
//   toggleExpanded(i) (a click on a line's fold mark): the line folds or
//                  unfolds; Collapse(i) or Expand(i)
// Changing lines, the outline or the selection by code raises nothing.
class ListView final : public Bound<ListView, Control> {
public:
    static constexpr std::string_view className = "ListView";
    static void describe(automation::Members<ListView>& m);

    // Measures used for paging: height of the header and of a line, twips.
    static constexpr int HeaderHeight = 300;
    static constexpr int LineHeight = 255;

    explicit ListView(std::string name);

    // ---- column headers ----
    int addColumn(std::string text, int width);
    int columnCount() const { return static_cast<int>(m_columns.size()); }
    const std::string& columnText(int column) const;
    void setColumnText(int column, std::string text);
    int columnWidth(int column) const;
    void setColumnWidth(int column, int width);
    // Left edge of a column inside the list: the widths of the columns before it.
    int columnLeft(int column) const;

    // ---- lines ----
    // Appends a line; returns its index. A non-empty key used already raises 35602.
    int addItem(std::string key, std::string text, std::string smallIcon = {});
    void removeItem(int index);
    void clear();
    int count() const { return static_cast<int>(m_items.size()); }
    const ListItem& item(int index) const;
    // Index of the line with that key (exact), 0 when there is none.
    int findKey(std::string_view key) const;
    void setItemText(int index, std::string text);
    void setItemTag(int index, std::string tag);
    void setItemIcon(int index, std::string smallIcon);
    // Text of column n + 1 of a line (n from 1); empty when never set.
    const std::string& subItem(int index, int n) const;
    void setSubItem(int index, int n, std::string text);

    // ---- outline ----
    void setItemLevel(int index, int level);
    bool hasChildren(int index) const;
    // The line's parent, 0 for a line at the top.
    int parentOf(int index) const;
    void setExpanded(int index, bool expanded);
    void setItemHidden(int index, bool hidden);
    // Not hidden, and no parent hidden or folded.
    bool isLineShown(int index) const;

    // The selected line, 0 when the list is empty.
    int selectedIndex() const { return m_selected; }
    // Selects a line by code (no event).
    void setSelectedIndex(int index);

    const std::shared_ptr<ImageList>& smallIcons() const { return m_smallIcons; }
    void setSmallIcons(std::shared_ptr<ImageList> images);

    // Lines that one page (PageUp, PageDown) moves by: those that fit below
    // the header, at least 1.
    int linesPerPage() const;

    // ---- a person's actions ----
    void clickItem(int index);
    // Folds an unfolded line with children or unfolds a folded one.
    void toggleExpanded(int index);
    // The events of clickItem(index), then DblClick(index).
    void doubleClickItem(int index);
    // The rest of doubleClickItem(index) after its click, for a toolkit
    // binding whose window system reports the first press of a double click
    // as a click of its own (already passed to clickItem()): DblClick.
    void completeDoubleClick(int index);

    Signal<int> onItemClick;  // the line
    Signal<int> onDblClick;   // the line
    Signal<int> onExpand;     // the line
    Signal<int> onCollapse;   // the line

protected:
    void keyDownAction(int keyCode, int shiftState) override;

private:
    struct Column {
        std::string text;
        int width = 0;
    };
    ListItem& mutableItem(int index);
    // The next or previous shown line from index on (step +1 or -1), index
    // itself when it is shown; 0 when there is none.
    int shownFrom(int index, int step) const;
    // Moves the selection off a line that is no longer shown (see above).
    void keepSelectionShown();
    void checkColumn(int column) const;

    std::vector<Column> m_columns;
    std::vector<ListItem> m_items;
    int m_selected = 0;
    std::shared_ptr<ImageList> m_smallIcons;
};

}  // namespace forms
