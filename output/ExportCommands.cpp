/*
 * Runs the export command from the dialog to the finished file. The dialog fills the options and
 * yields a path, the path's extension picks the format, and each question that follows can still
 * end the command with 0 before anything is written. The delimiter check builds its own selection
 * from the same options that the export then uses, so both look at the same columns and records.
 */
#include "output/ExportCommands.h"

#include "base/Ui.h"
#include "output/CExportDlg.h"
#include "output/ExportDriver.h"
#include "res/Strings.h"
#include "table/CRowvexView.h"

#include <QFileInfo>

void ExportCommands::runCommand(int id)
{
    if (id == ExportId)
        exportCommand();
}

int ExportCommands::exportCommand()
{
    // Preset every time: more than one selected record suggests exporting them.
    options.exportSelectedOnly = view_.selectedCount() > 1;
    CExportDlg dialog(view_, options, &view_);
    dialog.setStartFolder(folder_.start(view_.windowFilePath()));
    if (Ui::instance().execDialog(dialog) != QDialog::Accepted)
        return 0;
    const QString path = dialog.path();
    // Noted before the questions, so declining one of them does not take it back.
    folder_.chosen(path);
    const output::ExportFormat format = output::exportFormatFor(path);
    if (format == output::ExportFormat::Csv && !confirmDelimiterInFields())
        return 0;
    if (QFileInfo::exists(path)) {
        const Ui::Answer a = Ui::instance().messageBox(
            Strings::format(Strings::text(Strings::FileExists), {path}), Strings::text(Strings::Export), Ui::YesNo,
            Ui::Warning, Ui::AnswerNo);
        if (a != Ui::AnswerYes)
            return 0;
    }
    return output::exportTable(view_, options, path, format);
}

bool ExportCommands::confirmDelimiterInFields() const
{
    if (view_.delimiter(DelimiterKind::Quote) != 0)
        return true; // such fields are quoted
    const char d = view_.delimiter(DelimiterKind::Data);
    const output::ExportSelection s = output::exportSelection(view_, options);
    const output::ExportedByte hit = output::firstExportedHolding(view_, s, d);
    // A negative index means no hit. Otherwise it counts exported columns, not table columns: with
    // columns 2 and 5 exported, index 1 is column 5.
    if (hit.index < 0)
        return true;
    const QString title = view_.displayText(s.titles[std::size_t(hit.index)]);
    const QString delimiter(QChar::fromLatin1(d));
    // A negative row marks a title. Record rows count from 0 and are shown from 1.
    const QString question = hit.row < 0
        ? Strings::format(Strings::text(Strings::ExportDelimiterInTitle), {title, delimiter})
        : Strings::format(Strings::text(Strings::ExportDelimiterInField),
                          {QString::number(hit.row + 1), title, delimiter});
    return Ui::instance().messageBox(question, Strings::text(Strings::Export), Ui::YesNo, Ui::Warning, Ui::AnswerNo)
        == Ui::AnswerYes;
}
