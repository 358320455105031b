#pragma once
// The print options dialog: the columns to print, all or the selected
// records, one record per page or a grid with optional line numbers, the
// grid's look and the page margins. OK stores into the options; margins outside 0..99 keep the dialog open.

#include "output/PrintOptions.h"

#include <QDialog>

class CColumnCheckList;
class CRowvexView;
class QCheckBox;
class QLineEdit;
class QRadioButton;

class CPrintOptionsDlg : public QDialog {
    Q_OBJECT
public:
    CPrintOptionsDlg(const CRowvexView& view, PrintOptions& options, QWidget* parent = nullptr);

    CColumnCheckList* columnList() const { return list_; }

    // OK: stores and closes, unless a margin is not a whole number in range.
    void store();

private:
    const CRowvexView& view_;
    PrintOptions& options_;
    CColumnCheckList* list_;
    QRadioButton* all_;
    QRadioButton* selected_;
    QCheckBox* onePerPage_;
    QCheckBox* lineNumbers_;
    QRadioButton* grid_[3];
    QLineEdit* margins_[4]; // top, left, bottom, right (controls 1000..1003)
};
