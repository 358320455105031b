#pragma once
// The few operating-system calls that saving and loading files need beyond
// Qt, kept in one place so the rest of the program stays portable.

#include <QString>

namespace PlatformFiles {

// Gives the open file (its handle) the owner and group of the file at
// oldPath, so a save in a shared folder leaves the file with whoever owned
// it. Where the process may not (another user's file), the group alone is
// tried, then nothing: the content is what matters. False when the owner or
// group could not be kept.
bool keepOwner(int handle, const QString& oldPath);

// Writing past the file-size limit then fails with an error the save
// reports, instead of a signal that ends the program and every unsaved
// document with it. Called once at start-up.
void ignoreFileSizeSignal();

// Starts writing the given bytes of the open file (its handle) to the disk
// without waiting: a save that does so as it goes finds most of its file on
// the disk already when it syncs at the end, instead of formatting first and
// waiting for the disk after. Does nothing where the system has no such call.
void startWriteBack(int handle, qint64 offset, qint64 length);

} // namespace PlatformFiles
