#pragma once
// Where a file dialog of a document's command (import, export) starts: in
// the folder this command's dialog was last confirmed in for the document,
// else in the document's own folder, else in the folder the last such
// dialog of the program was confirmed in. The program's start folder is
// rarely where the user's files are.
//
// A command object holds one and asks it before each dialog:
//
//     const QString name = Ui::instance().openFileName(..., folder_.start(view.windowFilePath()), ...);
//     if (!name.isEmpty()) folder_.chosen(name);

#include <QString>

class DialogFolder {
public:
    // documentPath: the document's file, empty for a table never saved.
    // Empty when nothing is known (the dialog's own choice).
    QString start(const QString& documentPath) const;
    // Notes the folder of a file the user chose.
    void chosen(const QString& path);

private:
    QString last_;
};
