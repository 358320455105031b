#pragma once
// The delimiters dialog: the data delimiter, the header delimiter and the
// quote character. With a document active it shows and sets that document's
// separators for saving, and "also as the default" sets the program's too;
// without one it sets the program's, which new and opened documents take.

#include "table/CsvCodec.h"

#include <QDialog>
#include <QFont>
#include <functional>

class QCheckBox;
class QLineEdit;

class CDelimitersDlg : public QDialog {
    Q_OBJECT
public:
    // forDocument: a document is active (the check box is shown).
    CDelimitersDlg(const csv::Dialect& current, bool forDocument, QWidget* parent = nullptr);

    csv::Dialect dialect() const { return result_; }
    bool alsoAsDefault() const;

    QLineEdit* dataEdit() const { return edits_[0]; }
    QLineEdit* headerEdit() const { return edits_[1]; }
    QLineEdit* quoteEdit() const { return edits_[2]; }
    QCheckBox* defaultBox() const { return default_; }

    // The rules of OK: both delimiters set and different, the quote (when
    // set) different from both. Only the first character of each text counts.
    static bool valid(const QString& data, const QString& header, const QString& quote, csv::Dialect* out);

    // Asked on OK with valid separators: false keeps the dialog open (the
    // user declined separators that would spoil an open table).
    void setConfirmation(std::function<bool(const csv::Dialect&)> confirm) { confirm_ = std::move(confirm); }

public slots:
    void accept() override;

private:
    QLineEdit* edits_[3] = {};
    QCheckBox* default_ = nullptr;
    csv::Dialect result_;
    QFont font_;
    std::function<bool(const csv::Dialect&)> confirm_;
};
