// budget-host: the general-ledger client that the budget component runs in.

#include <iostream>
#include <stdexcept>

#include "app/Commands.h"
#include "app/Settings.h"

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
    if (c == "open" || c.empty()) {
        std::cerr << "budget-host: Budget.BudgetSet is not registered\n";
        return 1;
    }
    std::cerr << "budget-host: unknown command " << c << "\n\n" << host::usage();
    return 2;
}
