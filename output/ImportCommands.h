#pragma once
// The view's import command: the data lines of another CSV file appended to
// the table, split into the table's columns with the current delimiters by
// the same reading as loading. The file's header line is only counted.

#include "base/CommandTarget.h"
#include "base/DialogFolder.h"
#include "res/Commands.h"

#include "table/CsvCodec.h"
#include "table/TextCodec.h"

#include <QString>
#include <cstddef>
#include <string>
#include <string_view>

class CRowvexView;
class QIODevice;

class ImportCommands : public CommandTarget {
public:
    static constexpr int ImportId = Commands::Import;

    explicit ImportCommands(CRowvexView& view) : view_(view) {}

    bool hasCommand(int id) const override { return id == ImportId; }
    void runCommand(int id) override;

    // The open dialog, then importFile.
    void importCommand();
    // A LoadResult (table/LoadResult.h): CannotRead, the file could not be
    // opened or read (a read error part-way takes back every record this
    // import added); EmptyFile; TooManyColumns; Refused, a record holds a
    // character the table's encoding cannot hold (the message names it; the
    // table is unchanged); Declined, the user declined a header that does
    // not fit the table; OutOfMemory, memory ran out (the message shown, the
    // table unchanged); Loaded, imported. Every outcome but CannotRead,
    // Refused and Declined ends with the count message.
    // The file's separators and encoding are found out as an opened file's
    // (a file with a UTF-16 byte-order mark is read as its UTF-8 form); its
    // records are split with its separators into the table's columns,
    // converted to the table's encoding and added as one undoable step.
    int importFile(const QString& path);
    // The same on an open device; path names it in the messages.
    int importFrom(QIODevice& file, const QString& path);

    static QString fileFilter();

    // Forces the reading's workers and chunk size (0: as a load of the file
    // would take them), so that tests read small files in many chunks.
    void setReadSplit(unsigned threads, std::size_t chunkBytes)
    {
        readThreads_ = threads;
        readChunkBytes_ = chunkBytes;
    }

    // Bytes of one encoding in another (importing checks first that the
    // table's encoding holds every character).
    static std::string transcode(std::string_view bytes, const text::Encoding& from, const text::Encoding& to);

private:
    struct ImportForm {
        csv::Dialect dialect;
        text::Encoding encoding;
    };
    // The file's separators and encoding, as loading finds them out (or the
    // table's when finding out is off); skips a byte-order mark.
    ImportForm importForm(QIODevice& file) const;
    static std::size_t countCells(std::string_view line, char d, char q);

    CRowvexView& view_;
    DialogFolder folder_;
    unsigned readThreads_ = 0;
    std::size_t readChunkBytes_ = 0;
};
