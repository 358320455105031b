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
    if (Ui::instance().execDialog(dialog) != QDialog::Accepted)
        return 0;
    const QString path = dialog.path();
    if (QFileInfo::exists(path)) {
        const Ui::Answer a = Ui::instance().messageBox(
            Strings::format(Strings::text(Strings::FileExists), {path}), Strings::text(Strings::Export), Ui::YesNo,
            Ui::Warning, Ui::AnswerNo);
        if (a != Ui::AnswerYes)
            return 0;
    }
    return output::exportTable(view_, options, path, output::exportFormatFor(path));
}
