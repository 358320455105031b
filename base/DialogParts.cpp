/*
 * Makes the buttons and check boxes as children of the dialog or parent passed in, so Qt deletes
 * them with it; adding them to a layout and connecting OK are left to the caller.
 */
#include "base/DialogParts.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDialog>
#include <QPushButton>

DialogButtons makeOkCancel(QDialog* dialog)
{
    auto* ok = new QPushButton(QCoreApplication::translate("DialogParts", "ОК"), dialog);
    ok->setObjectName(QStringLiteral("button1"));
    ok->setDefault(true);
    auto* cancel = new QPushButton(QCoreApplication::translate("DialogParts", "Отмена"), dialog);
    cancel->setObjectName(QStringLiteral("button2"));
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    return {ok, cancel};
}

QCheckBox* makeCheckBox(QWidget* parent, const QString& text, int id, bool checked)
{
    auto* box = new QCheckBox(text, parent);
    // An id of 12 gives the name check12.
    box->setObjectName(QStringLiteral("check%1").arg(id));
    box->setChecked(checked);
    return box;
}
