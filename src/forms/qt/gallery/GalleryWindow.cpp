/*
 * Builds a demonstration window for an account budget form, with one control of each kind, and
 * reports their events in a status label. The constructor runs design and then wire. design
 * creates each control with add<>, gives it a place in twips and fills it from the constant
 * tables. wire then connects each control's events to lambdas that read the controls' values and
 * pass a message to tell, which sets the status label's caption.
 */
#include "GalleryWindow.h"

#include <iterator>
#include <string>
#include <utility>

namespace gallery {

namespace {

constexpr forms::Color Ivory = forms::rgb(255, 255, 240);
constexpr forms::Color NoteYellow = forms::rgb(255, 250, 205);
// This font is shared by every control placed through place.
const forms::FontInfo ControlFont{"宋体", 9, false, false, false, 134};

// place also sets the shared font, so a control that needs another font, such as the bold title,
// sets it after the call.
void place(forms::Control& c, int left, int top, int width, int height)
{
    c.move(left, top, width, height);
    c.setFont(ControlFont);
}

struct Account {
    const char* code;
    const char* name;
    const char* kind;
    const char* icon;
};
// Each icon entry must be one of the keys added to the ImageList in design.
constexpr Account Accounts[] = {
    {"1001", "现金", "资产", "folder"},
    {"1002", "银行存款", "资产", "folder"},
    {"1122", "应收账款", "资产", "file"},
    {"2202", "应付账款", "负债", "file"},
    {"6001", "主营业务收入", "损益", "information"},
    {"6602", "管理费用", "损益", "information"},
};

struct Line {
    const char* code;
    const char* name;
    double lastYear;
    const char* budget;  // as typed; empty: no budget yet
};
// The grid gets one row for each entry here: five rows, filled in order.
constexpr Line Lines[] = {
    {"1001", "现金", 1234.5, "1500"},       {"1002", "银行存款", 98765.43, "100000"}, {"1122", "应收账款", 0, ""},
    {"2202", "应付账款", 12000, "13000.5"}, {"6602", "管理费用", 560.75, "600"},
};

}  // namespace

GalleryWindow::GalleryWindow() : forms::Window("frmGallery")
{
    // wire must come second: its lambdas dereference the members that design assigns.
    design();
    wire();
}

void GalleryWindow::design()
{
    setCaption("控件一览 — 科目预算");
    // This is the outer size in twips; WindowView subtracts the frame margins to get the widget's
    // inner size.
    move(0, 0, 10920, 6000);
    setStartPosition(forms::StartPosition::CenterScreen);
    setBorderStyle(forms::WindowBorder::Sizable);
    setFont(forms::FontInfo{"宋体", 11.25, false, false, false, 134});

    bar = add<forms::Toolbar>("Bar");
    bar->setFont(ControlFont);
    bar->addTool("madd", "新增", "新增一条预算");
    bar->addTool("medit", "编辑", "编辑当前预算");
    bar->addTool("msave", "保存", "保存预算");
    bar->addTool("mdel", "删除", "删除当前预算");
    bar->addTool("newrow", "新增一行", "新增核算项目");
    bar->addTool("delrow", "删除当前行", "删除当前核算项目");
    // Tools are first created on the bar and then referenced by key. newrow and delrow also sit in
    // the Popup band, which ToolbarView never shows and which appears only through popupBand.
    forms::Band& main = bar->addBand("Main", "常用", forms::BandKind::Normal);
    for (const char* t : {"madd", "medit", "msave", "mdel"})
        main.addTool(t);
    forms::Band& rows = bar->addBand("RowBand", "行编辑", forms::BandKind::Normal);
    rows.addTool("newrow");
    rows.addTool("delrow");
    forms::Band& popup = bar->addBand("PopRow", "", forms::BandKind::Popup);
    popup.addTool("newrow");
    popup.addTool("delrow");

    title = add<forms::Label>("lbTitle");
    place(*title, 120, 120, 3000, 300);
    title->setFont(forms::FontInfo{"宋体", 12, true, false, false, 134});
    title->setCaption("科目预算：每种控件一个");
    title->setAutoSize(true);

    auto currencyLabel = add<forms::Label>("lb");
    place(*currencyLabel, 120, 660, 700, 240);
    currencyLabel->setCaption("币别(&C)：");
    currencyLabel->setAutoSize(true);
    currency = add<forms::DropDownList>("Combcy");
    place(*currency, 1080, 600, 1935, 330);
    const std::pair<const char*, int> currencies[] = {{"人民币", 1}, {"美元", 2}, {"港币", 3}, {"日元", 4}};
    for (const auto& [text, id] : currencies) {
        // addItem returns the new item's index, which attaches the currency's id to it.
        const int at = currency->addItem(text);
        currency->setItemData(at, id);
    }
    currency->setListIndex(0);

    auto rateLabel = add<forms::Label>("LbRate");
    place(*rateLabel, 120, 1050, 700, 240);
    rateLabel->setFontBold(true);
    rateLabel->setCaption("汇率：");
    rateLabel->setAutoSize(true);
    rateLabel->setTransparent(true);
    rate = add<forms::TextBox>("txtRate");
    place(*rate, 1080, 990, 1935, 330);
    rate->setText("1.0000");

    auto memoLabel = add<forms::Label>("lbMemo");
    place(*memoLabel, 120, 1440, 700, 240);
    memoLabel->setCaption("备注：");
    memoLabel->setAutoSize(true);
    memo = add<forms::TextBox>("txtMemo");
    place(*memo, 1080, 1380, 1935, 330);
    memo->setText("只读：不可修改");
    memo->setLocked(true);

    items = add<forms::CheckBox>("chkItem");
    place(*items, 3240, 600, 1500, 330);
    items->setCaption("核算项目(&I)");
    items->setValue(forms::CheckBox::Checked);
    foreign = add<forms::CheckBox>("chkForeign");
    place(*foreign, 3240, 990, 1500, 330);
    foreign->setCaption("外币核算");
    foreign->setValue(forms::CheckBox::Grayed);
    quantity = add<forms::CheckBox>("chkQuantity");
    place(*quantity, 3240, 1380, 1500, 330);
    quantity->setCaption("数量核算");

    method = add<forms::Frame>("fraMethod");
    place(*method, 4920, 480, 2940, 1260);
    method->setCaption("编制方法");
    // Passing the frame makes it the container, so these coordinates count from the frame's corner
    // and WindowView parents the widgets to the frame's child area.
    lastYear = add<forms::OptionButton>("OptB1", method.get());
    place(*lastYear, 180, 360, 2640, 330);
    lastYear->setCaption("按上年实际数(&A)");
    fixedRatio = add<forms::OptionButton>("OptB2", method.get());
    place(*fixedRatio, 180, 780, 2640, 330);
    fixedRatio->setCaption("按固定比例(&B)");
    // Only fixedRatio is set, so the autoBudget handler first reports the fixed-ratio method.
    fixedRatio->setValue(true);

    note = add<forms::Label>("lbNote");
    place(*note, 8040, 540, 2700, 1200);
    note->setCaption("提示：数据删除，请直接将数据设为0即可；锁定的单元格以象牙色显示。");
    note->setWordWrap(true);
    note->setAlignment(forms::Alignment::Center);
    note->setBorderStyle(forms::BorderStyle::FixedSingle);
    note->setBackColor(NoteYellow);

    images = add<forms::ImageList>("ImageList1");
    images->add("folder", "folder");
    images->add("file", "file");
    images->add("information", "information");
    accounts = add<forms::ListView>("lvAccounts");
    place(*accounts, 120, 1920, 4560, 2160);
    accounts->addColumn("代码", 900);
    accounts->addColumn("科目名称", 2100);
    accounts->addColumn("类别", 1200);
    accounts->setSmallIcons(images);
    for (const Account& a : Accounts) {
        // The key is the code with a K prefix, for example K1001, and the item text is the bare
        // code.
        const int line = accounts->addItem(std::string("K") + a.code, a.code, a.icon);
        accounts->setSubItem(line, 1, a.name);
        accounts->setSubItem(line, 2, a.kind);
    }
    accounts->setSelectedIndex(2);

    grid = add<forms::Grid>("vaSp1");
    place(*grid, 4920, 1920, 5880, 2160);
    grid->setToolTip("数据删除，请直接将数据设为0即可");
    forms::Grid& g = *grid;
    // Redraw stays off while columns, types and cells are filled, and is turned back on once the
    // grid is complete.
    g.setRedraw(false);
    g.setMaxCols(5);
    g.setMaxRows(static_cast<int>(std::size(Lines)));
    g.setRowHeight(-1, 10);
    g.setColWidth(0, 4);
    const struct {
        const char* header;
        double width;
    } columns[] = {{"科目代码", 8}, {"科目名称", 10}, {"上年实际", 11}, {"本年预算", 11}, {"内部键", 0}};
    for (int c = 1; c <= 5; ++c) {
        // Row 0 takes the headers, so the data rows are 1 to maxRows and Lines[r - 1] fills row r.
        g.setText(c, 0, columns[c - 1].header);
        g.setColWidth(c, columns[c - 1].width);
    }
    const auto money = forms::CellType::number(-9999999999999.99, 9999999999999.99, 2, true);
    g.setCellType(forms::Cells::column(3), money);
    g.setCellType(forms::Cells::column(4), money);
    for (int c = 1; c <= 5; ++c) {
        // Only column 4, the budget, is unlocked and white; the other columns are locked and
        // ivory, as the note label tells the user.
        g.setLocked(forms::Cells::column(c), c != 4);
        g.setBackColor(forms::Cells::column(c), c != 4 ? Ivory : forms::colors::White);
    }
    for (int r = 1; r <= g.maxRows(); ++r) {
        const Line& l = Lines[r - 1];
        g.setText(1, r, l.code);
        g.setText(2, r, l.name);
        // Last year is stored as a number, while the budget is kept as typed text, so an empty
        // budget stays blank instead of becoming 0.
        g.setValue(3, r, l.lastYear);
        g.setText(4, r, l.budget);
        // The fifth column has width 0 and holds r * 7, for example 21 on row 3.
        g.setText(5, r, std::to_string(r * 7));
    }
    // The cursor starts on the first budget cell, the only editable column.
    g.setActiveCell(4, 1);
    g.setRedraw(true);

    autoBudget = add<forms::CommandButton>("cmdAb");
    place(*autoBudget, 120, 4320, 1875, 375);
    autoBudget->setCaption("自动编制预算");
    save = add<forms::CommandButton>("BtnSave");
    place(*save, 2130, 4320, 1080, 375);
    save->setCaption("保存(&S)");
    save->setDefault(true);
    quit = add<forms::CommandButton>("btnExit");
    place(*quit, 3360, 4320, 1080, 375);
    quit->setCaption("退出(&E)");
    quit->setCancel(true);

    status = add<forms::Label>("LBMsg");
    place(*status, 4920, 4380, 5880, 300);
    status->setCaption("就绪：改动单元格、选择币别或点击工具，这里会显示控件报告的事件。");
}

void GalleryWindow::tell(const std::string& what)
{
    // Every event report replaces the one before it in the status label.
    status->setCaption(what);
}

void GalleryWindow::wire()
{
    currency->onClick.connect([this] { tell("币别：" + currency->text()); });
    // The check box value is shown as its integer.
    items->onClick.connect([this] { tell("核算项目：" + std::to_string(items->value())); });
    foreign->onClick.connect([this] { tell("外币核算：" + std::to_string(foreign->value())); });
    quantity->onClick.connect([this] { tell("数量核算：" + std::to_string(quantity->value())); });
    lastYear->onClick.connect([this] { tell("编制方法：按上年实际数"); });
    fixedRatio->onClick.connect([this] { tell("编制方法：按固定比例"); });
    rate->onChange.connect([this] { tell("汇率：" + rate->text()); });
    accounts->onItemClick.connect(
        [this](int line) { tell("科目：" + accounts->item(line).text + " " + accounts->subItem(line, 1)); });
    // The changed cell is read back by column and row, so the message shows the text the grid now
    // holds.
    grid->onChange.connect([this](int col, int row) {
        tell("单元格 (" + std::to_string(col) + ", " + std::to_string(row) + ") = " + grid->text(col, row));
    });
    // Only kind 0 opens the popup band; the other arguments are ignored.
    grid->onRightClick.connect([this](int kind, int, int, int, int) {
        if (kind == 0)
            bar->popupBand("PopRow", -1, -1);
    });
    // Clicks on toolbar buttons arrive here through Toolbar::clickTool, which ToolbarView's
    // actions call with the band's and tool's names.
    bar->onToolClick.connect([this](forms::Tool& tool) { tell("工具：" + tool.caption()); });
    autoBudget->onClick.connect(
        [this] { tell("自动编制预算：按" + std::string(fixedRatio->value() ? "固定比例" : "上年实际数")); });
    save->onClick.connect([] { forms::toolkit().showMessage("预算已保存。", "控件一览"); });
    // Unloading the model makes WindowView hide itself and have the toolkit drop the view.
    quit->onClick.connect([this] { unload(); });
}

}  // namespace gallery
