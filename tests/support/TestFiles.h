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

// Points the settings store at a folder of this process's own, so test
// programs running side by side never share (and race on) one settings file.
// Call before the first settings access, e.g. in initTestCase.
void isolateSettings();

} // namespace testfiles
