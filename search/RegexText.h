#pragma once
// The regular expressions' side of the window: a document's encoding as the
// matcher converts it, the pattern checked with its error shown, and the
// message of a match PCRE2 gave up on.

#include "search/RegexMatch.h"

#include <QString>
#include <memory>

namespace text {
class Encoding;
}

FieldUtf8 fieldUtf8Of(const text::Encoding& encoding);

// The pattern compiled; null after a message naming PCRE2's error and the
// character position (1-based) where it stands.
std::unique_ptr<Regex> compileRegex(const QString& pattern, RegexCase caseMode, const QString& title);
std::unique_ptr<Regex> compileRegex(std::string_view utf8Pattern, RegexCase caseMode, const QString& title);

// A match that could not be decided stops the command: says so, naming the
// record (1-based, in list order) and PCRE2's reason.
void showRegexFailure(int recordNumber, const std::string& reason, const QString& title);
