#pragma once
// The form of a copy written by "Save as": its encoding (UTF-8 with or
// without the byte-order mark, or a single-byte code page) and its line ends.

#include "table/DocumentFormat.h"

#include <QDialog>

class QComboBox;

class CFileFormatDlg : public QDialog {
    Q_OBJECT
public:
    // Starts from the document's own form.
    explicit CFileFormatDlg(const DocumentFormat& current, QWidget* parent = nullptr);

    // The chosen form (separators and the rest as given).
    DocumentFormat chosen() const;

    QComboBox* encodingBox() const { return encoding_; }
    QComboBox* lineEndBox() const { return lineEnd_; }

private:
    DocumentFormat base_;
    QComboBox* encoding_;
    QComboBox* lineEnd_;
};
