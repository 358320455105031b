/*
 * Shows a file's properties as one block of selectable text above an OK button. The constructor
 * calls describe() once, which asks the file system through QFileInfo and fills a text template,
 * so the window does not follow later changes to the file.
 */
#include "document/CFilePropertiesDlg.h"

#include "res/Strings.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// "rwxr-x---" for owner, group and others.
QString permissionText(QFileDevice::Permissions p)
{
    // The order of this table is the order of the letters in the result. A right that is not set
    // gives a dash, so the text is nine characters long whatever is set: owner read and write plus
    // group read gives "rw-r-----".
    const struct {
        QFileDevice::Permission flag;
        char letter;
    } bits[] = {{QFileDevice::ReadOwner, 'r'},  {QFileDevice::WriteOwner, 'w'}, {QFileDevice::ExeOwner, 'x'},
                {QFileDevice::ReadGroup, 'r'},  {QFileDevice::WriteGroup, 'w'}, {QFileDevice::ExeGroup, 'x'},
                {QFileDevice::ReadOther, 'r'},  {QFileDevice::WriteOther, 'w'}, {QFileDevice::ExeOther, 'x'}};
    QString out;
    for (const auto& b : bits)
        out += p.testFlag(b.flag) ? QChar(b.letter) : QChar(u'-');
    return out;
}

} // namespace

QString CFilePropertiesDlg::describe(const QString& path)
{
    const QFileInfo info(path);
    // A fixed locale, so the digit grouping of the size does not depend on the system's settings.
    const QLocale russian(QLocale::Russian, QLocale::Russia);
    // A file gone since it was opened shows its name and folder only.
    const bool there = info.exists();
    // The values go in by position: those of a missing file are passed empty, not left out.
    return Strings::format(
        Strings::text(Strings::FilePropertiesText),
        {info.fileName(), QDir::toNativeSeparators(info.absolutePath()),
         there ? russian.toString(info.size()) : QString(),
         there ? info.lastModified().toString(QStringLiteral("dd.MM.yyyy HH:mm:ss")) : QString(),
         there ? permissionText(info.permissions()) : QString()});
}

CFilePropertiesDlg::CFilePropertiesDlg(const QString& path, QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("filePropertiesDialog"));
    setWindowTitle(Strings::text(Strings::FilePropertiesCaption));
    text_ = new QLabel(this);
    text_->setTextFormat(Qt::PlainText); // a file name is data, never markup
    text_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    text_->setText(describe(path));
    auto* ok = new QPushButton(tr("ОК"), this);
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(text_);
    layout->addLayout(buttons);
    setMinimumWidth(360);
}
