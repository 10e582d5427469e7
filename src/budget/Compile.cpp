// The automatic compile: this year's budget limits from last year's actual
// or budget figures, scaled by a percentage and rounded to cents.

#include <cmath>
#include <cstdlib>
#include <span>
#include <string>
#include <vector>

#include "budget/ColumnMap.h"
#include "budget/FrmAuto.h"
#include "budget/FrmBudget.h"
#include "routines/Numbers.h"
#include "lang/LangText.h"
#include "session/Messages.h"

namespace budget {

void FrmBudget::cmdAbClick()
{
    EndCellEdit();
    try {
        std::shared_ptr<FrmAuto> dialog = frmAuto();
        dialog->setTag("");
        dialog->showModal();
        // The close box unloads the dialog: no answer, and the next compile
        // starts afresh.
        if (!dialog->isLoaded() || dialog->tag() != "OK")
            return;
        compile(dialog->OptB1->value() ? CompileSource::LastYearActual : CompileSource::LastYearBudget,
                dialog->txtPer->text());
    } catch (const automation::Error& e) {
        ReportError(e, ErrorSentence(e.number()));
        unloadFrmAuto();
    }
}

void FrmBudget::compile(CompileSource from, std::string_view percentage)
{
    const auto percent = readTypedNumber(percentage);
    if (!percent)
        throw automation::Error(automation::err::TypeMismatch, "Type mismatch: the percentage is no number");
    const auto lines = from == CompileSource::LastYearActual
                           ? std::span<const CompileLine>(CompileFromLastYearActual)
                           : std::span<const CompileLine>(CompileFromLastYearBudget);
    // Only to name a product that lies outside the range.
    const double factor = (percent->negative ? -1.0 : 1.0) *
                          std::strtod((percent->digits.empty() ? std::string("0") : percent->digits).c_str(), nullptr) *
                          std::pow(10.0, percent->exponent - 2);
    std::vector<PlannedFigure> figures;
    const int rows = vaSp1->maxRows();
    for (int r = 1; r <= rows; ++r) {
        for (const CompileLine& line : lines) {
            const double source = cellNumber(line.source, r);
            figures.push_back({line.target, r, percentOfCents(std::llround(source * 100.0), *percent), source * factor});
        }
    }
    if (!confirmClearing(figures, GetLangText("自动编制的结果每个期间都为 0：编制的每个限额都将改为 0，现有的限额将被清除。是否继续？")))
        return;
    writePlanned(figures);
}

bool FrmBudget::confirmClearing(const std::vector<PlannedFigure>& figures, const std::string& question)
{
    bool loses = false;
    for (const PlannedFigure& f : figures) {
        if (!f.cents || *f.cents != 0)
            return true;
        loses = loses || std::llround(cellNumber(f.col, f.row) * 100.0) != 0;
    }
    return !loses || AskYesNo(question, true);
}

void FrmBudget::writePlanned(const std::vector<PlannedFigure>& figures)
{
    struct {
        int col = 0, row = 0, count = 0;
        double value = 0;
    } refused;
    // The step is undone as a whole.
    vaSp1->openUndoStep();
    for (const PlannedFigure& f : figures) {
        if (!f.cents) {
            if (refused.count++ == 0)
                refused = {f.col, f.row, 1, f.refusedAs};
            continue;
        }
        const double figure = static_cast<double>(*f.cents) / 100.0;
        // A limit that cannot take the figure (a negative debit, say)
        // keeps its own and is reported.
        if (!vaSp1->setValue(f.col, f.row, figure)) {
            if (refused.count++ == 0)
                refused = {f.col, f.row, 1, figure};
            continue;
        }
        if (CyID > 1 && CyRate != 0.0)
            putFigure(f.col + 1, f.row, figure * CyRate);
    }
    // A lowest limit the step left above its highest (one it did not
    // write, or one of before) is lowered as typing it would be, so that
    // what the step leaves can always be saved.
    for (int r = 1; r <= vaSp1->maxRows(); ++r)
        for (const LimitPair& pair : LimitPairs)
            checkPair(pair.highest, r);
    markChanged();
    if (refused.count > 0)
        reportOutOfRange(refused.col, refused.row, refused.value, refused.count - 1);
}

}  // namespace budget
