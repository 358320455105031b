/*
 * Builds the objects a document test stands on and takes them down again. setUp() has to run
 * before write(), which needs the folder. tearDown() releases in reverse order, as the manager was
 * given pointers to the area and the host.
 */
#include "support/DocumentFixture.h"

#include "support/TestFiles.h"

#include "base/FrameSettings.h"
#include "base/SettingsStore.h"
#include "document/CDocManager.h"

#include <QCoreApplication>
#include <QEvent>
#include <QMdiArea>
#include <QTemporaryDir>

DocumentFixture::DocumentFixture() = default;
DocumentFixture::~DocumentFixture() = default;

void DocumentFixture::setUp()
{
    FrameSettings::current() = FrameSettings();
    SettingsStore::writeInt(QStringLiteral("Maximized"), 0);
    dir = std::make_unique<QTemporaryDir>();
    ui = std::make_unique<ScriptedUi>();
    area = std::make_unique<QMdiArea>();
    area->resize(800, 600);
    area->show();
    host = std::make_unique<FakeHost>();
    host->startup = false;
    host->templateButton = false;
    // Drops the placeholder that FakeHost's constructor adds, to agree with templateButton being
    // false.
    host->bar.clear();
    manager = std::make_unique<CDocManager>(area.get(), host.get());
    host->setManager(manager.get());
}

void DocumentFixture::tearDown()
{
    manager.reset();
    host.reset();
    area.reset();
    ui.reset();
    dir.reset();
    // Objects left to deleteLater() are deleted now instead of waiting for an event loop to run.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

QString DocumentFixture::write(const QString& name, const QByteArray& bytes) const
{
    return testfiles::writeBytes(dir->filePath(name), bytes);
}
