// budget-host: the general-ledger client that the budget component runs in.

#include <QApplication>
#include <QEventLoop>
#include <QPixmap>
#include <QString>
#include <QTimer>
#include <QWidget>

#include <cstdlib>
#include <iostream>
#include <memory>
#include <stdexcept>

#include "app/AccountList.h"
#include "app/Client.h"
#include "app/Commands.h"
#include "app/Settings.h"
#include "automation/Error.h"
#include "forms/Window.h"
#include "forms/qt/QtToolkit.h"

namespace {

// Saves a picture of the window that is active once the window system has
// shown and painted it, then closes that window.
void screenshotWhenShown(forms::qt::QtToolkit& tk, const std::string& file)
{
    QTimer::singleShot(800, [&tk, file] {
        forms::Window* window = forms::activeWindow();
        if (!window)
            return;
        if (QWidget* widget = tk.widgetOf(*window)) {
            if (widget->grab().save(QString::fromStdString(file)))
                std::cout << "saved a picture of \"" << window->caption() << "\" to " << file << "\n";
            else
                std::cerr << "budget-host: cannot write " << file << "\n";
        }
        window->unload();
    });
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
        if (!settings.screenshot.empty())
            screenshotWhenShown(tk, settings.screenshot);
        if (settings.command == "open") {
            client.openBudget(settings.args[0]);
        } else {
            auto list = std::make_shared<host::AccountList>(client);
            list->showModal();
        }
        return 0;
    } catch (const host::ClientError& e) {
        std::cerr << "budget-host: " << e.what() << "\n";
    } catch (const automation::Error& e) {
        std::cerr << "budget-host: error " << e.number() << ": " << e.description() << "\n";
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
    const std::string& c = settings.command;
    if (c == "help") {
        std::cout << host::usage();
        return 0;
    }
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
    if (c == "open" || c.empty())
        return runWindows(settings, argc, argv);
    std::cerr << "budget-host: unknown command " << c << "\n\n" << host::usage();
    return 2;
}
