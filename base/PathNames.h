#pragma once
// Paths as documents, the recent-file list and the single-instance hand-over
// compare them: absolute and cleaned, compared with the platform's case rule.

#include <QString>

// The absolute, cleaned form of a path ("a/../b.csv" -> "/cwd/b.csv").
QString cleanPath(const QString& path);
// Case-insensitive where the file system is (Windows), sensitive elsewhere.
Qt::CaseSensitivity pathCase();
// Both paths name the same file once cleaned.
bool samePath(const QString& a, const QString& b);
