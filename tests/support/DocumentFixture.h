#pragma once
// Documents in a plain MDI area with a scripted Ui and a fake host: what the
// document tests stand on, made anew for every test function.

#include "support/FakeHost.h"
#include "support/ScriptedUi.h"

#include <QString>

#include <memory>

class CDocManager;
class QByteArray;
class QMdiArea;
class QTemporaryDir;

struct DocumentFixture {
    DocumentFixture();
    ~DocumentFixture();

    std::unique_ptr<QTemporaryDir> dir;
    std::unique_ptr<ScriptedUi> ui;
    std::unique_ptr<QMdiArea> area;
    std::unique_ptr<FakeHost> host;
    std::unique_ptr<CDocManager> manager;

    // For init() and cleanup(): default frame settings, nothing maximised.
    void setUp();
    void tearDown();

    // A file of these bytes in the test's folder.
    QString write(const QString& name, const QByteArray& bytes) const;
};
