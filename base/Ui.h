#pragma once
// The seam every modal interaction goes through: message boxes, file dialogs
// and dialog runs. The application installs the real one; tests install a
// scripted one that records what was asked and gives the answers they want.

#include <QString>
#include <functional>
#include <utility>

class QDialog;
class QWidget;

// How the save dialog behaves beyond its caption, folder and filter.
struct SaveFileOptions {
    // Appended (after a dot) to a name typed without an extension.
    QString defaultSuffix;
    // Off: the dialog asks nothing about an existing file, because the
    // caller asks its own question (no second overwrite question).
    bool confirmOverwrite = true;
};

// The text of a message box that may still grow while the box is shown (a
// list that later events add to). Whoever shows the box keeps it and calls
// setText; the shown box follows at once.
class LiveText {
public:
    explicit LiveText(QString text = QString()) : text_(std::move(text)) {}
    const QString& text() const { return text_; }
    void setText(const QString& text)
    {
        text_ = text;
        if (follower_)
            follower_(text_);
    }
    // The seam's side: called with each new text while the box is shown.
    void setFollower(std::function<void(const QString&)> follower) { follower_ = std::move(follower); }

private:
    QString text_;
    std::function<void(const QString&)> follower_;
};

class Ui {
public:
    enum Buttons { Ok, OkCancel, YesNo, YesNoCancel };
    enum Icon { NoIcon, Warning, Information, Question, Critical };
    enum Answer { AnswerOk = 1, AnswerCancel = 2, AnswerYes = 6, AnswerNo = 7 };

    virtual ~Ui() = default;

    // Text is always shown as plain text: it may carry field contents.
    virtual Answer messageBox(const QString& text, const QString& caption, Buttons buttons,
                              Icon icon, Answer defaultButton) = 0;
    // The same with a text that may change while the box is shown.
    virtual Answer liveMessageBox(LiveText& text, const QString& caption, Buttons buttons, Icon icon,
                                  Answer defaultButton)
    {
        return messageBox(text.text(), caption, buttons, icon, defaultButton);
    }
    // Empty result: cancelled.
    virtual QString openFileName(QWidget* parent, const QString& caption, const QString& directory,
                                 const QString& filter) = 0;
    using SaveOptions = SaveFileOptions;
    virtual QString saveFileName(QWidget* parent, const QString& caption, const QString& directory,
                                 const QString& filter, const SaveOptions& options = SaveOptions()) = 0;
    // Runs the dialog modally; returns QDialog::Accepted or Rejected.
    virtual int execDialog(QDialog& dialog) = 0;

    // The installed seam (the real one unless a test installed another).
    static Ui& instance();
    // Installs a seam (not owned); nullptr restores the real one.
    static void install(Ui* ui);
};

// Shortcut for the common case: caption defaults to the application title,
// NoIcon is shown as the warning icon.
Ui::Answer showMessage(const QString& text, Ui::Buttons buttons = Ui::Ok, Ui::Icon icon = Ui::Warning,
                       const QString& caption = QString(), Ui::Answer defaultButton = Ui::AnswerOk);

// The window a message box or dialog belongs to: the active window while it
// is shown; else the window of the focus widget; else the visible main
// window. A dialog that has just closed is hidden but may still be reported
// active until the window system says otherwise: a box parented to it would
// give the focus back to a window that is gone, and the keyboard would reach
// no window at all.
QWidget* modalOwner();
// Gives the activation back to a window once a modal run over it has ended
// (a window that is no longer shown is left alone).
void reactivate(QWidget* window);

// The real seam on Qt's dialogs.
class QtUi : public Ui {
public:
    Answer messageBox(const QString& text, const QString& caption, Buttons buttons, Icon icon,
                      Answer defaultButton) override;
    Answer liveMessageBox(LiveText& text, const QString& caption, Buttons buttons, Icon icon,
                          Answer defaultButton) override;
    QString openFileName(QWidget* parent, const QString& caption, const QString& directory,
                         const QString& filter) override;
    QString saveFileName(QWidget* parent, const QString& caption, const QString& directory,
                         const QString& filter, const SaveOptions& options = SaveOptions()) override;
    int execDialog(QDialog& dialog) override;
};
