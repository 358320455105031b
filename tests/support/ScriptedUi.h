#pragma once
// A Ui seam for tests: records every message box and dialog and answers from
// a script. Install with ScriptedUi ui; (installs itself, uninstalls at scope end).

#include "base/Ui.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

class ScriptedUi : public Ui {
public:
    struct Message {
        QString text;
        QString caption;
        Buttons buttons;
        Icon icon;
        Answer defaultButton;
    };

    ScriptedUi();
    ~ScriptedUi() override;

    // Answers for the next message boxes, in order; when none is queued the
    // answer is the box's default button.
    void queueAnswer(Answer a) { answers_.append(a); }
    // Names for the next file dialogs (empty string: cancel). A save dialog
    // adds its default suffix to a name without an extension, as the real one does.
    void queueFileName(const QString& name) { fileNames_.append(name); }
    // Handlers for the next dialog runs: they may fill the dialog's controls
    // and return the result (QDialog::Accepted or Rejected). Without one a
    // dialog is cancelled, unless its "acceptsAsPreset" property is set.
    void queueDialog(std::function<int(QDialog&)> handler) { dialogs_.append(std::move(handler)); }
    // Actions run while the next boxes with a live text are "shown" (events
    // that arrive during a real box); the recorded text is the one the box
    // shows last.
    void queueWhileShown(std::function<void()> action) { whileShown_.append(std::move(action)); }

    QList<Message> messages;
    QStringList fileDialogCaptions;
    // The folder each file dialog was started in, in order.
    QStringList fileDialogFolders;
    // Filters and options of every save dialog, in order.
    QStringList saveFilters;
    QList<SaveOptions> saveOptions;
    QStringList dialogTitles;

    QStringList messageTexts() const;
    void clear();

    Answer messageBox(const QString& text, const QString& caption, Buttons buttons, Icon icon,
                      Answer defaultButton) override;
    Answer liveMessageBox(LiveText& text, const QString& caption, Buttons buttons, Icon icon,
                          Answer defaultButton) override;
    QString openFileName(QWidget* parent, const QString& caption, const QString& directory,
                         const QString& filter) override;
    QString saveFileName(QWidget* parent, const QString& caption, const QString& directory,
                         const QString& filter, const SaveOptions& options = SaveOptions()) override;
    int execDialog(QDialog& dialog) override;

private:
    QList<Answer> answers_;
    QStringList fileNames_;
    QList<std::function<int(QDialog&)>> dialogs_;
    QList<std::function<void()>> whileShown_;
};
