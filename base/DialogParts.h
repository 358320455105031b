#pragma once
// Pieces many dialogs are made of.

#include <QString>

class QCheckBox;
class QDialog;
class QPushButton;
class QWidget;

struct DialogButtons {
    QPushButton* ok;
    QPushButton* cancel;
};

// OK is the default button; Cancel rejects the dialog. What OK does is the
// dialog's own (most accept, some check their boxes first). Both carry the
// object names the dialog tests find them by.
DialogButtons makeOkCancel(QDialog* dialog);

// A check box named by its control id ("check<id>"), as the dialog tests find it.
QCheckBox* makeCheckBox(QWidget* parent, const QString& text, int id, bool checked);
