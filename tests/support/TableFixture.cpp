/*
 * Builds a document, its view and a scripted Ui for one test, and fills the table with known
 * content. A test calls setUp(), then fill() and select() as needed, and tearDown() at the end.
 * The generators numbered() and titles() give predictable data for fill().
 */
#include "support/TableFixture.h"

#include "document/CRowvexDoc.h"
#include "document/ViewCommands.h"
#include "table/CRowvexView.h"

#include <QCoreApplication>
#include <QEvent>
#include <QTest>

TableFixture::TableFixture() = default;
TableFixture::~TableFixture() = default;

void TableFixture::setUp(FeatureCommands commands, QSize size)
{
    ui = std::make_unique<ScriptedUi>();
    doc = std::make_unique<CRowvexDoc>();
    view = std::make_unique<CRowvexView>();
    doc->attach(nullptr, view.get());
    if (commands == FeatureCommands::Installed)
        installViewCommands(*view);
    view->resize(size);
    view->show();
    QVERIFY(QTest::qWaitForWindowExposed(view.get()));
}

void TableFixture::tearDown()
{
    // Reverse of the order of creation: the Ui goes last, so it is still installed while view and
    // document are destroyed.
    view.reset();
    doc.reset();
    ui.reset();
    // Objects given to deleteLater() die here, not during the next test.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void TableFixture::fill(CRowvexView& view, const Fields& titles, const Records& records)
{
    view.clearTable();
    view.createColumns(titles);
    for (const Fields& r : records)
        QCOMPARE(view.insertRecord(view.rowCount(), r), 0);
    view.setTableLoaded(true);
    view.setModified(false);
}

void TableFixture::select(const std::vector<int>& rows)
{
    view->clearSelection();
    for (int r : rows)
        view->setRowsSelected(r, r, true);
    // NoUpdate moves the focus without touching the selection just made.
    if (!rows.empty())
        view->selectionModel()->setCurrentIndex(view->model()->index(rows.front(), 0), QItemSelectionModel::NoUpdate);
}

TableFixture::Records TableFixture::numbered(int records, int columns)
{
    Records out;
    for (int r = 0; r < records; ++r) {
        // numbered(2, 3) gives {"0","f01","f02"} and {"1","f11","f12"}.
        Fields f{std::to_string(r)};
        for (int c = 1; c < columns; ++c)
            f.push_back("f" + std::to_string(r) + std::to_string(c));
        out.push_back(std::move(f));
    }
    return out;
}

TableFixture::Fields TableFixture::titles(int columns)
{
    Fields out;
    for (int c = 0; c < columns; ++c)
        out.push_back("c" + std::to_string(c));
    return out;
}
