/*
 * Writes one account's current-year chart as a PNG. Argument problems are checked before the
 * ledger opens and return 2. The account, currency and --items pairs are resolved into a
 * KeyRecord, and lookup failures print a message and return 1. The key's figures, with the chosen
 * measure, become ChartData, which is drawn at 1200 by 750 into writeOutsideLedger's temporary
 * file.
 */
#include "app/ChartCommand.h"

#include <QSize>
#include <QString>

#include <iostream>

#include "app/Commands.h"
#include "chart/ChartWindow.h"
#include "report/ReportFiles.h"
#include "services/ChartData.h"
#include "services/ClientTexts.h"
#include "services/SharedProperties.h"
#include "store/Ledger.h"

namespace host {

int runChart(const Settings& s, std::ostream& out, std::ostream& err)
{
    if (s.args.size() != 1) {
        err << "budget-host: chart needs one account number\n";
        return 2;
    }
    if (s.png.empty()) {
        err << "budget-host: chart needs --png FILE, the picture to write\n";
        return 2;
    }
    const auto measure = chartMeasureNamed(s.measure.empty() ? "balance" : s.measure);
    if (!measure) {
        err << "budget-host: --measure is balance, debit or credit, not " << s.measure << "\n";
        return 2;
    }
    return guardedCommand(err, [&] {
        auto ledger = store::openLedger(s.db);
        const auto account = ledger->accountByNumber(s.args[0]);
        if (!account) {
            err << "budget-host: there is no account " << s.args[0] << " in the ledger " << ledger->displayUrl()
                << "\n";
            return 1;
        }
        // The currency defaults to the account's own. With --currency, -1 marks "not found" and
        // the last matching number wins. An account kept in one currency refuses any other
        // currency.
        int currencyId = account->currencyId;
        if (!s.currency.empty()) {
            currencyId = -1;
            for (const auto& c : ledger->currencies())
                if (c.number == s.currency)
                    currencyId = c.id;
            if (currencyId < 0) {
                err << "budget-host: there is no currency " << s.currency << " in the ledger\n";
                return 1;
            }
            if (account->currencyId != store::kAllCurrencies && account->currencyId != currencyId) {
                err << "budget-host: the account " << account->number << " is not kept in " << s.currency << "\n";
                return 1;
            }
        }
        store::KeyRecord key;
        key.FAccountID = account->id;
        key.FCurrencyID = currencyId;
        // KeyRecord takes the item class id as text, paired with the item id.
        for (const store::ItemPair& pair : itemsOf(*ledger, s.items))
            key.Items.emplace_back(std::to_string(pair.classId), pair.itemId);
        // --lang chooses the texts; without it, LangInfo's current language is used.
        const ClientTexts texts(s.lang.empty() ? LangInfo::currentLanguage() : s.lang, "chart");
        const int year = ledger->fiscal().currentYear;
        const std::string subject = chartSubject(*ledger, key, year, texts);
        const ChartData data = chartData(ledger->figures(key), *measure);
        report::writeOutsideLedger(*ledger, s.png, [&](const std::string& temporary) {
            if (!writeChartPng(data, subject, texts, QString::fromStdString(temporary), QSize(1200, 750)))
                throw report::FileError("cannot write " + s.png);
        });
        out << "saved the chart of " << account->number << " to " << s.png << "\n";
        return 0;
    });
}

}  // namespace host
