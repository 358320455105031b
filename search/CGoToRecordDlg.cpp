/*
 * Asks for a record number and reads it strictly from one edit. OK closes the dialog without
 * checking the text; the caller judges it afterwards through number(), or numberText() for the
 * text as typed.
 */
#include "search/CGoToRecordDlg.h"

#include "base/DialogParts.h"
#include "sort/Compare.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

CGoToRecordDlg::CGoToRecordDlg(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("dialog186"));
    setWindowTitle(tr("Перейти к записи"));

    auto* label = new QLabel(tr("Номер :"), this);
    edit_ = new QLineEdit(this);
    edit_->setObjectName(QStringLiteral("edit1000"));
    label->setBuddy(edit_);

    const auto [ok, cancel] = makeOkCancel(this);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);

    auto* row = new QHBoxLayout;
    row->addWidget(label);
    row->addWidget(edit_, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    auto* top = new QVBoxLayout(this);
    top->addLayout(row);
    top->addLayout(buttons);
}

QString CGoToRecordDlg::numberText() const
{
    return edit_->text();
}

// A result of 0 stands for an unusable text as well as for a typed zero.
int CGoToRecordDlg::number() const
{
    // The whole text is the number: "5abc" is no number, not 5 (blanks
    // around it are forgiven, as they cannot be seen in the edit).
    const std::string bytes = edit_->text().trimmed().toStdString();
    // Skips one sign, so "+7" is checked from its second character. An empty text and a lone sign
    // have nothing left and give 0.
    std::size_t p = bytes.empty() || (bytes[0] != '+' && bytes[0] != '-') ? 0 : 1;
    if (p == bytes.size())
        return 0;
    for (; p < bytes.size(); ++p) {
        if (bytes[p] < '0' || bytes[p] > '9')
            return 0;
    }
    // Only digits after an optional sign get here, so the leading number is the whole text.
    return parseLeadingInt(bytes);
}
