/*
 * Shows the given titles in a list and reports the choice as a row number, which indexes the same
 * title list the caller passed in. Activating a row and pressing OK both end in accept(); Cancel
 * ends in reject().
 */
#include "app/CWindowListDlg.h"

#include "res/Strings.h"

#include <QDialogButtonBox>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

CWindowListDlg::CWindowListDlg(const QStringList& titles, int current, QWidget* parent)
    : QDialog(parent)
{
    setWindowTitle(Strings::text(Strings::SelectWindow));
    list_ = new QListWidget(this);
    list_->setObjectName(QStringLiteral("windows"));
    // Window titles are file names: shown as they are.
    list_->addItems(titles);
    // An index outside the list, such as -1 for no active window, selects nothing here.
    if (current >= 0 && current < titles.size())
        list_->setCurrentRow(current);
    connect(list_, &QListWidget::itemActivated, this, &QDialog::accept);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(tr("ОК"));
    buttons->button(QDialogButtonBox::Cancel)->setText(tr("Отмена"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(list_);
    layout->addWidget(buttons);
    resize(360, 300);
}

int CWindowListDlg::chosen() const
{
    // The row is readable after Cancel too, so the dialog's result has to be checked before this
    // index is used.
    return list_->currentRow();
}
