#pragma once
// What loading a file gives back (CRowvexView::loadFile, readHeader and
// readRecords) and what importing one gives (ImportCommands::importFile).
// Loaded (and, from readHeader, any count of cells above 0) is success; the
// rest say why not, and their message has been shown. The values are those
// callers have always compared with.
namespace LoadResult {
enum Code : int {
    Loaded = 1,
    NoColumns = 0, // loading: an empty header line
    Declined = 0,  // importing: the user declined a header that does not fit the table
    OutOfMemory = -1,
    TooManyColumns = -3,
    Refused = -5, // loading: not a text file; importing: a character the table's encoding cannot hold
    EmptyFile = -7,
    CannotRead = -99, // the file could not be opened, or failed while it was read
};
} // namespace LoadResult
