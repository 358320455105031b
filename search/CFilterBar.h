#pragma once
// The filter bar under the column headers: one text box and one filter
// button per column, kept under their sections as they move, resize and
// scroll. A text counts as changed when its editing ends (Enter, leaving the
// box) or after the change delay without further typing.

#include <QPointer>
#include <QString>
#include <QWidget>
#include <vector>

class CRowvexHeader;
class QAbstractItemModel;
class QLineEdit;
class QTimer;
class QToolButton;

class CFilterBar : public QWidget {
    Q_OBJECT
public:
    static constexpr int DefaultDelay = 60000; // ms
    // Characters of a filter text that are used.
    static constexpr int MaxUsed = 127;

    CFilterBar(CRowvexHeader* header, QAbstractItemModel* model);
    ~CFilterBar() override;

    // Shows the bar under the sections (reserving its room) or hides it.
    void setShown(bool shown);
    void setChangeDelay(int ms);

    int columnCount() const { return int(edits_.size()); }
    // The text of a column (by column index) as used: its first 127 characters.
    QString text(int column) const;
    // Empties every text without reporting a change.
    void clearTexts();
    QLineEdit* edit(int column) const;
    QToolButton* button(int column) const;

signals:
    void textChanged(int column);
    void buttonClicked(int column);

protected:
    // Enter in a box ends its editing; it goes no further, to the table,
    // where it would open the record form.
    void keyPressEvent(QKeyEvent* event) override;

private:
    void rebuild();
    // Boxes for the model's columns first..last, inserted or removed there.
    void insertBoxes(int first, int last);
    void removeBoxes(int first, int last);
    void renumber();
    int columnOf(const QObject* box) const;
    void place();
    void edited(int column);
    void finished(int column);

    CRowvexHeader* header_;
    QAbstractItemModel* model_;
    std::vector<QLineEdit*> edits_;
    std::vector<QToolButton*> buttons_;
    std::vector<bool> dirty_;
    QTimer* delay_ = nullptr;
    int delayedColumn_ = -1;
};
