#pragma once
// "Открыть с параметрами": before a file is read, its first lines shown as a
// table, split live with the encoding, delimiter and quote the user chooses.
// The detected ones are preselected and named; with detection ticked the load
// finds the form out itself (as the preview shows it), else it takes the
// chosen one as given.

#include "table/DocumentFormat.h"
#include "table/FormatGuess.h"

#include <QDialog>
#include <QString>
#include <string>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QTableWidget;

class COpenOptionsDlg : public QDialog {
    Q_OBJECT
public:
    // The lines of the file the preview shows (the header line included).
    static constexpr int PreviewLines = 50;

    // Reads the start of the file at path and preselects what detection finds.
    explicit COpenOptionsDlg(const QString& path, QWidget* parent = nullptr);

    // Preselects an open document's own form instead (reading it again); detection
    // stays ticked only when the document's form was all found out.
    void preset(const DocumentFormat& form);

    // What the load takes as given: nothing while detection is ticked.
    LoadOptions options() const;
    // False when the file could not be read (its start is not shown).
    bool isReadable() const { return readable_; }

    QComboBox* encodingBox() const { return encoding_; }
    QComboBox* delimiterBox() const { return delimiter_; }
    QComboBox* quoteBox() const { return quote_; }
    QCheckBox* detectBox() const { return detect_; }
    QLabel* detectedLabel() const { return detected_; }
    QTableWidget* preview() const { return preview_; }
    QPushButton* okButton() const { return ok_; }

private:
    // Chooses the entries of the encoding, delimiter and quote.
    void select(const QByteArray& encoding, const csv::Dialect& dialect);
    // The dialect the boxes say; false when the delimiter is no separator.
    bool chosenDialect(csv::Dialect& dialect) const;
    // Splits the first lines again as the boxes say.
    void refresh();
    // The user changed a box: the chosen form applies, not detection.
    void chosenByHand();
    // The start of the file as the table would hold it in that encoding
    // (UTF-16 read into UTF-8, as loading reads it).
    std::string textIn(const text::Encoding& encoding) const;

    std::string head_;
    bool complete_ = false;
    bool readable_ = false;
    csv::FormatGuess guess_;
    QByteArray guessedEncoding_;
    csv::Dialect defaults_;
    char header_ = ':'; // the header delimiter the preselection gave
    bool selecting_ = false;
    QComboBox* encoding_;
    QComboBox* delimiter_;
    QComboBox* quote_;
    QCheckBox* detect_;
    QLabel* detected_;
    QTableWidget* preview_;
    QPushButton* ok_ = nullptr;
};
