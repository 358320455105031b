#pragma once
// The one message for a file that cannot be opened, read or written (open,
// save, and later export and import): the path, two line breaks and the
// system's reason, caption "Ошибка", warning icon, OK.

#include <QString>

// An empty reason is replaced by the system's text for an input/output error:
// the message never ends in nothing.
void showFileFailure(const QString& path, QString reason);
