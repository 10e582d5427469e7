#pragma once

// File dialogs that tell a file's kind by its name alone.
//
// A dialog that lists a folder usually reads each file's first bytes to
// tell its kind. In a process that holds a ledger file open, reading and
// closing that file (or its log) drops every lock the process holds on it:
// the system keeps one set of locks per process and file, and any close of
// the file ends them. Another program could then take the ledger for
// unused and remove its write-ahead log. So the dialogs of this process are
// Qt's own (a desktop's dialog may run in the process and read as well),
// with icons and kinds that come from the names.

#include <QFileDialog>
#include <QString>

namespace forms::qt {

// Gives dialog icons and kinds told by name; the provider lives as long as
// the process.
void tellKindsByName(QFileDialog& dialog);

// The file to save to that a person chose in such a dialog, or an empty
// text when they cancelled. filters as QFileDialog takes them ("PNG (*.png)",
// several separated by ";;"); selectedFilter receives the one chosen.
QString chooseFileToSave(QWidget* parent, const QString& caption, const QString& suggested, const QString& filters,
                         QString* selectedFilter = nullptr);

}  // namespace forms::qt
