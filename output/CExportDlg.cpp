/*
 * Builds the export dialog and turns its state into export settings. The constructor lays out the
 * widgets and fills them from the view's columns and the current options. The export button leads
 * to chooseFile, which asks for a file name, then writes the choices back and accepts. List rows
 * and column flags share one index, the display position, so the view must keep its columns while
 * the dialog is open.
 */
#include "output/CExportDlg.h"

#include "base/Ui.h"
#include "output/CColumnCheckList.h"
#include "table/CRowvexView.h"
#include "table/TextCodec.h"

#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

// The view and the options are held by reference until chooseFile uses them, so both must outlive
// the dialog.
CExportDlg::CExportDlg(const CRowvexView& view, ExportOptions& options, QWidget* parent)
    : QDialog(parent), view_(view), options_(options)
{
    // Object names don't depend on translation, so findChild can tell the "Все" button from the
    // radio button with the same text.
    setObjectName(QStringLiteral("dialog134"));
    setWindowTitle(tr("Экспорт"));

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

    // The radio buttons share this box as parent, so Qt keeps them exclusive and chooseFile needs
    // to look at selected_ alone.
    auto* records = new QGroupBox(tr("Записи"), this);
    all_ = new QRadioButton(tr("Все"), records);
    all_->setObjectName(QStringLiteral("radio1040"));
    selected_ = new QRadioButton(tr("Выбранные"), records);
    selected_->setObjectName(QStringLiteral("radio1041"));
    auto* recordsLayout = new QVBoxLayout(records);
    recordsLayout->addWidget(all_);
    recordsLayout->addWidget(selected_);
    recordsLayout->addStretch();

    auto* exportButton = new QPushButton(tr("Экспорт"), this);
    exportButton->setObjectName(QStringLiteral("button1"));
    exportButton->setDefault(true);
    auto* cancel = new QPushButton(tr("Отмена"), this);
    cancel->setObjectName(QStringLiteral("button2"));
    auto* buttons = new QVBoxLayout;
    buttons->addWidget(exportButton);
    buttons->addWidget(cancel);
    buttons->addStretch();

    auto* right = new QVBoxLayout;
    right->addWidget(records);
    right->addLayout(buttons);
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(fields, 1);
    layout->addLayout(right);

    QStringList titles;
    for (int p = 0; p < view.columnCount(); ++p)
        titles << view.displayText(view.columnTitle(p));
    list_->setTitles(titles);
    // A column at position ColumnFlags::Size or beyond has no flag: its check mark is neither set
    // here nor stored by chooseFile.
    for (int p = 0; p < view.columnCount() && p < ColumnFlags::Size; ++p)
        list_->setChecked(p, options.exportColumns.at(p));
    list_->scrollToTop();
    (options.exportSelectedOnly ? selected_ : all_)->setChecked(true);

    connect(checkAll, &QPushButton::clicked, this, [this] { list_->setAllChecked(true); });
    connect(checkNone, &QPushButton::clicked, this, [this] { list_->setAllChecked(false); });
    // Goes to chooseFile rather than accept, so giving up on the file name returns the user to
    // this dialog.
    connect(exportButton, &QPushButton::clicked, this, &CExportDlg::chooseFile);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

QString CExportDlg::fileFilter()
{
    // Both cases: names on this system are case-sensitive.
    return QStringLiteral("CSV File (*.CSV *.csv);;Excel File (*.XLS *.xls);;Excel Workbook (*.XLSX *.xlsx);;"
                          "HTML File (*.HTML *.html);;"
                          "TEXT File (*.TXT *.txt);;XML File (*.XML *.xml);;All File (*)");
}

void CExportDlg::chooseFile()
{
    Ui::SaveOptions options;
    options.defaultSuffix = QStringLiteral("CSV");
    options.confirmOverwrite = false; // the export command asks its own question
    const QString name = Ui::instance().saveFileName(nullptr, windowTitle(), startFolder_, fileFilter(), options);
    // No name: the dialog stays open, with path_, extension_ and the options as they were.
    if (name.isEmpty())
        return;
    path_ = QFileInfo(name).absoluteFilePath();
    // The text after the last dot, in the case it was typed: "a.b.Csv" gives "Csv".
    extension_ = QFileInfo(name).suffix();
    for (int p = 0; p < view_.columnCount() && p < ColumnFlags::Size; ++p)
        options_.exportColumns.set(p, list_->isChecked(p));
    options_.exportSelectedOnly = selected_->isChecked();
    accept();
}
