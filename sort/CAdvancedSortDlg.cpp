/*
 * Fills three pairs of combo boxes and a check box from the view's present sort state, then
 * reports what the user left in them. The constructor only reads the view; the accessors read the
 * widgets, so a caller runs the dialog and queries it before it is destroyed. List indexes carry
 * the meaning: a column entry's index is its display position, and a kind entry's index is its
 * sort code less one.
 */
#include "sort/CAdvancedSortDlg.h"

#include "res/Strings.h"
#include "table/CRowvexView.h"
#include "table/TextCodec.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

CAdvancedSortDlg::CAdvancedSortDlg(const CRowvexView& view, QWidget* parent)
    : QDialog(parent)
    , columns_(view.columnCount())
{
    setObjectName(QStringLiteral("dialog135"));
    setWindowTitle(tr("Расширенная сортировка"));

    // Only marked for translation here; tr() looks the text up when each label is built.
    static const char* const keyLabels[3] = {QT_TR_NOOP("Первый ключ"), QT_TR_NOOP("Второй ключ"),
                                             QT_TR_NOOP("Третий ключ")};
    QStringList titles;
    for (int p = 0; p < columns_; ++p)
        titles.append(text::toDisplay(view.columnTitle(p)));
    QStringList kinds;
    // Codes start at 1 and NoSort (8) is left out, since an unused key is expressed through the
    // column list.
    for (int t = 1; t <= 7; ++t)
        kinds.append(Strings::sortTypeText(t));

    auto* grid = new QGridLayout;
    for (int k = 0; k < 3; ++k) {
        auto* label = new QLabel(tr(keyLabels[k]), this);
        label->setTextFormat(Qt::PlainText);
        QComboBox* column = new QComboBox(this);
        column->setObjectName(QStringLiteral("combo%1").arg(1005 + k));
        column->addItems(titles);
        QComboBox* type = new QComboBox(this);
        type->setObjectName(QStringLiteral("combo%1").arg(1008 + k));
        type->addItems(kinds);
        label->setBuddy(column);

        const int position = view.sortKeyPosition(k);
        // The first key has no none entry: without a present key it offers position 0, or no
        // selection when the table has no columns.
        if (k == 0) {
            column->setCurrentIndex(position >= 0 ? position : (columns_ > 0 ? 0 : -1));
        } else {
            // The second and third keys may stay unused.
            column->addItem(Strings::listEntry(Strings::None));
            // The none entry follows the columns, so its index equals columns_: with 5 columns it
            // is 5.
            column->setCurrentIndex(position >= 0 ? position : columns_);
        }
        const int code = view.sortKeys().type[k];
        // A code outside 1..7 shows as the first kind, General.
        type->setCurrentIndex(code >= 1 && code <= 7 ? code - 1 : 0);

        grid->addWidget(label, 0, k);
        grid->addWidget(column, 1, k);
        grid->addWidget(type, 2, k);
        columnCombo_[k] = column;
        typeCombo_[k] = type;
    }

    reverse_ = new QCheckBox(tr("Реверс"), this);
    reverse_->setObjectName(QStringLiteral("check1052"));
    reverse_->setChecked(view.sortKeys().reversed);

    auto* sortButton = new QPushButton(tr("Сортировка"), this);
    sortButton->setObjectName(QStringLiteral("button1"));
    sortButton->setDefault(true);
    auto* closeButton = new QPushButton(tr("Закрыть"), this);
    closeButton->setObjectName(QStringLiteral("button2"));
    connect(sortButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(closeButton, &QPushButton::clicked, this, &QDialog::reject);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(reverse_);
    buttons->addStretch(1);
    buttons->addWidget(sortButton);
    buttons->addWidget(closeButton);

    auto* top = new QVBoxLayout(this);
    top->addLayout(grid);
    top->addLayout(buttons);
}

int CAdvancedSortDlg::keyPosition(int k) const
{
    if (k < 0 || k > 2)
        return -1;
    const int index = columnCombo_[k]->currentIndex();
    // With 5 columns, index 5 (none) and index -1 (no selection) both give -1.
    return index >= 0 && index < columns_ ? index : -1;
}

int CAdvancedSortDlg::keyType(int k) const
{
    if (k < 0 || k > 2)
        return 1;
    const int index = typeCombo_[k]->currentIndex();
    return index >= 0 ? index + 1 : 1;
}

bool CAdvancedSortDlg::reversed() const
{
    return reverse_->isChecked();
}
