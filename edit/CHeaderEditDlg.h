#pragma once
// The header edit dialog: the column titles in display order, with buttons
// to add, rename, duplicate and delete a column and to move one left or right.
// Its own widgets change in the window's turn (table/ViewTurn.h): what they
// show is made first, so memory that runs out in a button's work is told and
// leaves the table and the list as they were.

#include <QDialog>
#include <QStringList>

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

    // The list shown again; false when memory ran out (told).
    bool refresh();
    void addColumn();
    void renameColumn();
    void duplicateColumn();
    void deleteColumn();
    void moveUp();
    void moveDown();

private:
    int selectedPosition() const;
    // The titles in display order, with the room the view takes checked
    // free; false when memory ran out (told).
    bool titles(QStringList& out) const;
    // Shows them, in the window's turn.
    void showTitles(const QStringList& titles);
    void moveBy(int delta);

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
