#include "budget/FrmBudget.h"

#include <algorithm>
#include <utility>
#include <functional>

#include "automation/ClassRegistry.h"
#include "automation/Object.h"
#include "budget/ColumnMap.h"
#include "budget/FrmAuto.h"
#include "contract/Services.h"
#include "routines/Steps.h"
#include "budget/WaitCursor.h"
#include "budget/WindowPlace.h"
#include "forms/Toolkit.h"
#include "entry/FrmEntry.h"
#include "foundation/KeyDict.h"
#include "foundation/ObjectList.h"
#include "lang/LangText.h"
#include "session/HostObjects.h"
#include "contract/LedgerRules.h"
#include "session/Messages.h"
#include "session/Session.h"

namespace budget {

namespace {

constexpr forms::Color Ivory = forms::rgb(255, 255, 240);
constexpr forms::Color White = forms::rgb(255, 255, 255);

const forms::FontInfo WindowFont{"宋体", 11.25, false, false, false, 134};
const forms::FontInfo ControlFont{"宋体", 9, false, false, false, 134};
const forms::FontInfo GridFont{"MS Sans Serif", 9, false, false, false, 0};

// The design width of the status line, the least it keeps.
constexpr int StatusLineWidth = 4635;
// The account's title under the exchange rate: its design top and bottom.
constexpr int AccountTitleTop = 870;
constexpr int AccountTitleBottom = 870 + 615;

std::shared_ptr<FrmBudget>& editorSlot()
{
    static std::shared_ptr<FrmBudget> editor;
    return editor;
}

struct ToolDesign {
    const char* name;
    const char* caption;
    const char* toolTip;
};

constexpr ToolDesign Tools[] = {
    {"madd", "新增", "新增"},           {"medit", "编辑", "编辑"},
    {"msave", "保存", "保存"},          {"mdel", "删除", "删除"},
    {"mfirst", "第一条", "第一条记录"}, {"mprevious", "上一条", "上一条记录"},
    {"mnext", "下一条", "下一条记录"},  {"mlast", "最后", "最后一条记录"},
    {"newrow", "新增一行", "新增一行"}, {"delrow", "删除当前行", "删除当前行"},
};

}  // namespace

std::shared_ptr<FrmBudget> frmBudget()
{
    return editorSlot();
}

void setFrmBudget(std::shared_ptr<FrmBudget> editor)
{
    editorSlot() = std::move(editor);
}

FrmBudget::FrmBudget() : forms::Window("frmBudget")
{
    design();
    onLoad.connect([this] { handler([this] { formLoad(); }); });
    onActivate.connect([this] { handler([this] { formActivate(); }); });
    onKeyDown.connect([this](int& key, int& shift) { handler([&] { formKeyDown(key, shift); }); });
    onResize.connect([this] { formResize(); });
    onUnload.connect([this](bool& cancel) { formUnload(cancel); });
    LBMsg->propertyChanged.connect([this](const forms::Change& c) {
        if (c.property == forms::Property::Caption)
            step([this] { fitStatusLine(); });
    });
    LbRate->propertyChanged.connect([this](const forms::Change& c) {
        if (c.property == forms::Property::Caption)
            step([this] { fitRateLine(); });
    });
    BtnItemAdd->propertyChanged.connect([this](const forms::Change& c) {
        if (c.property == forms::Property::Visible)
            step([this] { fitRateLine(); });
    });
    Combcy->onClick.connect([this] { combcyClick(); });
    BtnSave->onClick.connect([this] { handler([this] { btnSaveClick(); }); });
    btnExit->onClick.connect([this] { handler([this] { btnExitClick(); }); });
    vaSp1->onChange.connect([this](int col, int row) { handler([&] { vaSp1Change(col, row); }); });
    vaSp1->onEditMode.connect(
        [this](int col, int row, int mode, bool changed) { handler([&] { vaSp1EditMode(col, row, mode, changed); }); });
    vaSp1->onLeaveCell.connect([this](int col, int row, int newCol, int newRow, bool& cancel) {
        handler([&] { vaSp1LeaveCell(col, row, newCol, newRow, cancel); });
    });
    vaSp1->onEntryRefused.connect(
        [this](int col, int row, const std::string& text) { handler([&] { vaSp1EntryRefused(col, row, text); }); });
    vaSp1->onPasteRefused.connect([this](int kind, int col, int row, const std::string& text) {
        handler([&] { vaSp1PasteRefused(kind, col, row, text); });
    });
    vaSp1->onUndoRedo.connect([this](bool redo, bool active) { handler([&] { vaSp1UndoRedo(redo, active); }); });
    vaSp1->propertyChanged.connect([this](const forms::Change& c) { step([&] { gridChanged(c); }); });
    cmdAb->onClick.connect([this] { handler([this] { cmdAbClick(); }); });
    chkItem->onClick.connect([this] { handler([this] { chkItemClick(); }); });
    vaSp2->onClick.connect([this](int col, int row) { handler([&] { vaSp2Click(col, row); }); });
    vaSp2->onKeyDown.connect([this](int& key, int& shift) { handler([&] { vaSp2KeyDown(key, shift); }); });
    vaSp2->onDblClick.connect([this](int col, int row) { handler([&] { vaSp2DblClick(col, row); }); });
    vaSp2->onRightClick.connect([this](int kind, int col, int row, int /*x*/, int /*y*/) {
        handler([&] { vaSp2RightClick(kind, col, row); });
    });
    vaSp2->onLeaveCell.connect([this](int col, int row, int newCol, int newRow, bool& cancel) {
        handler([&] { vaSp2LeaveCell(col, row, newCol, newRow, cancel); });
    });
    Bar->onToolClick.connect([this](forms::Tool& tool) { barToolClick(tool); });
    BtnItemAdd->onClick.connect([this] { handler([this] { btnItemAddClick(); }); });
    BtnItemDel->onClick.connect([this] { handler([this] { btnItemDelClick(); }); });
}

FrmBudget::~FrmBudget() = default;

void FrmBudget::design()
{
    setCaption("科目预算");
    move(0, 0, DesignWidth, DesignHeight);
    setStartPosition(forms::StartPosition::CenterScreen);
    setBorderStyle(forms::WindowBorder::Sizable);
    setMinButton(true);
    setMaxButton(true);
    setKeyPreview(true);
    setFont(WindowFont);

    const auto place = [](forms::Control& c, int left, int top, int width, int height,
                          const forms::FontInfo& font = ControlFont) {
        c.move(left, top, width, height);
        c.setFont(font);
    };

    lb = add<forms::Label>("lb");
    place(*lb, 90, 180, 765, 180);
    lb->setCaption("币别：");
    lb->setAutoSize(true);

    Combcy = add<forms::DropDownList>("Combcy");
    place(*Combcy, 840, 120, DesignListWidth, 300);

    chkItem = add<forms::CheckBox>("chkItem");
    place(*chkItem, DesignItemsLeft, 90, 1425, 405);
    chkItem->setCaption("核算项目");
    chkItem->setEnabled(false);

    BtnItemAdd = add<forms::CommandButton>("BtnItemAdd");
    place(*BtnItemAdd, DesignItemButtonsLeft, 600, 1575, 315);
    BtnItemAdd->setCaption("新增项目");
    BtnItemAdd->setVisible(false);

    BtnItemDel = add<forms::CommandButton>("BtnItemDel");
    place(*BtnItemDel, DesignItemButtonsLeft, 990, 1575, 315);
    BtnItemDel->setCaption("删除项目");
    BtnItemDel->setVisible(false);

    LbRate = add<forms::Label>("LbRate");
    place(*LbRate, 90, 600, 585, 180, forms::FontInfo{"宋体", 9, true, false, false, 134});
    LbRate->setCaption("汇率：");
    LbRate->setAutoSize(true);
    LbRate->setTransparent(true);

    lbAcct = add<forms::Label>("lbAcct");
    place(*lbAcct, 90, AccountTitleTop, 2490, AccountTitleBottom - AccountTitleTop,
          forms::FontInfo{"宋体", 9, true, false, false, 134});
    lbAcct->setCaption("科目名称");
    lbAcct->setAlignment(forms::Alignment::Center);

    vaSp2 = add<forms::Grid>("vaSp2");
    place(*vaSp2, DesignItemGridLeft, 60, 4995, 1455, GridFont);
    vaSp2->setVisible(false);
    // The active item row chooses the budget shown: it stays marked while
    // the budget grid has the focus.
    vaSp2->setMarksActiveRow(true);

    vaSp1 = add<forms::Grid>("vaSp1");
    place(*vaSp1, 30, 1560, 9405, 3405, GridFont);
    vaSp1->setToolTip("数据删除，请直接将数据设为0即可");
    // Periods are entered down a column.
    vaSp1->setEnterMovesDown(true);
    vaSp1->setTotalsLine(true, TotalsLabel, forms::Color{255, 255, 240});

    cmdAb = add<forms::CommandButton>("cmdAb");
    place(*cmdAb, 120, 5130, 1875, 315);
    cmdAb->setCaption("自动编制预算");

    BtnSave = add<forms::CommandButton>("BtnSave");
    place(*BtnSave, 2130, 5130, 1080, 315);
    BtnSave->setCaption("保存(&S)");
    BtnSave->setEnabled(false);

    btnExit = add<forms::CommandButton>("btnExit");
    place(*btnExit, 3360, 5130, 1080, 315);
    btnExit->setCaption("退出(&E)");

    LBMsg = add<forms::Label>("LBMsg");
    place(*LBMsg, 4680, 5130, StatusLineWidth, 315);
    LBMsg->setWordWrap(true);

    Bar = add<forms::Toolbar>("Bar");
    Bar->setFont(ControlFont);
    for (const auto& t : Tools)
        Bar->addTool(t.name, t.caption, t.toolTip);
    forms::Band& rows = Bar->addBand(std::string(RowBand), "行编辑", forms::BandKind::Normal);
    forms::Tool& newRow = rows.addTool("newrow");
    newRow.setCaption("新增一行");
    newRow.setToolTip("新增核算项目");
    forms::Tool& delRow = rows.addTool("delrow");
    delRow.setCaption("删除当前行");
    delRow.setToolTip("删除当前核算项目");
    forms::Band& popup = Bar->addBand(std::string(PopRow), "", forms::BandKind::Popup);
    popup.addTool("newrow").setCaption("新增一行");
    popup.addTool("delrow").setCaption("删除当前行");
    ChartLink::addTools(*Bar);
    PlanningTools::addTools(*Bar);
    forms::Band& view = Bar->addBand(std::string(ViewBand), "查看", forms::BandKind::Normal);
    ChartLink::addToBand(view);
    PlanningTools::addToBand(view);
    FileTools::addTools(*Bar);
    BudgetControlTool::addTools(*Bar);

    // What a screen reader calls the controls that show no caption.
    Combcy->setAccessibleName("币别");
    vaSp1->setAccessibleName("预算数据");
    vaSp2->setAccessibleName("核算项目组合");
    Bar->setAccessibleName("工具栏");
    LBMsg->setAccessibleName("状态");
}

// ---- what the tools use of the editor ------------------------------------------

bool FrmBudget::itemMode() const
{
    return chkItem->value() == forms::CheckBox::Checked;
}

void FrmBudget::showStatus(const std::string& text)
{
    LBMsg->setCaption(text);
}

void FrmBudget::readFiguresAgain()
{
    step([this] { LoadBalance(); });
    step([this] { applyEditable(); });
}

void FrmBudget::readBudgetsAgain()
{
    const int row = itemRow();
    step([this] { LoadBudgetItems(); });
    step([this, row] {
        if (row > 0 && vaSp2->maxRows() > 0)
            vaSp2->setActiveCell(std::max(vaSp2->activeCol(), 1), std::min(row, vaSp2->maxRows()));
    });
    readFiguresAgain();
    BudgetChanged = false;
    BtnSave->setEnabled(false);
}

std::optional<std::string> FrmBudget::currencyShown() const
{
    if (Combcy->listIndex() < 0)
        return std::nullopt;
    return Combcy->text();
}

std::string FrmBudget::rateShown() const
{
    return LbRate->caption();
}

std::optional<std::string> FrmBudget::itemsShown() const
{
    if (!itemMode() || itemRow() <= 0)
        return std::nullopt;
    std::string names;
    for (int c = 1; c <= vaSp2->maxCols(); ++c)
        if (!vaSp2->columnHidden(c) && !vaSp2->text(c, itemRow()).empty())
            names += (names.empty() ? "" : " / ") + vaSp2->text(c, itemRow());
    return names;
}

void FrmBudget::formLoad()
{
    setKeyPreview(true);
    restorePlace();
    InitTexts();
    FirstActivate = true;
    BudgetChanged = false;
}

void FrmBudget::InitTexts()
{
    step([this] { ApplyFormFont(automation::Variant(shared_from_this())); });
    step([this] { setCaption(GetLangText("科目预算")); });
    step([this] { vaSp1->setToolTip(GetLangText("数据删除，请直接将数据设为0即可")); });
    step([this] { BtnItemDel->setCaption(GetLangText("删除项目")); });
    step([this] { BtnItemAdd->setCaption(GetLangText("新增项目")); });
    step([this] { BtnSave->setCaption(GetLangText("保存(&S)")); });
    step([this] { chkItem->setCaption(GetLangText("核算项目")); });
    step([this] { btnExit->setCaption(GetLangText("退出(&E)")); });
    step([this] { cmdAb->setCaption(GetLangText("自动编制预算")); });
    for (const auto& t : Tools)
        step([this, &t] { Bar->tool(t.name)->setCaption(GetLangText(t.caption)); });
    forms::Band* rows = Bar->band(RowBand);
    step([rows] { rows->setCaption(GetLangText("行编辑")); });
    step([rows] { rows->tool(0).setCaption(GetLangText("新增一行")); });
    step([rows] { rows->tool(0).setToolTip(GetLangText("新增核算项目")); });
    step([rows] { rows->tool(1).setCaption(GetLangText("删除当前行")); });
    step([rows] { rows->tool(1).setToolTip(GetLangText("删除当前核算项目")); });
    forms::Band* view = Bar->band(ViewBand);
    step([view] { view->setCaption(GetLangText("查看")); });
    ChartLink::translateTools(*view);
    PlanningTools::translateTools(*view);
    FileTools::translateTools(*Bar);
    BudgetControlTool::translateTools(*Bar);
    step([this] { Combcy->setAccessibleName(GetLangText("币别")); });
    step([this] { vaSp1->setAccessibleName(GetLangText("预算数据")); });
    step([this] { showTotalsLine(); });
    step([this] { vaSp2->setAccessibleName(GetLangText("核算项目组合")); });
    step([this] { Bar->setAccessibleName(GetLangText("工具栏")); });
    step([this] { LBMsg->setAccessibleName(GetLangText("状态")); });
    step([this] { LbRate->setCaption(GetLangText("汇率：")); });
    step([this] { lb->setCaption(GetLangText("币别：")); });
    step([this] { lbAcct->setCaption(GetLangText("科目名称")); });
}

void FrmBudget::formActivate()
{
    const WaitCursor wait;
    if (!FirstActivate)
        return;

    Account = automation::call(GetGLData(), service::gl_data::kGetAccount, automation::ByRef(AccountKey));
    if (Account.isNothing()) {
        unload();
        return;
    }
    AccountID = automation::get(Account, service::gl_data::kAccountID).toInt32();
    BudgetEditable = automation::get(Account, service::gl_data::kDetailID).toInt32() == 0 &&
                     automation::get(Account, service::gl_data::kDetail).toBool();
    lbAcct->setCaption(GetAccountTitle(AccountID));
    // The caption says where the editor is: the account and the budget's
    // year, as the account list's caption shows its year ("2025年", "2025").
    std::string year;
    step([&] {
        year = FillIn(GetLangText("{1}年"),
                      {automation::call(GetSystemProfile(), service::gl_data::kGLGetCurrentYear).toString()});
    });
    setCaption(caption() + " : " + lbAcct->caption() + (year.empty() ? "" : " - " + year));
    ShowRate();
    chkItem->setEnabled(automation::get(Account, service::gl_data::kDetailID).toInt32() != 0 &&
                        automation::get(Account, service::gl_data::kDetail).toBool());
    step([this] { checkRightToChange(); });
    step([this] { m_control.readBudgetControl(); });
    LoadBudgetItems();
    InitGrid();
    LoadBalance();
    showStatusNote();
    step([this] { fitFirstOpening(); });
    // The limits to enter come into view; the periods stay at the left.
    step([this] { vaSp1->setLeftCol(FirstBudgetColumn); });
    FirstActivate = false;
}

void FrmBudget::checkRightToChange()
{
    const automation::Variant security(automation::createObject(service::kSecurityInfo));
    m_mayChange = automation::call(security, service::security_info::kAccessCheck, GetPropsString(), std::int16_t{0},
                                   std::int16_t{0}, ledger::kRightMaintainBudgets, false, GetLangText("科目预算设置"))
                      .toBool();
    if (m_mayChange)
        return;
    lockRowTools();
    showStatusNote();
}

void FrmBudget::lockRowTools()
{
    BtnItemAdd->setEnabled(false);
    BtnItemDel->setEnabled(false);
    for (const char* name : {"newrow", "delrow"})
        for (forms::Band* band : {Bar->band(RowBand), Bar->band(PopRow)})
            for (int i = 0; band && i < band->toolCount(); ++i)
                if (band->tool(i).name() == name)
                    band->tool(i).setEnabled(false);
}

void FrmBudget::showStatusNote()
{
    if (budgetLocked())
        m_statusNote = m_control.lockedNote();
    else if (!m_mayChange)
        m_statusNote = GetLangText("您可以查看但不能修改预算。");
    else if (chkItem->enabled() && chkItem->value() == forms::CheckBox::Unchecked)
        // The figures shown are the account's as a whole, read-only: its
        // budgets belong to the item combinations.
        m_statusNote = GetLangText("此科目的预算按核算项目组合保存，勾选“核算项目”即可编辑。");
    else
        m_statusNote.clear();
    m_keepMessage = false;
    LBMsg->setCaption(m_statusNote);
}

std::string FrmBudget::GetAccountTitle(std::int32_t accountId)
{
    std::string title;
    step([&] {
        automation::Variant id(accountId);
        const automation::Variant gl = GetGLData();
        const std::string fullName =
            automation::call(gl, service::gl_data::kGetAccountFullName, automation::ByRef(id)).toString();
        const std::string number =
            automation::get(automation::call(gl, service::gl_data::kGetAccount, automation::ByRef(id)),
                            service::gl_data::kNumber)
                .toString();
        title = fullName + " - " + number;
    });
    return title;
}

void FrmBudget::InitGrid()
{
    forms::Grid& g = *vaSp1;
    g.setRedraw(false);
    g.setRowHeight(-1, 10);
    std::string language = FontLanguage();
    for (char& c : language)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    g.setRowHeight(0, language == "en" ? 40 : 30);
    g.setMaxCols(BudgetColumnCount);

    for (int i = 1; i <= MeasureCount; ++i) {
        const std::string text(Measures[static_cast<std::size_t>(i - 1)].text);
        g.setText(2 * i - 1, 0, GetLangText(text) + (CyID > 1 ? GetLangText("原币") : std::string()));
        g.setText(2 * i, 0, GetLangText(text + "本位币"));
    }

    g.setCellType(forms::Cells::all(), forms::CellType::number(MinFigure, MaxFigure, 2, true));
    g.setAlignment(forms::Cells::all(), forms::Alignment::Right);

    for (int i = 1; i <= MeasureCount; ++i) {
        const Measure& m = Measures[static_cast<std::size_t>(i - 1)];
        for (int col : {2 * i - 1, 2 * i})
            g.setColWidth(col, (CyID < 2 && col == 2 * i) ? 0 : m.width);
    }
    // Debit, credit and single-entry limits are amounts that postings
    // reach, never below zero; balance limits may be negative.
    for (int col = FirstAmountLimitColumn; col <= LastBudgetColumn; ++col)
        g.setCellType(forms::Cells::column(col), forms::CellType::number(0, MaxFigure, 2, true));
    applyEditable();
    g.setRedraw(true);
}

bool FrmBudget::budgetCellsOpen() const
{
    // In item mode the figures belong to the active row's combination: with
    // no row there is none to keep them for.
    const bool itemMode = chkItem->value() != forms::CheckBox::Unchecked;
    return BudgetEditable && m_mayChange && !budgetLocked() && !(itemMode && itemRow() == 0);
}

void FrmBudget::applyEditable()
{
    forms::Grid& g = *vaSp1;
    const bool open = budgetCellsOpen();
    for (int i = 1; i <= MeasureCount; ++i) {
        const Measure& m = Measures[static_cast<std::size_t>(i - 1)];
        for (int col : {2 * i - 1, 2 * i}) {
            // The comprehensive view adds currencies up: nothing there is a
            // budget of its own.
            const bool locked = !m.budget || CyID == 0;
            g.setLocked(forms::Cells::column(col), locked);
            g.setBackColor(forms::Cells::column(col), locked || !open ? Ivory : White);
        }
    }
    g.setOperationMode(open ? forms::OperationMode::Normal : forms::OperationMode::ReadOnly);
    // A compile writes budget cells: not where they cannot be typed into.
    cmdAb->setEnabled(open && CyID != 0);
    if (forms::Band* view = Bar->band(ViewBand))
        PlanningTools::enableTools(*view, open && CyID != 0);
    FileTools::enableTools(*Bar, m_mayChange);
}

void FrmBudget::restorePlace()
{
    // The first opening is sized to its figures once they are shown.
    const auto place = savedWindowPlace(std::string(name()), GetSessionValue(service::share_props::kUserName));
    m_firstOpening = !place;
    if (!place)
        return;
    // A place saved on a larger screen is brought back onto this one.
    const forms::Size screen = forms::toolkit().screenSize();
    const int width = std::min(place->width, screen.width);
    const int height = std::min(place->height, screen.height);
    const int left = std::clamp(place->left, 0, std::max(0, screen.width - width));
    const int top = std::clamp(place->top, 0, std::max(0, screen.height - height));
    setStartPosition(forms::StartPosition::Manual);
    move(left, top, width, height);
    if (place->maximized)
        setWindowState(forms::WindowState::Maximized);
}

void FrmBudget::fitFirstOpening()
{
    if (!std::exchange(m_firstOpening, false) || windowState() != forms::WindowState::Normal)
        return;
    const forms::Grid& g = *vaSp1;
    // The grid's border, and below its rows a scroll bar, besides its cells:
    // exactly, so that a grid scrolled to the budget columns shows no part
    // of the column before them.
    constexpr int GridFrameWidth = 60;
    constexpr int GridFrameHeight = 360;
    int allColumns = GridFrameWidth;
    int budgetColumns = GridFrameWidth;
    for (int c = 0; c <= g.maxCols(); ++c) {
        if (g.columnHidden(c))
            continue;
        const int w = forms::Grid::colWidthToTwips(g.colWidth(c));
        allColumns += w;
        if (c == 0 || c >= FirstBudgetColumn)
            budgetColumns += w;
    }
    int rows = GridFrameHeight;
    for (int r = 0; r <= g.maxRows(); ++r)
        rows += forms::Grid::rowHeightToTwips(g.rowHeight(r));
    if (g.hasTotals())
        rows += forms::Grid::rowHeightToTwips(forms::Grid::DefaultRowHeight);
    // The inner area for a grid of that size, as formResize lays it out,
    // and the window around it, within the screen (a little of which the
    // desktop's own panels keep).
    const forms::Size screen = forms::toolkit().screenSize();
    const int roomWidth = screen.width * 19 / 20;
    const int roomHeight = screen.height * 9 / 10;
    const int frameWidth = width() - scaleWidth();
    const int frameHeight = height() - scaleHeight();
    const int wantedWidth = (allColumns + 80 + frameWidth <= roomWidth ? allColumns : budgetColumns) + 80 + frameWidth;
    const int wantedHeight = rows + vaSp1->top() + 470 + frameHeight;
    const int newWidth = std::min(std::max(width(), wantedWidth), std::max(width(), roomWidth));
    const int newHeight = std::min(std::max(height(), wantedHeight), std::max(height(), roomHeight));
    if (newWidth == width() && newHeight == height())
        return;
    move(std::max(0, (screen.width - newWidth) / 2), std::max(0, (screen.height - newHeight) / 2), newWidth, newHeight);
}

void FrmBudget::keepPlace()
{
    const std::string user = GetSessionValue(service::share_props::kUserName);
    const std::string window(name());
    switch (windowState()) {
    case forms::WindowState::Minimized:
        return;
    case forms::WindowState::Maximized: {
        // The size to come back to from maximised is the one kept before.
        WindowPlace place = savedWindowPlace(window, user).value_or(WindowPlace{left(), top(), width(), height()});
        place.maximized = true;
        saveWindowPlace(window, user, place);
        return;
    }
    case forms::WindowState::Normal:
        saveWindowPlace(window, user, WindowPlace{left(), top(), width(), height(), false});
        return;
    }
}

void FrmBudget::formKeyDown(int& keyCode, int& shift)
{
    // The tools' keys are theirs before the window's help key.
    if (m_chart.keyPressed(keyCode, shift) || m_planning.keyPressed(keyCode, shift))
        return;
    ShowHelpOnKey(static_cast<std::int16_t>(keyCode), BudgetHelpTopic, "", 0, "", 0);
}

void FrmBudget::formResize()
{
    // The margins below are those of a window whose border and caption take
    // ReferenceFrameWidth and ReferenceFrameHeight twips; they are applied to
    // the inner area, so that a window system with other decorations, or a
    // toolbar docked in the window, keeps the buttons in view.
    constexpr int ReferenceFrameWidth = 120;
    constexpr int ReferenceFrameHeight = 450;
    step([this] {
        if (width() < 5000)
            setWidth(5000);
    });
    step([this] {
        if (height() < 3800)
            setHeight(3800);
    });
    step([this] { vaSp1->setWidth(scaleWidth() + ReferenceFrameWidth - 200); });
    step([this] {
        m_gridHeight = scaleHeight() + ReferenceFrameHeight - vaSp1->top() - 920;
        vaSp1->setHeight(m_gridHeight);
    });
    step([this] { vaSp2->setWidth(vaSp1->width() - vaSp2->left() + vaSp1->left()); });
    step([this] { cmdAb->setTop(vaSp1->top() + vaSp1->height() + 120); });
    step([this] {
        BtnSave->setTop(cmdAb->top());
        btnExit->setTop(cmdAb->top());
        LBMsg->setTop(cmdAb->top());
    });
    step([this] {
        LBMsg->setWidth(std::max(StatusLineWidth, vaSp1->left() + vaSp1->width() - LBMsg->left()));
        fitStatusLine();
    });
}

void FrmBudget::fitStatusLine()
{
    // The status line reaches to the grid's right edge. A message longer
    // than that wraps into the room between the grid and the window's lower
    // edge; where that room is too small, the grid gives up rows to the
    // message (keeping at least MinGridHeight) until the line is short
    // again. What still does not fit shows whole in the line's tip.
    constexpr int LineHeight = 315;
    constexpr int MinGridHeight = 1800;
    const std::string& text = LBMsg->caption();
    const int needed = text.empty() ? 0 : forms::toolkit().measureText(LBMsg->font(), text, LBMsg->width()).height + 30;
    const int fullHeight = m_gridHeight > 0 ? m_gridHeight : vaSp1->height();
    if (needed <= LineHeight) {
        if (vaSp1->height() != fullHeight)
            vaSp1->setHeight(fullHeight);
        LBMsg->move(LBMsg->left(), cmdAb->top(), LBMsg->width(), LineHeight);
        LBMsg->setToolTip("");
        return;
    }
    const int bottom = std::max(cmdAb->top() + LineHeight, scaleHeight());
    const int fullTop = std::min(cmdAb->top(), vaSp1->top() + fullHeight + 15);
    const int lacking = needed - (bottom - fullTop);
    const int gridHeight =
        lacking > 0 ? std::max(std::min(fullHeight, MinGridHeight), fullHeight - lacking) : fullHeight;
    if (vaSp1->height() != gridHeight)
        vaSp1->setHeight(gridHeight);
    const int top = std::min(cmdAb->top(), vaSp1->top() + gridHeight + 15);
    LBMsg->move(LBMsg->left(), top, LBMsg->width(), bottom - top);
    LBMsg->setToolTip(needed > bottom - top ? text : std::string());
}

void FrmBudget::fitCurrencyList()
{
    // The closed list shows its longest entry whole (the English "(All
    // currencies in local currency)"): it grows to the right, and the Items
    // box, the item buttons and the item grid beside it move along.
    // The drop-down button and the box's own margins.
    constexpr int ButtonAndMargins = 480;
    int widest = 0;
    for (const auto& entry : Combcy->entries())
        widest = std::max(widest, forms::toolkit().measureText(Combcy->font(), entry.text, 0).width);
    const int shift = std::max(0, widest + ButtonAndMargins - DesignListWidth);
    Combcy->setWidth(DesignListWidth + shift);
    chkItem->setLeft(DesignItemsLeft + shift);
    BtnItemAdd->setLeft(DesignItemButtonsLeft + shift);
    BtnItemDel->setLeft(DesignItemButtonsLeft + shift);
    vaSp2->move(DesignItemGridLeft + shift, vaSp2->top(),
                std::max(1500, vaSp1->left() + vaSp1->width() - DesignItemGridLeft - shift), vaSp2->height());
    fitRateLine();
}

void FrmBudget::fitRateLine()
{
    // The exchange rate is one line. Where the item buttons stand beside it
    // and the line would run under them (the English "(local bookkeeping
    // currency)"), it wraps in the room left of them, and the account's
    // title below moves down by the lines it takes.
    LbRate->setWordWrap(false);
    const int room = BtnItemAdd->left() - 60 - LbRate->left();
    if (BtnItemAdd->visible() && LbRate->width() > room) {
        LbRate->setWidth(room);
        LbRate->setWordWrap(true);
    }
    const int titleTop = std::max(AccountTitleTop, LbRate->top() + LbRate->height() + 90);
    lbAcct->move(lbAcct->left(), titleTop, lbAcct->width(), std::max(AccountTitleBottom - titleTop, 240));
}

void FrmBudget::formUnload(bool& cancel)
{
    // Closing with the close box asks about unsaved edits as the exit button
    // does; Cancel, or a save that fails, keeps the window open.
    if (!m_exiting && !FirstActivate) {
        step([this] { EndCellEdit(); });
        bool stay = false;
        try {
            stay = !settleEditsBeforeLeaving();
        } catch (const automation::Error& e) {
            // A question that cannot be asked does not hold the window.
            ReportError(e, ErrorSentence(e.number()));
        }
        if (stay) {
            cancel = true;
            return;
        }
    }
    step([this] { keepPlace(); });
    BudgetInfoSvc = automation::Variant();
    m_files.release();
    FVDetail.reset();
    unloadFrmAuto();
    unloadFrmEntry();
    if (editorSlot().get() == this)
        editorSlot().reset();
}

}  // namespace budget
