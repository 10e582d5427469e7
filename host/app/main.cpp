// budget-host: the general-ledger client that the budget component runs in.

#include <QApplication>
#include <QEventLoop>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPixmap>
#include <QString>
#include <QTimer>
#include <QWidget>

#include <cstdlib>
#include <iostream>
#include <memory>
#include <stdexcept>

#include "app/AccountList.h"
#include "app/BudgetFiles.h"
#include "app/ChartCommand.h"
#include "app/ReportCommand.h"
#include "app/ReportTool.h"
#include "app/Client.h"
#include "app/Commands.h"
#include "app/Settings.h"
#include "automation/Error.h"
#include "chart/BudgetChart.h"
#include "report/ReportFiles.h"
#include "report/qt/ReportPdf.h"
#include "services/ClientMessages.h"
#include "services/SharedProperties.h"
#include "forms/Window.h"
#include "forms/qt/QtToolkit.h"
#include "store/Ledger.h"

namespace {

// Saves a picture of the first window once the window system has shown and
// painted it and closes that window; then closes every window that opens
// after it, so that a picture run never waits for a person. A message box runs
// a modal loop over the window it speaks for: the box is pictured (when it is
// the first window), its text written to standard error and the box answered
// as the Escape key would; the window beneath it is never closed while the
// box runs. Answers a flag that is set once a message box was answered (the
// window asked for did not open as it should) or the picture could not be
// written (one of the ledger's own files is refused as every file is).
std::shared_ptr<bool> screenshotWhenShown(forms::qt::QtToolkit& tk, const store::Ledger& ledger,
                                          const std::string& file)
{
    auto answered = std::make_shared<bool>(false);
    auto* timer = new QTimer(qApp);
    timer->setInterval(800);
    auto pictured = std::make_shared<bool>(false);
    const auto picture = [&ledger, file, pictured, answered](QWidget& widget, const std::string& caption) {
        if (*pictured)
            return;
        *pictured = true;
        // The kind of picture from the name's ending, as the name alone would tell it.
        const QByteArray kind = QFileInfo(QString::fromStdString(file)).suffix().toLatin1();
        const QPixmap shot = widget.grab();
        try {
            report::writeOutsideLedger(ledger, file, [&](const std::string& temporary) {
                if (kind.isEmpty() || !shot.save(QString::fromStdString(temporary), kind.constData()))
                    throw report::FileError("cannot write " + file);
            });
            std::cout << "saved a picture of \"" << caption << "\" to " << file << "\n";
        } catch (const report::FileError& e) {
            std::cerr << "budget-host: " << e.what() << "\n";
            *answered = true;
        }
    };
    QObject::connect(timer, &QTimer::timeout, [&tk, picture, answered] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            picture(*box, box->windowTitle().toStdString());
            std::cerr << "budget-host: message: " << box->text().toStdString() << "\n";
            *answered = true;
            box->reject();
            return;
        }
        forms::Window* window = forms::activeWindow();
        if (!window)
            return;
        if (QWidget* widget = tk.widgetOf(*window))
            picture(*widget, window->caption());
        window->unload();
    });
    timer->start();
    return answered;
}

int runWindows(const host::Settings& settings, int argc, char** argv)
{
    if (settings.command == "open" && settings.args.size() != 1) {
        std::cerr << "budget-host: open needs one account number\n";
        return 2;
    }
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("budget-host"));
    forms::qt::QtToolkit tk;
    forms::ScopedToolkit use(tk);
    try {
        host::Client client(settings);
        tk.useLanguage(client.chinese());
        host::registerBudgetChart();
        host::registerBudgetFiles([](const report::Table& table, const std::string& file) {
            return report::writeTablePdf(table, QString::fromStdString(file));
        });
        struct ChartClosed {
            ~ChartClosed() { host::closeChartWindow(); }
        } chartClosed;
        std::shared_ptr<bool> answeredMessage;
        if (!settings.screenshot.empty())
            answeredMessage = screenshotWhenShown(tk, client.ledger(), settings.screenshot);
        if (settings.command == "open") {
            client.openBudget(settings.args[0]);
        } else {
            auto list = std::make_shared<host::AccountList>(client);
            host::installReportTool(*list, client, tk);
            list->showModal();
        }
        return answeredMessage && *answeredMessage ? 1 : 0;
    } catch (const host::ClientError& e) {
        std::cerr << "budget-host: " << e.what() << "\n";
    } catch (const automation::Error& e) {
        std::cerr << "budget-host: error " << e.number() << ": " << e.description() << "\n";
    } catch (const std::exception& e) {
        // A failure of the ledger (a damaged file, a lost server) or of
        // reading a value from it.
        std::cerr << "budget-host: " << e.what() << "\n";
    }
    return 1;
}

}  // namespace

int main(int argc, char** argv)
{
    host::Settings settings;
    try {
        settings = host::parseArguments(argc, argv);
    } catch (const std::invalid_argument& e) {
        std::cerr << "budget-host: " << e.what() << "\n\n" << host::usage();
        return 2;
    }
    // In a Chinese session every line budget-host writes is looked up in the
    // client's catalogue of messages.
    const std::string language = settings.lang.empty() ? host::LangInfo::currentLanguage() : settings.lang;
    host::TranslatedStream chineseOut(std::cout, language);
    host::TranslatedStream chineseErr(std::cerr, language);
    const std::string& c = settings.command;
    if (c == "help") {
        std::cout << host::ClientMessages(language)(host::usage());
        return 0;
    }
    if (settings.db.empty()) {
        std::cerr << "budget-host: " << host::noLedgerMessage() << "\n";
        return 1;
    }
    if (const int refused = host::signOn(settings, std::cerr); refused != 0)
        return refused;
    if (c == "init")
        return host::runInit(settings, std::cout, std::cerr);
    if (c == "demo")
        return host::runDemo(settings, std::cout, std::cerr);
    if (c == "import")
        return host::runImport(settings, std::cout, std::cerr);
    if (c == "accounts")
        return host::runAccounts(settings, std::cout, std::cerr);
    if (c == "export-budgets")
        return host::runExportBudgets(settings, std::cout, std::cerr);
    if (c == "import-budgets")
        return host::runImportBudgets(settings, std::cout, std::cerr);
    if (c == "copy-budgets")
        return host::runCopyBudgets(settings, std::cout, std::cerr);
    if (c == "users")
        return host::runUsers(settings, std::cout, std::cerr);
    if (c == "spread")
        return host::runSpread(settings, std::cout, std::cerr);
    if (c == "profiles")
        return host::runProfiles(settings, std::cout, std::cerr);
    if (c == "history")
        return host::runHistory(settings, std::cout, std::cerr);
    if (c == "post")
        return host::runPost(settings, std::cout, std::cerr);
    if (c == "check")
        return host::runCheck(settings, std::cout, std::cerr);
    if (c == "approval")
        return host::runApproval(settings, std::cout, std::cerr);
    if (c == "control")
        return host::runControl(settings, std::cout, std::cerr);
    if (c == "settings")
        return host::runLedgerSettings(settings, std::cout, std::cerr);
    if (c == "chart") {
        // The picture needs no display: draw off screen unless told otherwise.
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        QApplication app(argc, argv);
        return host::runChart(settings, std::cout, std::cerr);
    }
    if (c == "report") {
        // The PDF is drawn off screen; CSV and XLSX need no Qt at all.
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        QGuiApplication app(argc, argv);
        return host::runReport(settings, std::cout, std::cerr);
    }
    if (c == "open" || c.empty())
        return runWindows(settings, argc, argv);
    std::cerr << "budget-host: unknown command " << c << "\n\n" << host::ClientMessages(language)(host::usage());
    return 2;
}
