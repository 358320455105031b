#pragma once
// The column name dialog: the name for a column to add, rename or duplicate,
// or the title of the column to delete. OK carries the operation out through
// the handler and closes only when it was done; an empty name or one the
// handler refuses keeps the dialog open.

#include <QDialog>
#include <functional>

class QLineEdit;
class QPushButton;

class CColumnNameDlg : public QDialog {
    Q_OBJECT
public:
    enum Mode { Rename = 1, Add = 2, Delete = 3, Duplicate = 4 };
    // The handler gets the typed name and returns whether the operation was done.
    CColumnNameDlg(Mode mode, const QString& title, std::function<bool(const QString&)> carryOut,
                   QWidget* parent = nullptr);

    Mode mode() const { return mode_; }
    QLineEdit* nameEdit() const { return edit_; }
    QPushButton* okButton() const { return ok_; }
    QPushButton* cancelButton() const { return cancel_; }

    void accept() override;

private:
    Mode mode_;
    std::function<bool(const QString&)> carryOut_;
    QLineEdit* edit_ = nullptr;
    QPushButton* ok_ = nullptr;
    QPushButton* cancel_ = nullptr;
};
