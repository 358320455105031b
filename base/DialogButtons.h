#pragma once
// The OK and Cancel buttons most dialogs end with.

class QDialog;
class QPushButton;

struct DialogButtons {
    QPushButton* ok;
    QPushButton* cancel;
};

// OK is the default button; Cancel rejects the dialog. What OK does is the
// dialog's own (most accept, some check their boxes first). Both carry the
// object names the dialog tests find them by.
DialogButtons makeOkCancel(QDialog* dialog);
