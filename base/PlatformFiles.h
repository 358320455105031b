#pragma once
// The few operating-system calls that saving and loading files need beyond
// Qt, kept in one place so the rest of the program stays portable.

#include <QString>
#include <cstddef>
#include <cstdint>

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

// ---- the recovery journal's files ----

// Where journals live: $XDG_STATE_HOME/tabrix, else ~/.local/state/tabrix.
// Made (mode 0700, and its parents) when missing; empty when it cannot be.
QString journalFolder();

// A file's identity on the disk, to know it again after a crash.
struct FileIdentity {
    std::uint64_t size = 0;
    std::int64_t modifiedNs = 0;
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    bool valid = false;
    friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
};
FileIdentity fileIdentity(const QString& path);

// Opens (creating, mode 0600) a file for appending, or -1. Lock::Exclusive: the
// process holds an exclusive lock on it until closed, or -1 comes back
// (another process has it).
enum class Lock { None, Exclusive };
int openJournal(const QString& path, Lock lock);
// Opens an existing journal read-write and takes its lock; -1 when it is
// gone or another running process holds it.
int takeJournal(const QString& path);
void closeFile(int handle);
// The bytes as write(2) took them: false on any failure (a full disk).
bool writeAll(int handle, const char* data, std::size_t size);
bool dataSync(int handle);
bool truncateFile(int handle, std::uint64_t size);
// Writes at the offset (an appending handle too) and ends the file after
// the bytes: false on any failure.
bool writeAtEnd(int handle, std::uint64_t offset, const char* data, std::size_t size);
// Keeps room for that many bytes after the handle's offset, the file's size
// unchanged, so that a last small write finds room on a disk that filled up
// (where the file system can; nothing happens elsewhere).
void keepRoom(int handle, std::size_t size);
// The processor time the calling thread has used, in nanoseconds (0 where
// the system does not tell): what a worker's own work cost, waits left out.
std::int64_t threadCpuNs();

} // namespace PlatformFiles
