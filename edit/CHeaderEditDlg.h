#pragma once
// The header edit dialog: the column titles in display order, with buttons
// to add, rename, duplicate and delete a column and to move one left or right.

#include <QDialog>

class ColumnCommands;
class CRowvexView;
class QListWidget;
class QPushButton;

class CHeaderEditDlg : public QDialog {
    Q_OBJECT
public:
    CHeaderEditDlg(CRowvexView& view, ColumnCommands& commands, QWidget* parent = nullptr);

    QListWidget* list() const { return list_; }
    QPushButton* button(int id) const;
    // The list position kept across refreshes.
    int position() const { return position_; }
    void setPosition(int position);

    void refresh();
    void addColumn();
    void renameColumn();
    void duplicateColumn();
    void deleteColumn();
    void moveUp();
    void moveDown();

private:
    int selectedPosition() const;
    void swapPositions(int a, int b);

    CRowvexView& view_;
    ColumnCommands& commands_;
    QListWidget* list_ = nullptr;
    QPushButton* add_ = nullptr;
    QPushButton* rename_ = nullptr;
    QPushButton* duplicate_ = nullptr;
    QPushButton* delete_ = nullptr;
    QPushButton* up_ = nullptr;
    QPushButton* down_ = nullptr;
    QPushButton* close_ = nullptr;
    int position_ = 0;
};
