#pragma once
// The in-place editor laid over one cell of the table. It only edits text and
// remembers how the edit ended; FieldEditing stores the text and decides where
// the next edit opens.

#include <QLineEdit>

class CCellEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit CCellEdit(QWidget* parent);

    // The field as it was shown when the edit opened: the text is stored only
    // when it differs from this (so bytes the display cannot show survive).
    void start(const QString& shownText);
    QString shownText() const { return shown_; }
    // The text to store: line breaks typed or pasted become spaces.
    QString editedText() const;
    bool isEdited() const { return editedText() != shown_; }

    // Cleared by Esc: losing the focus then stores nothing.
    bool commit() const { return commit_; }
    void setCommit(bool on) { commit_ = on; }
    // The key that ended the edit and the modifiers held with it.
    int lastKey() const { return lastKey_; }
    bool shiftHeld() const { return shift_; }
    bool ctrlHeld() const { return ctrl_; }
    // Ends the edit: hands the focus back to the table, which stores.
    void finish();
    bool hasEnded() const { return ended_; }

signals:
    // The edit ends (focus lost for whatever reason). Emitted once; the editor
    // hides itself and is deleted later, never inside its own focus handler.
    void finished(CCellEdit* editor);

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void end();

    QString shown_;
    bool commit_ = true;
    bool ended_ = false;
    int lastKey_ = 0;
    bool shift_ = false;
    bool ctrl_ = false;
};
