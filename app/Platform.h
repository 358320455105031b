#pragma once
// The few operating-system calls the single-instance hand-over needs, kept in
// one place so the rest of the program stays portable.

#include <QString>
#include <QtGlobal>

namespace Platform {

// A short key that tells this user apart from others on the machine (the
// numeric user id where there is one).
QString userKey();

// True when path is a real directory (not a link) owned by this user that no
// one else may enter, read or write.
bool isPrivateFolder(const QString& path);

// Creates path as a private folder, or accepts it when it already is one.
// An existing folder that is not private is refused, never repaired: someone
// else may have put it there.
bool makePrivateFolder(const QString& path);

// True when the process at the other end of a connected local socket runs as
// this user. Where the system cannot tell, the folder's protection stands alone.
bool peerIsCurrentUser(qintptr socketDescriptor);

// True when standard error is a terminal (a batch run then shows its progress).
bool standardErrorIsTerminal();

} // namespace Platform
