#pragma once
// How the editors turn a field into text and back without changing what the
// user did not change: a field is stored only when its text was edited
// (compared as text, since bytes the display cannot show come back changed),
// and line breaks become spaces unless the table can write them back.

#include <QString>
#include <string>
#include <string_view>

class CRowvexView;

namespace fieldtext {

enum class LineBreaks { ToSpaces, Keep };

// The text an editor shows for the field (line breaks kept as they are).
QString shown(const CRowvexView& view, std::string_view bytes);

// Every CR and every LF becomes one space.
QString oneLine(QString text);

// What an editor's text means for its field.
struct Outcome {
    enum Kind {
        Unchanged, // the text is the one shown: the field keeps its bytes
        Changed,   // store `bytes`
        Refused,   // a typed character the encoding cannot hold (the view said so)
    };
    Kind kind = Unchanged;
    std::string bytes;
};

// What to store for an editor's text. With Keep, line breaks are written in
// the field's own style (CR LF when it had one, else LF).
Outcome toStore(const CRowvexView& view, std::string_view before, const QString& shownText, const QString& edited,
                LineBreaks breaks);

} // namespace fieldtext
