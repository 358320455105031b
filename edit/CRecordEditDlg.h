#pragma once
// Dialog 136: one record as a form, one labelled line per column in display
// order, with Apply, Previous and Next; a new record is appended by its first
// store. The dialog holds the record itself, not its row number, so a re-sort
// between stores leaves it on the same record.

#include "table/RecordModel.h"

#include <QDialog>
#include <QPoint>
#include <QString>
#include <string>
#include <vector>

class CRowvexView;
class QCheckBox;
class QLabel;
class QLineEdit;
class QScrollArea;

class CRecordEditDlg : public QDialog {
    Q_OBJECT
public:
    // row -1: a new record.
    CRecordEditDlg(CRowvexView& view, int row, QWidget* parent = nullptr);

    // The row of the record edited, -1 while a new record is not stored.
    int row() const;
    QLineEdit* editBox(int position) const { return edits_.at(std::size_t(position)); }
    QCheckBox* resortBox() const { return resort_; }
    QScrollArea* form() const { return scroll_; }

    // Any field's text differs from what was loaded.
    bool fieldsChanged() const;
    // The buttons' actions. ok() leaves the dialog open when storing a new
    // record failed.
    void ok();
    void apply();
    void previous();
    void next();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void load();
    // False when a new record could not be inserted, or a typed character
    // is one the document's encoding cannot hold, or memory ran out
    // (messages shown): nothing is stored then and the dialog stays with the
    // texts.
    bool store();
    bool storeFields();
    void focusBox(int position);
    void setTitle();
    void step(int delta);

    CRowvexView& view_;
    RecordModel::RecordId id_ = RecordModel::NoRecord;
    // Per display position: what was loaded, as bytes and as shown.
    std::vector<std::string> stored_;
    std::vector<QString> shown_;
    std::vector<QLabel*> labels_;
    std::vector<QLineEdit*> edits_;
    QCheckBox* resort_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    QPoint dragFrom_;
    bool dragging_ = false;
};
