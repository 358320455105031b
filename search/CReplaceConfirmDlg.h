#pragma once
// Dialog 185: one occurrence shown in its whole record, one line per column
// in display order, the occurrence marked; the buttons answer with their ids
// (3 replace, 5 replace all, 4 skip, 6 skip field, 2 cancel).

#include "table/TextCodec.h"

#include <QDialog>
#include <string>
#include <string_view>
#include <vector>

class QLineEdit;

class CReplaceConfirmDlg : public QDialog {
    Q_OBJECT
public:
    struct Occurrence {
        int recordNumber = 0; // one-based
        std::vector<std::string> titles; // display order
        std::vector<std::string> fields; // display order, the current field as it stands
        int position = 0; // display position of the field worked on
        std::size_t offset = 0; // byte range marked in that field
        std::size_t length = 0;
        std::string search;
        bool pattern = false;
        std::string replacement;
        // What the bytes above are written in: the document's encoding.
        text::Encoding encoding;
    };

    explicit CReplaceConfirmDlg(const Occurrence& occurrence, QWidget* parent = nullptr);
    ~CReplaceConfirmDlg() override;

    // The box of the field worked on.
    QLineEdit* fieldBox() const { return box_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QLineEdit* box_ = nullptr;
    int columns_ = 0;
};
