#pragma once
// Dialog 187: one field in a multi-line box, with steps to the previous and
// next field (in display order, wrapping) and record. Each step stores first.

#include "table/RecordModel.h"

#include <QDialog>
#include <string>

class CRowvexView;
class FieldEditing;
class QPlainTextEdit;

class CFieldEditDlg : public QDialog {
    Q_OBJECT
public:
    CFieldEditDlg(CRowvexView& view, FieldEditing& editing, int row, int column, QWidget* parent = nullptr);

    int row() const { return row_; }
    int column() const { return column_; }
    QPlainTextEdit* editBox() const { return edit_; }

    // The buttons' actions. store() is false when the text was refused (a
    // character the document's encoding cannot hold): the dialog then stays
    // where it is, with the text.
    bool store();
    void previousField();
    void nextField();
    void previousRecord();
    void nextRecord();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void load();
    void stepField(int delta);
    void stepRecord(int delta);
    // Follows the record if a change moved it while the dialog was open.
    void findRow();

    CRowvexView& view_;
    FieldEditing& editing_;
    int row_;
    int column_;
    RecordModel::RecordId id_ = RecordModel::NoRecord;
    std::string before_;
    QString shown_;
    QPlainTextEdit* edit_ = nullptr;
};
