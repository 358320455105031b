#pragma once
// The form of one document's file: its text encoding, byte-order mark, line
// ends and separators. Loading finds it out, saving writes it back.

#include "table/CsvCodec.h"
#include "table/TextCodec.h"

#include <QByteArray>
#include <optional>

enum class LineEnd { CrLf, Lf, Cr };

// The separators a document has, as CRowvexView::delimiter names them.
enum class DelimiterKind { Data = 1, Header = 2, Quote = 3 };

struct DocumentFormat {
    text::Encoding encoding;      // of the field bytes
    bool byteOrderMark = false;   // a UTF-8 byte-order mark starts the file
    LineEnd lineEnd = LineEnd::CrLf;
    bool lastLineEnded = true;    // the file's last line had a line end
    csv::Dialect dialect;         // what the table is saved with
    csv::Dialect readDialect;     // what the file was read with
    // What the last load found out by itself.
    bool encodingDetected = false;
    bool delimiterDetected = false;
    bool quoteDetected = false;
};

// What the next load takes as given instead of finding it out.
struct LoadOptions {
    std::optional<QByteArray> encoding;
    std::optional<csv::Dialect> dialect;
    // Threads the records are read on (0: the program's count) and the
    // bytes of a chunk each reads (0: the reader's own), for tests that
    // make many small chunks.
    unsigned threads = 0;
    std::size_t chunkBytes = 0;
};

// The bytes of one line end.
inline const char* lineEndBytes(LineEnd end)
{
    switch (end) {
    case LineEnd::Lf: return "\n";
    case LineEnd::Cr: return "\r";
    case LineEnd::CrLf: break;
    }
    return "\r\n";
}
