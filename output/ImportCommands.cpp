#include "output/ImportCommands.h"

#include "base/FileFailure.h"
#include "base/Ui.h"
#include "base/WaitCursor.h"
#include "res/Strings.h"
#include "table/CRowvexView.h"
#include "table/CsvCodec.h"
#include "table/QtByteSource.h"
#include "table/RecordModel.h"

#include <QFile>
#include <QFileInfo>

void ImportCommands::runCommand(int id)
{
    if (id == ImportId)
        importCommand();
}

QString ImportCommands::fileFilter()
{
    return QStringLiteral("CSV Files (*.CSV *.csv);;All Files (*)");
}

void ImportCommands::importCommand()
{
    const QString path = Ui::instance().openFileName(nullptr, Strings::text(Strings::Import), QString(), fileFilter());
    if (!path.isEmpty())
        importFile(QFileInfo(path).absoluteFilePath());
}

int ImportCommands::importFile(const QString& path)
{
    QFile file(path);
    if (!openForReading(file))
        return -99;
    return importFrom(file, path);
}

int ImportCommands::importFrom(QIODevice& file, const QString& path)
{
    const int old = view_.rowCount();
    WaitCursor wait;

    // A header with another number of cells than the table has columns
    // usually means another kind of file: its lines would be cut or padded
    // to the table's columns. Asked before anything changes.
    {
        FileLineReader peek(file, path, file.size());
        std::string_view line;
        if (peek.reader().nextLine(line)) {
            const std::size_t n = csv::splitFields(line, view_.delimiter(1), view_.delimiter(3)).size();
            if (n <= std::size_t(CRowvexView::MaxColumns) && int(n) != view_.columnCount()) {
                const Ui::Answer a = Ui::instance().messageBox(
                    Strings::format(Strings::text(Strings::ImportColumnsDiffer),
                                    {path, QString::number(qulonglong(n)), QString::number(view_.columnCount())}),
                    Strings::text(Strings::Import), Ui::YesNo, Ui::Question, Ui::AnswerNo);
                if (a != Ui::AnswerYes)
                    return 0;
            }
        }
        if (peek.failed()) {
            showFileFailure(path, peek.errorString());
            return -99;
        }
    }
    if (!file.seek(0)) {
        showFileFailure(path, file.errorString());
        return -99;
    }

    // What a failed read restores.
    int keys[3];
    unsigned char types[3];
    std::copy(std::begin(view_.sortKeyColumn), std::end(view_.sortKeyColumn), keys);
    std::copy(std::begin(view_.sortKeyType), std::end(view_.sortKeyType), types);
    const bool reversed = view_.sortReversed;

    FileLineReader input(file, path, file.size());
    view_.beginBulkInsert();
    int r = view_.readHeader(input.reader(), false);
    if (r >= 0) {
        r = view_.readRecords(input.reader());
        view_.setModified(true);
    }
    view_.endBulkInsert();

    // A file that fails part-way is not half imported.
    if (input.failed()) {
        view_.recordModel()->removeRecords(old, view_.rowCount() - old);
        std::copy(keys, keys + 3, view_.sortKeyColumn);
        std::copy(types, types + 3, view_.sortKeyType);
        view_.sortReversed = reversed;
        view_.refreshHeaderImages();
        showFileFailure(path, input.errorString());
        return -99;
    }

    const int added = view_.rowCount() - old;
    Ui::instance().messageBox(
        Strings::format(QStringLiteral("%d %s"), {QString::number(added), Strings::text(Strings::RecordsAdded)}),
        Strings::text(Strings::Import), Ui::Ok, Ui::Information, Ui::AnswerOk);
    if (view_.rowCount() > 0 && r > 0 && added > 0) {
        view_.clearSelection();
        view_.selectRow(old);
    }
    return r;
}
