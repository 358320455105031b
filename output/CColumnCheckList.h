#pragma once
// The column list of the export and print-options dialogs: a multiple-
// selection list whose items are drawn as check boxes, a selected item being
// a checked one. Clicking an item toggles it.

#include <QListWidget>

class CColumnCheckList : public QListWidget {
    Q_OBJECT
public:
    explicit CColumnCheckList(QWidget* parent = nullptr);

    void setTitles(const QStringList& titles);
    bool isChecked(int row) const;
    void setChecked(int row, bool checked);
    // Checks or clears every item; the list keeps its scroll position.
    void setAllChecked(bool checked);
};
