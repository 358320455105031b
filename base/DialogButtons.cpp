/*
 * Creates both buttons as children of the dialog, which therefore deletes them; placing them and
 * connecting OK is left to the caller.
 */
#include "base/DialogButtons.h"

#include <QDialog>
#include <QPushButton>

DialogButtons makeOkCancel(QDialog* dialog)
{
    auto* ok = new QPushButton(QStringLiteral("ОК"), dialog);
    ok->setObjectName(QStringLiteral("button1"));
    ok->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("Отмена"), dialog);
    cancel->setObjectName(QStringLiteral("button2"));
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    return {ok, cancel};
}
