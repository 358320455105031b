/*
 * Answers the program's message boxes, file dialogs and modal dialogs from queues a test fills
 * beforehand, and records what was asked. Constructing the object installs it as the Ui and
 * destroying it uninstalls it. A call records its arguments first, then takes the front of its
 * queue; an empty queue gives the default button, an empty file name or a rejected dialog. A
 * static initializer also redirects the state folder before main() runs.
 */
#include "support/ScriptedUi.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <cstdlib>
#include <string>

namespace {

// Every test program keeps its recovery journals in a folder of its own, never
// in the user's: set before any document exists.
const bool journalsIsolated = [] {
    // mkdtemp replaces the X's in place, hence a writable std::string instead of a QString.
    std::string folder = (QDir::tempPath() + QStringLiteral("/tabrix-test-state-XXXXXX")).toStdString();
    if (::mkdtemp(folder.data()))
        qputenv("XDG_STATE_HOME", QByteArray(folder.c_str()));
    return true;
}();

} // namespace

#include <QDialog>
#include <QFileInfo>

ScriptedUi::ScriptedUi()
{
    Ui::install(this);
}

ScriptedUi::~ScriptedUi()
{
    Ui::install(nullptr);
}

QStringList ScriptedUi::messageTexts() const
{
    QStringList out;
    for (const Message& m : messages)
        out.append(m.text);
    return out;
}

void ScriptedUi::clear()
{
    messages.clear();
    fileDialogCaptions.clear();
    fileDialogFolders.clear();
    saveFilters.clear();
    saveOptions.clear();
    dialogTitles.clear();
}

Ui::Answer ScriptedUi::messageBox(const QString& text, const QString& caption, Buttons buttons, Icon icon,
                                  Answer defaultButton)
{
    messages.append({text, caption, buttons, icon, defaultButton});
    if (!answers_.isEmpty())
        return answers_.takeFirst();
    return defaultButton;
}

Ui::Answer ScriptedUi::liveMessageBox(LiveText& text, const QString& caption, Buttons buttons, Icon icon,
                                      Answer defaultButton)
{
    // An index, not a reference: the action run below may show further boxes, which grow the list,
    // or call clear(), hence the range check in the follower.
    const qsizetype at = messages.size();
    messages.append({text.text(), caption, buttons, icon, defaultButton});
    text.setFollower([this, at](const QString& now) {
        if (at < messages.size())
            messages[at].text = now;
    });
    if (!whileShown_.isEmpty())
        whileShown_.takeFirst()();
    // Dropped before returning, so later changes of the text no longer reach the record.
    text.setFollower({});
    if (!answers_.isEmpty())
        return answers_.takeFirst();
    return defaultButton;
}

QString ScriptedUi::openFileName(QWidget*, const QString& caption, const QString& directory, const QString&)
{
    fileDialogCaptions.append(caption);
    fileDialogFolders.append(directory);
    return fileNames_.isEmpty() ? QString() : fileNames_.takeFirst();
}

QString ScriptedUi::saveFileName(QWidget*, const QString& caption, const QString& directory, const QString& filter,
                                 const SaveOptions& options)
{
    fileDialogCaptions.append(caption);
    fileDialogFolders.append(directory);
    saveFilters.append(filter);
    saveOptions.append(options);
    // With suffix "csv", "fresh" becomes "fresh.csv" while "a.txt" stays. Dots in the folder part
    // don't count.
    QString name = fileNames_.isEmpty() ? QString() : fileNames_.takeFirst();
    // As the real dialog does: a name without an extension gets the suffix.
    if (!name.isEmpty() && !options.defaultSuffix.isEmpty() && !QFileInfo(name).fileName().contains(u'.'))
        name += u'.' + options.defaultSuffix;
    return name;
}

int ScriptedUi::execDialog(QDialog& dialog)
{
    dialogTitles.append(dialog.windowTitle());
    if (dialogs_.isEmpty()) {
        // A follow-up dialog that only confirms its preset choices (the
        // save-as file form) goes through as it stands when nothing is queued.
        return dialog.property("acceptsAsPreset").toBool() ? QDialog::Accepted : QDialog::Rejected;
    }
    // Taken off the queue before it runs, so a dialog opened from inside the handler gets the next
    // one.
    auto handler = dialogs_.takeFirst();
    return handler(dialog);
}
