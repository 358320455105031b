#pragma once
// Small file helpers for tests that work on real files in a temporary folder.

#include <QByteArray>
#include <QString>

namespace testfiles {

// Writes the bytes to path (replacing it) and returns the path; a test that
// cannot even write its fixture stops at once.
QString writeBytes(const QString& path, const QByteArray& bytes);
// The file's bytes, or "<unreadable>".
QByteArray readBytes(const QString& path);

} // namespace testfiles
