#pragma once
// Dialog 186: the one-based number of the record to go to.

#include <QDialog>

class QLineEdit;

class CGoToRecordDlg : public QDialog {
    Q_OBJECT
public:
    explicit CGoToRecordDlg(QWidget* parent = nullptr);

    QString numberText() const;
    // The number as a signed decimal integer: a text that is no number (digits
    // followed by anything else included) reads as 0, and values beyond the integer range saturate (so they never wrap
    // into a valid record number).
    int number() const;

private:
    QLineEdit* edit_ = nullptr;
};
