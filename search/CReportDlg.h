#pragma once
// Dialog 153: up to three conditions (field, operator, text, comparison
// kind) and how they are joined.

#include "search/ReportQuery.h"

#include <QDialog>

class CRowvexView;
class QComboBox;
class QLineEdit;
class QRadioButton;

class CReportDlg : public QDialog {
    Q_OBJECT
public:
    CReportDlg(const CRowvexView& view, const ReportSettings& settings, QWidget* parent = nullptr);

    // The conditions as the controls stand; an unused condition's column is
    // the column count.
    ReportSettings settings() const;
    // Closes only when every text can be written in the document's encoding.
    void accept() override;

private:
    const CRowvexView& view_;
    QComboBox* field_[3] = {};
    QComboBox* op_[3] = {};
    QLineEdit* text_[3] = {};
    QComboBox* type_[3] = {};
    QRadioButton* and12_ = nullptr;
    QRadioButton* or12_ = nullptr;
    QRadioButton* and23_ = nullptr;
    QRadioButton* or23_ = nullptr;
};
