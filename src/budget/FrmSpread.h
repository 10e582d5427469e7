#pragma once

// The spread dialog: a year's amount spread over the periods of one budget
// limit (or of a highest and lowest pair) by a proportion: equal periods,
// last year's actual figures, last year's budget, or a named profile of the
// ledger. The editor fills its lists, shows it modally and reads the
// entries when it answers "OK" in its tag (Cancel and the close box leave
// "CANCEL" or nothing). A line under the periods says how the shares become
// the limits of the measure chosen: a balance limit adds them up onto the
// balance carried into the first period, any other limit takes its share.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "forms/Buttons.h"
#include "forms/DropDownList.h"
#include "forms/Label.h"
#include "forms/TextBox.h"
#include "forms/Window.h"

namespace budget {

class FrmSpread final : public forms::Window {
public:
    static constexpr int DesignWidth = 6720;
    static constexpr int DesignHeight = 3690;

    FrmSpread();

    std::shared_ptr<forms::Label> lblMeasure;
    std::shared_ptr<forms::DropDownList> cboMeasure;
    std::shared_ptr<forms::Label> lblAmount;
    std::shared_ptr<forms::TextBox> txtAmount;
    std::shared_ptr<forms::Label> lblBasis;
    std::shared_ptr<forms::DropDownList> cboBasis;
    std::shared_ptr<forms::Label> lblPeriods;
    std::shared_ptr<forms::DropDownList> cboFrom;
    std::shared_ptr<forms::Label> lblTo;
    std::shared_ptr<forms::DropDownList> cboTo;
    std::shared_ptr<forms::Label> lblRule;
    std::shared_ptr<forms::CommandButton> btnOk;
    std::shared_ptr<forms::CommandButton> btnCancel;

    // The amount as typed, in cents; nothing for a text that is no amount of
    // at most two decimals within the range of a figure.
    std::optional<long long> amountCents() const;

    // Set by the editor before the dialog is shown: which entries of the
    // measure list are balance limits (their limits add the shares up), and
    // the balance carried into each period as the editor shows amounts
    // (period 1 first).
    std::vector<bool> addsUp;
    std::vector<std::string> carried;
    // Shows in lblRule how the shares become the limits of the measure and
    // first period chosen.
    void showRule();

private:
    // Widens the lists to their longest entries, and the dialog with them.
    void fitLists();
    void design();
    void formLoad();
    void btnOkClick();
};

// A typed amount in cents: a number with "." before at most two decimals
// (an exponent is allowed, as the grid allows it), within the range of a
// figure; nothing for anything else.
std::optional<long long> typedAmountCents(std::string_view text);

}  // namespace budget
