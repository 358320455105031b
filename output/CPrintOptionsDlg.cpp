/*
 * Shows the print options for editing and stores them back when they are valid. The constructor
 * fills the widgets from the view's columns and the options. The OK button runs store, which first
 * parses the margin fields and only then touches the options, so a rejected margin leaves them
 * unchanged. The arrays of grid buttons and margin fields tie the two methods together: an index
 * must mean the same choice in both.
 */
#include "output/CPrintOptionsDlg.h"

#include "base/DialogParts.h"
#include "base/Ui.h"
#include "output/CColumnCheckList.h"
#include "res/Strings.h"
#include "table/CRowvexView.h"
#include "table/TextCodec.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

// Keeps references to the view and the options for store, so both must outlive the dialog.
CPrintOptionsDlg::CPrintOptionsDlg(const CRowvexView& view, PrintOptions& options, QWidget* parent)
    : QDialog(parent), view_(view), options_(options)
{
    setObjectName(QStringLiteral("dialog143"));
    setWindowTitle(tr("Параметры печати"));

    auto* fields = new QGroupBox(tr("Поля"), this);
    list_ = new CColumnCheckList(fields);
    auto* checkAll = new QPushButton(tr("Все"), fields);
    checkAll->setObjectName(QStringLiteral("button3"));
    auto* checkNone = new QPushButton(tr("Ни одного"), fields);
    checkNone->setObjectName(QStringLiteral("button4"));
    auto* fieldButtons = new QHBoxLayout;
    fieldButtons->addWidget(checkAll);
    fieldButtons->addWidget(checkNone);
    auto* fieldsLayout = new QVBoxLayout(fields);
    fieldsLayout->addWidget(list_);
    fieldsLayout->addLayout(fieldButtons);

    auto* records = new QGroupBox(tr("Записи"), this);
    all_ = new QRadioButton(tr("Все"), records);
    all_->setObjectName(QStringLiteral("radio1040"));
    selected_ = new QRadioButton(tr("Выбранные"), records);
    selected_->setObjectName(QStringLiteral("radio1041"));
    onePerPage_ = new QCheckBox(tr("Одна запись"), records);
    onePerPage_->setObjectName(QStringLiteral("check1059"));
    lineNumbers_ = new QCheckBox(tr("Номера строк"), records);
    lineNumbers_->setObjectName(QStringLiteral("check1060"));
    auto* recordsLayout = new QVBoxLayout(records);
    recordsLayout->addWidget(all_);
    recordsLayout->addWidget(selected_);
    recordsLayout->addWidget(onePerPage_);
    recordsLayout->addWidget(lineNumbers_);

    // A parent of its own makes these radio buttons a separate exclusive group; a choice here
    // leaves the one between all and selected records alone.
    auto* grid = new QGroupBox(tr("Сетка"), this);
    auto* gridLayout = new QVBoxLayout(grid);
    // QT_TR_NOOP only marks the texts for translation; tr() in the loop looks them up. The order
    // fixes the indexes: 0 no grid, 1 lines, 2 bands, as store reads them.
    const char* gridTexts[3] = {QT_TR_NOOP("Нет"), QT_TR_NOOP("Строки"), QT_TR_NOOP("Серый")};
    for (int i = 0; i < 3; ++i) {
        grid_[i] = new QRadioButton(tr(gridTexts[i]), grid);
        grid_[i]->setObjectName(QStringLiteral("radio%1").arg(1056 + i));
        gridLayout->addWidget(grid_[i]);
    }

    auto* margins = new QGroupBox(tr("Отступы"), this);
    auto* marginsLayout = new QFormLayout(margins);
    const char* marginTexts[4] = {QT_TR_NOOP("Верх (строк)"), QT_TR_NOOP("Слева (символов)"), QT_TR_NOOP("Низ (строк)"),
                                  QT_TR_NOOP("Справа (символов)")};
    // Same order as marginTexts: top, left, bottom, right. store assigns values[0] to values[3] by
    // this order, so a change here must be made there too.
    const int marginValues[4] = {options.printTopMargin, options.printLeftMargin, options.printBottomMargin,
                                 options.printRightMargin};
    for (int i = 0; i < 4; ++i) {
        margins_[i] = new QLineEdit(QString::number(marginValues[i]), margins);
        margins_[i]->setObjectName(QStringLiteral("edit%1").arg(1000 + i));
        // Limits the length, not the value: "-5" still fits, so store checks the range.
        margins_[i]->setMaxLength(3);
        marginsLayout->addRow(tr(marginTexts[i]), margins_[i]);
    }

    const auto [ok, cancel] = makeOkCancel(this);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);

    auto* right = new QVBoxLayout;
    right->addWidget(records);
    right->addWidget(grid);
    right->addWidget(margins);
    auto* top = new QHBoxLayout;
    top->addWidget(fields, 1);
    top->addLayout(right);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(buttons);

    QStringList titles;
    for (int p = 0; p < view.columnCount(); ++p)
        titles << view.displayText(view.columnTitle(p));
    list_->setTitles(titles);
    // Only positions that have a flag are set; store has the same double bound.
    for (int p = 0; p < view.columnCount() && p < ColumnFlags::Size; ++p)
        list_->setChecked(p, options.printColumns.at(p));
    list_->scrollToTop();
    (options.printSelectedOnly ? selected_ : all_)->setChecked(true);
    onePerPage_->setChecked(options.printOnePerPage);
    lineNumbers_->setChecked(options.printLineNumbers);
    // Set by hand because toggled is emitted only on a change, and its connection is made further
    // down. Without this line a dialog opened with one record per page would offer line numbers.
    lineNumbers_->setEnabled(!options.printOnePerPage);
    // A value other than Lines or Bands selects button 0. Bands, for example, gives 2, and store
    // turns a checked grid_[2] back into Bands.
    const int g = options.printGrid == PrintOptions::Lines ? 1 : options.printGrid == PrintOptions::Bands ? 2 : 0;
    grid_[g]->setChecked(true);

    connect(onePerPage_, &QCheckBox::toggled, this, [this](bool on) { lineNumbers_->setEnabled(!on); });
    connect(checkAll, &QPushButton::clicked, this, [this] { list_->setAllChecked(true); });
    connect(checkNone, &QPushButton::clicked, this, [this] { list_->setAllChecked(false); });
    // OK is tied to store and not to accept, so that a bad margin can keep the dialog open.
    connect(ok, &QPushButton::clicked, this, &CPrintOptionsDlg::store);
}

void CPrintOptionsDlg::store()
{
    // The margins are collected here first, since a later field may still fail after earlier ones
    // have passed.
    int values[4];
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        // Spaces around the number are allowed: " 7 " gives 7. An empty field or "1a" clears ok.
        values[i] = margins_[i]->text().trimmed().toInt(&ok);
        if (!ok || values[i] < 0 || values[i] > PrintOptions::MaxMargin) {
            // Stops at the first bad field, in the order top, left, bottom, right, and selects its
            // text so that typing replaces it.
            showMessage(Strings::text(Strings::PrintMarginsInvalid));
            margins_[i]->setFocus();
            margins_[i]->selectAll();
            return;
        }
    }
    // From here on nothing can fail, so the options are stored as a whole.
    for (int p = 0; p < view_.columnCount() && p < ColumnFlags::Size; ++p)
        options_.printColumns.set(p, list_->isChecked(p));
    options_.printSelectedOnly = selected_->isChecked();
    options_.printGrid = grid_[1]->isChecked() ? PrintOptions::Lines
        : grid_[2]->isChecked()               ? PrintOptions::Bands
                                              : PrintOptions::NoGrid;
    options_.printOnePerPage = onePerPage_->isChecked();
    // The check mark is stored even while the box is disabled, so the choice is back once one
    // record per page is turned off.
    options_.printLineNumbers = lineNumbers_->isChecked();
    options_.printTopMargin = values[0];
    options_.printLeftMargin = values[1];
    options_.printBottomMargin = values[2];
    options_.printRightMargin = values[3];
    accept();
}
