/*
 * Plays the document bar as a list of strings. Bar changes and file openings are logged in calls
 * before they are carried out, and the manager's document order decides which button is meant. The
 * manager may come later through setManager(); until then lookups find nothing and opening a file
 * returns null.
 */
#include "support/FakeHost.h"

#include "document/CDocManager.h"

#include <QMdiArea>

namespace {
const QString Placeholder = QStringLiteral("<template>");
}

FakeHost::FakeHost(CDocManager* manager)
    : manager_(manager), previous_(DocumentHost::current())
{
    bar.append(Placeholder);
    DocumentHost::install(this);
}

FakeHost::~FakeHost()
{
    // Puts back the host found at construction, so nested hosts must go in reverse order.
    DocumentHost::install(previous_);
}

QStringList FakeHost::documentButtons() const
{
    QStringList out = bar;
    if (templateButton && !out.isEmpty())
        out.removeFirst();
    return out;
}

void FakeHost::addDocumentButton(const QString& text)
{
    calls.append(QStringLiteral("add:") + text);
    bar.append(text);
}

void FakeHost::removeTemplateButton()
{
    calls.append(QStringLiteral("removeTemplate"));
    if (!bar.isEmpty())
        bar.removeFirst();
    templateButton = false;
}

int FakeHost::indexOf(const CRowvexDoc* document) const
{
    if (!manager_)
        return -1;
    const int i = manager_->indexOf(document);
    // While the placeholder holds entry 0, the document at index 2 has its button at entry 3.
    return i < 0 ? -1 : i + (templateButton ? 1 : 0);
}

void FakeHost::removeDocumentButton(const CRowvexDoc* document)
{
    calls.append(QStringLiteral("remove"));
    const int i = indexOf(document);
    // For a document the manager does not list, or a position past the bar's end, the last button
    // goes instead.
    if (i >= 0 && i < bar.size())
        bar.removeAt(i);
    else if (!bar.isEmpty())
        bar.removeLast();
}

void FakeHost::setDocumentButtonText(const CRowvexDoc* document, const QString& text)
{
    calls.append(QStringLiteral("setText:") + text);
    const int i = indexOf(document);
    if (i >= 0 && i < bar.size())
        bar[i] = text;
}

CRowvexDoc* FakeHost::openDocumentFile(const QString& path)
{
    calls.append(QStringLiteral("open:") + path);
    return manager_ ? manager_->openDocumentFile(path) : nullptr;
}

int FakeHost::documentCount() const
{
    return manager_ ? manager_->documentCount() : 0;
}
