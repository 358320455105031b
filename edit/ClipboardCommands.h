#pragma once
// Copy and paste of records under the program's own clipboard type. The view
// owns one; the document manager installs it.
//
// Payload (bytes, no terminating zero needed):
//
//     TabrixRecords 1 59 34 UTF-8\r\n      signature: name, version, D, Q
//     a;"b;c";d\r\n                        (decimal byte values, Q 0 = none),
//     ...                                  encoding of the field bytes
//
// then one line per record, fields in display order, joined with that D and
// Q (the table's quote, or '"' when it has none), each line ended by CR LF.
// Paste splits with the signature's D and Q, not with the target table's, and
// converts the fields to the target's encoding, so records move between
// tables of different dialects unchanged. Data of the type without a valid
// signature is not pasted.
//
// Beside it a copy offers text/plain for other programs: the same records as
// tab-separated UTF-8 lines, quoted as spreadsheets quote (SpreadsheetText.h).
// Text from another program (no records of ours on the clipboard) is pasted
// as records: split as spreadsheets write it, at tabs or, in text without
// one, at the table's delimiter, and converted into the table's encoding.
// While the in-place editor is open, both commands act on its text instead.

#include "base/CommandTarget.h"
#include "table/CsvCodec.h"
#include "table/Record.h"

#include <QByteArray>
#include <QString>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class CRowvexView;

// One type of data on the clipboard.
struct ClipboardItem {
    QString mimeType;
    QByteArray bytes;
};

// Where the records go: the system clipboard, or a stand-in in tests.
class ClipboardAccess {
public:
    virtual ~ClipboardAccess() = default;
    // Replaces the clipboard's content with the items, the preferred type
    // first. text/plain is given and taken as UTF-8.
    virtual void setData(const std::vector<ClipboardItem>& items) = 0;
    // The bytes under the type, or nothing when the clipboard holds none.
    virtual std::optional<QByteArray> data(const QString& mimeType) const = 0;

    static ClipboardAccess& system();
};

class ClipboardCommands : public CommandTable {
public:
    static constexpr int MaxCopiedRecords = 500;
    static constexpr int FormatVersion = 1;
    static inline const QString MimeType = QStringLiteral("application/x-tabrix-records");
    static inline const QString PlainTextType = QStringLiteral("text/plain");

    // The signature line read back from a payload.
    struct Signature {
        csv::Dialect dialect; // data and quote are used
        QByteArray encoding;
    };

    explicit ClipboardCommands(CRowvexView& view);

    void setAccess(ClipboardAccess* access) { access_ = access; }

    // The commands: 0 done (or nothing to do), or the negative clipboard
    // code that was shown.
    int copy();
    int paste();

    // The payload of the given rows (ascending) of a view.
    static std::string payload(const CRowvexView& view, const std::vector<int>& rows);
    // The rows as other programs read them: tab-separated UTF-8 lines.
    static std::string plainText(const CRowvexView& view, const std::vector<int>& rows);
    // Splits off the signature line; false for data that has none valid.
    static bool readSignature(std::string_view data, Signature& signature, std::string_view& body);
    // Appends the body's records after the last row as one undoable step,
    // clears the sort keys and selects the first pasted record. Returns the
    // number of records pasted.
    static int insertPasted(CRowvexView& view, const Signature& signature, std::string_view body);
    // The same for another program's text (UTF-8).
    static int insertPlainText(CRowvexView& view, std::string_view text);
    // The paste step on records built for the table, put in before row (the
    // recovery journal's replay of a paste once made); false when memory
    // ran out.
    static bool replayPaste(CRowvexView& view, int row, std::vector<Record> records);

private:
    void showCode(int code) const;

    CRowvexView& view_;
    ClipboardAccess* access_ = nullptr;
};
