#include "support/FakeHost.h"

#include "doc/CDocManager.h"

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

int FakeHost::activeIndex() const
{
    if (!manager_)
        return -1;
    return manager_->indexOf(manager_->activeDocument());
}

void FakeHost::removeDocumentButton()
{
    calls.append(QStringLiteral("remove"));
    const int windows = manager_ && manager_->mdiArea() ? int(manager_->mdiArea()->subWindowList().size()) : 0;
    if (windows < bar.size()) {
        if (!bar.isEmpty())
            bar.removeLast();
        return;
    }
    const int i = activeIndex();
    if (i >= 0 && i < bar.size())
        bar.removeAt(i);
}

void FakeHost::setDocumentButtonText(const QString& text)
{
    calls.append(QStringLiteral("setText:") + text);
    const int i = activeIndex();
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
