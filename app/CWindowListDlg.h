#pragma once
// The list of every open window, for the Window menu's entry past its nine
// numbered windows: the chosen one is activated.

#include <QDialog>
#include <QStringList>

class QListWidget;

class CWindowListDlg : public QDialog {
    Q_OBJECT
public:
    // titles in the Window menu's order; current: the active window's index.
    CWindowListDlg(const QStringList& titles, int current, QWidget* parent = nullptr);

    QListWidget* list() const { return list_; }
    // The chosen window's index, or -1.
    int chosen() const;

private:
    QListWidget* list_ = nullptr;
};
