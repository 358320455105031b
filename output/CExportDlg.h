#pragma once
// The export dialog: the columns to export (by display position), all or the
// selected records, and the file, chosen by its own save dialog from the
// dialog's "Экспорт" button. The choices are stored in the options only when
// a file was chosen.

#include "output/ExportOptions.h"

#include <QDialog>
#include <QString>

class CColumnCheckList;
class CRowvexView;
class QRadioButton;

class CExportDlg : public QDialog {
    Q_OBJECT
public:
    CExportDlg(const CRowvexView& view, ExportOptions& options, QWidget* parent = nullptr);

    // The save dialog's filter.
    static QString fileFilter();

    QString path() const { return path_; }
    // The chosen name's extension without the dot; empty when it has none.
    QString extension() const { return extension_; }

    // Where the save dialog starts; empty: its own choice.
    void setStartFolder(const QString& folder) { startFolder_ = folder; }

    CColumnCheckList* columnList() const { return list_; }
    QRadioButton* allRecords() const { return all_; }
    QRadioButton* selectedRecords() const { return selected_; }

    // The "Экспорт" button: asks for the file, stores and closes on a choice.
    void chooseFile();

private:
    const CRowvexView& view_;
    ExportOptions& options_;
    CColumnCheckList* list_;
    QRadioButton* all_;
    QRadioButton* selected_;
    QString startFolder_;
    QString path_;
    QString extension_;
};
