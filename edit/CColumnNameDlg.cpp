/*
 * Asks for a column name, or shows the one to be deleted, and runs the caller's operation while
 * the dialog is still open. The mode sets the caption, the initial text and the default button;
 * accept() then passes the name to the handler and closes only on success.
 */
#include "edit/CColumnNameDlg.h"

#include "res/Strings.h"
#include "table/ViewTurn.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

CColumnNameDlg::CColumnNameDlg(Mode mode, const QString& title, std::function<bool(const QString&)> carryOut,
                               QWidget* parent)
    : QDialog(parent)
    , mode_(mode)
    , carryOut_(std::move(carryOut))
{
    setObjectName(QStringLiteral("dialog183"));
    int verb = Strings::Rename;
    switch (mode) {
    case Rename: verb = Strings::Rename; break;
    case Add: verb = Strings::Add; break;
    case Delete: verb = Strings::Delete; break;
    case Duplicate: verb = Strings::Duplicate; break;
    }
    setWindowTitle(Strings::text(verb) + QLatin1Char(' ') + Strings::text(Strings::Column));

    auto* label = new QLabel(tr("Наименование колонки:"), this);
    edit_ = new QLineEdit(this);
    edit_->setObjectName(QStringLiteral("edit1000"));
    // A new column starts with an empty field, so OK does nothing until a name is typed.
    if (mode != Add)
        edit_->setText(title);
    ok_ = new QPushButton(tr("ОК"), this);
    cancel_ = new QPushButton(tr("Отмена"), this);
    connect(ok_, &QPushButton::clicked, this, &CColumnNameDlg::accept);
    connect(cancel_, &QPushButton::clicked, this, &CColumnNameDlg::reject);
    if (mode == Delete) {
        // Enter cancels a deletion.
        edit_->setReadOnly(true);
        cancel_->setDefault(true);
    } else {
        ok_->setDefault(true);
    }

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok_);
    buttons->addWidget(cancel_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(label);
    layout->addWidget(edit_);
    layout->addLayout(buttons);
    setMinimumWidth(320);
}

// Overrides QDialog's slot, so a refused name returns before the base class closes the dialog, and
// the typed text stays for another try.
void CColumnNameDlg::accept()
{
    const QString name = edit_->text();
    if (name.isEmpty())
        return;
    // Without a handler the dialog just closes as accepted, and the caller can read the name from
    // nameEdit().
    if (carryOut_ && !carryOut_(name))
        return;
    // Done: closing is the window's turn.
    ViewTurn turn;
    QDialog::accept();
}
