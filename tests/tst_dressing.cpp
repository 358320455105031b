// The main window's dressing: toolbar pictures beside menu items, their
// highlighted, disabled and checked looks, and the checkerboard behind the
// child windows.

#include "support/ScriptedUi.h"
#include "support/TestFiles.h"

#include "app/AppPictures.h"
#include "app/CMainFrame.h"
#include "app/CMdiClientPainter.h"
#include "app/CMenuIconFrame.h"
#include "app/PicturePalette.h"
#include "app/ToolbarPictures.h"
#include "base/CommandTarget.h"
#include "res/Commands.h"

#include <QAction>
#include <QApplication>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <QToolBar>

namespace {

// True when the opaque pixels of the picture appear unchanged at (x, y).
bool pictureAt(const QImage& image, const QImage& picture, int x, int y)
{
    for (int py = 0; py < picture.height(); ++py) {
        for (int px = 0; px < picture.width(); ++px) {
            const QRgb p = picture.pixel(px, py);
            if (qAlpha(p) < 255)
                continue;
            if ((image.pixel(x + px, y + py) | 0xff000000u) != (p | 0xff000000u))
                return false;
        }
    }
    return true;
}

// Whether the picture is drawn anywhere inside the band of the item's row.
bool pictureInRect(const QImage& image, const QImage& picture, const QRect& rect)
{
    for (int y = rect.top(); y + picture.height() <= rect.bottom() + 1; ++y) {
        for (int x = rect.left(); x + picture.width() <= rect.right() + 1 && x + picture.width() <= image.width(); ++x) {
            if (pictureAt(image, picture, x, y))
                return true;
        }
    }
    return false;
}

QMenu* menuWith(CMainFrame& frame, int id)
{
    for (QAction* top : frame.menuBar()->actions()) {
        if (top->menu() && top->menu()->actions().contains(frame.action(id)))
            return top->menu();
    }
    return nullptr;
}

// Stands in for the application: it handles the commands the menus test, so
// they are enabled.
class AppStandIn : public CommandTable {
public:
    AppStandIn()
    {
        for (int id : {int(Commands::FileNew), int(Commands::FileOpen), int(Commands::AppAbout)})
            addCommand(id, [] {});
    }
};

QPalette lightPalette()
{
    QPalette p(QColor(239, 239, 239));
    p.setColor(QPalette::Window, QColor(239, 239, 239));
    p.setColor(QPalette::WindowText, Qt::black);
    p.setColor(QPalette::Base, Qt::white);
    return p;
}

QPalette darkPalette()
{
    QPalette p(QColor(53, 53, 53));
    p.setColor(QPalette::Window, QColor(53, 53, 53));
    p.setColor(QPalette::WindowText, QColor(238, 238, 238));
    p.setColor(QPalette::ButtonText, QColor(238, 238, 238));
    p.setColor(QPalette::Text, QColor(238, 238, 238));
    p.setColor(QPalette::Base, QColor(35, 35, 35));
    return p;
}

// The share of a picture's outer edge (its mostly opaque pixels beside clear
// ones, where a stroke meets the ground) that stands out from the ground by
// at least 3:1. Antialiased corners, where a stroke blends into its fill, are
// the few that may not.
double legibleEdge(const QPixmap& picture, const QColor& ground)
{
    const QImage img = picture.toImage().convertToFormat(QImage::Format_ARGB32);
    const auto clear = [&](int x, int y) {
        return x < 0 || y < 0 || x >= img.width() || y >= img.height() || qAlpha(img.pixel(x, y)) < 32;
    };
    int edge = 0;
    int legible = 0;
    for (int y = 0; y < img.height(); ++y) {
        for (int x = 0; x < img.width(); ++x) {
            if (qAlpha(img.pixel(x, y)) < 128)
                continue;
            if (!clear(x - 1, y) && !clear(x + 1, y) && !clear(x, y - 1) && !clear(x, y + 1))
                continue;
            ++edge;
            legible += PicturePalette::contrast(QColor(img.pixel(x, y)), ground) >= 3.0;
        }
    }
    return edge ? double(legible) / edge : 0;
}

} // namespace

class TestDressing : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { testfiles::isolateSettings(); }

    void menuItemsShowTheirToolbarPictures_data()
    {
        QTest::addColumn<int>("id");
        QTest::addColumn<bool>("hasPicture");
        QTest::newRow("Новый") << int(Commands::FileNew) << true;
        QTest::newRow("Открыть...") << int(Commands::FileOpen) << true;
        QTest::newRow("Сохранить, disabled") << int(Commands::FileSave) << true;
        QTest::newRow("Сохранить как...") << int(Commands::FileSaveAs) << false;
        QTest::newRow("О программе...") << int(Commands::AppAbout) << true;
    }

    void menuItemsShowTheirToolbarPictures()
    {
        QFETCH(int, id);
        QFETCH(bool, hasPicture);
        ScriptedUi ui;
        AppStandIn app;
        CMainFrame frame(&app);
        frame.show();
        QMenu* menu = menuWith(frame, id);
        QVERIFY(menu);
        menu->popup(QPoint(0, 0));
        QVERIFY(QTest::qWaitForWindowExposed(menu));
        const QImage shot = menu->grab().toImage().convertToFormat(QImage::Format_ARGB32);
        const QRect item = menu->actionGeometry(frame.action(id));
        QVERIFY(item.isValid());
        const QPixmap picture = frame.toolBarPicture(frame.action(id));
        QCOMPARE(!picture.isNull(), hasPicture);
        if (hasPicture) {
            // Enabled and not highlighted: the toolbar's own picture, pixel for
            // pixel; disabled (no document to save): its one-colour shape.
            menu->setActiveAction(nullptr);
            const QImage plain = menu->grab().toImage().convertToFormat(QImage::Format_ARGB32);
            const QPixmap look = frame.action(id)->isEnabled()
                ? picture
                : MenuPictures::silhouetteLook(picture, frame.pictureCell(), menu->palette()).copy(2, 2, picture.width(), picture.height());
            QVERIFY(pictureInRect(plain, look.toImage().convertToFormat(QImage::Format_ARGB32), item));
            if (!frame.action(id)->isEnabled())
                QVERIFY(!pictureInRect(plain, picture.toImage().convertToFormat(QImage::Format_ARGB32), item));
        } else {
            // Not the picture of the item above it either.
            const QPixmap save = frame.toolBarPicture(frame.action(Commands::FileSave));
            QVERIFY(!pictureInRect(shot, save.toImage().convertToFormat(QImage::Format_ARGB32), item));
        }
        menu->hide();
    }

    void looksOfAPicture()
    {
        ScriptedUi ui;
        CMainFrame frame;
        const QPixmap picture = frame.toolBarPicture(frame.action(Commands::DeleteRecords));
        QVERIFY(!picture.isNull());
        const QSize cell = frame.pictureCell();
        QCOMPARE(cell, QSize(22, 20));
        QPalette palette = QApplication::palette();
        palette.setColor(QPalette::Light, QColor(250, 250, 250));
        palette.setColor(QPalette::Dark, QColor(90, 90, 90));
        palette.setColor(QPalette::Window, QColor(230, 230, 230));
        palette.setColor(QPalette::Disabled, QPalette::WindowText, QColor(150, 150, 150));

        // The picture sits at ((A - W) / 2 + 1, (B - H) / 2 + 1), A and B the frame's right and bottom lines.
        const QImage normal = MenuPictures::normalLook(picture, cell).toImage();
        QVERIFY(pictureAt(normal, picture.toImage().convertToFormat(QImage::Format_ARGB32), 2, 2));

        // Highlighted: light lines left and top, dark lines right and bottom.
        const QImage raised = MenuPictures::raisedLook(picture, cell, palette).toImage();
        QCOMPARE(QColor(raised.pixel(1, 10)), QColor(250, 250, 250));
        QCOMPARE(QColor(raised.pixel(10, 0)), QColor(250, 250, 250));
        QCOMPARE(QColor(raised.pixel(20, 10)), QColor(90, 90, 90));
        QCOMPARE(QColor(raised.pixel(10, 19)), QColor(90, 90, 90));
        QVERIFY(pictureAt(raised, picture.toImage().convertToFormat(QImage::Format_ARGB32), 2, 2));

        // Disabled: one colour wherever the picture draws, nothing elsewhere.
        const QImage shape = MenuPictures::silhouetteLook(picture, cell, palette).toImage();
        QSet<QRgb> colours;
        int drawn = 0;
        for (int y = 0; y < shape.height(); ++y) {
            for (int x = 0; x < shape.width(); ++x) {
                const QRgb p = shape.pixel(x, y);
                if (qAlpha(p) == 0)
                    continue;
                colours.insert(p);
                ++drawn;
            }
        }
        QCOMPARE(colours.size(), 1);
        QCOMPARE(QColor(*colours.begin()), QColor(150, 150, 150));
        QVERIFY(drawn > 20);

        // Pixels of the highlight colour stay empty, like the transparent
        // ones; every other colour takes the ink.
        QImage tiny(3, 1, QImage::Format_ARGB32);
        tiny.setPixel(0, 0, qRgb(250, 250, 250));
        tiny.setPixel(1, 0, qRgb(255, 255, 255));
        tiny.setPixel(2, 0, qRgba(0, 0, 0, 0));
        const QImage dots = MenuPictures::silhouetteLook(QPixmap::fromImage(tiny), QSize(7, 5), palette).toImage();
        QCOMPARE(qAlpha(dots.pixel(2, 2)), 0);
        QCOMPARE(QColor(dots.pixel(3, 2)), QColor(150, 150, 150));
        QCOMPARE(qAlpha(dots.pixel(4, 2)), 0);
    }

    void disabledAndCheckedItems()
    {
        ScriptedUi ui;
        CMainFrame frame;
        frame.show();
        frame.updateCommandStates();
        // No table open: the delete item is disabled and shows the silhouette.
        QAction* del = frame.action(Commands::DeleteRecords);
        QVERIFY(!del->isEnabled());
        const QIcon icon = frame.menuIcon(del, QApplication::palette());
        QVERIFY(!icon.isNull());
        QVERIFY(icon.pixmap(frame.pictureCell(), QIcon::Disabled).toImage() !=
                icon.pixmap(frame.pictureCell(), QIcon::Normal).toImage());

        // A checked item shows its check mark where the picture would be (a
        // menu of its own, so no enabling pass resets the states).
        QAction* filter = frame.action(Commands::Filter);
        auto* menu = new QMenu(&frame);
        menu->addAction(frame.action(Commands::Report));
        menu->addAction(filter);
        const QPixmap picture = frame.toolBarPicture(filter);
        QVERIFY(!picture.isNull());
        filter->setEnabled(true);
        filter->setChecked(true);
        menu->popup(QPoint(0, 0));
        QVERIFY(QTest::qWaitForWindowExposed(menu));
        menu->setActiveAction(nullptr);
        QImage shot = menu->grab().toImage().convertToFormat(QImage::Format_ARGB32);
        const QRect item = menu->actionGeometry(filter);
        QVERIFY(!pictureInRect(shot, picture.toImage().convertToFormat(QImage::Format_ARGB32), item));
        filter->setChecked(false);
        menu->update();
        shot = menu->grab().toImage().convertToFormat(QImage::Format_ARGB32);
        QVERIFY(pictureInRect(shot, picture.toImage().convertToFormat(QImage::Format_ARGB32), item));
        menu->hide();
    }

    // Every picture keeps its strokes apart from a light and a dark ground:
    // the outer edge is drawn in colours of at least 3:1 against it.
    void picturesKeepContrast_data()
    {
        QTest::addColumn<QPalette>("palette");
        QTest::newRow("light") << lightPalette();
        QTest::newRow("dark") << darkPalette();
    }

    void picturesKeepContrast()
    {
        QFETCH(QPalette, palette);
        std::vector<std::pair<QString, QPixmap>> pictures;
        for (const QString& name : ToolbarPictures::names())
            pictures.emplace_back(name, ToolbarPictures::picture(name, 1.0, palette));
        pictures.emplace_back(QStringLiteral("document"), ToolbarPictures::documentPicture(1.0, palette));
        pictures.emplace_back(QStringLiteral("about"), AppPictures::aboutIcon(32, palette));
        for (const QPalette::ColorRole ground : {QPalette::Button, QPalette::Window}) {
            for (const auto& [name, picture] : pictures) {
                const double share = legibleEdge(picture, palette.color(ground));
                QVERIFY2(share >= 0.9, qPrintable(name + u' ' + QString::number(share)));
            }
        }
    }

    // The frame paints its toolbar pictures again when the theme changes.
    void picturesFollowAPaletteChange()
    {
        ScriptedUi ui;
        CMainFrame frame;
        const QImage before = frame.toolBarPicture(frame.action(Commands::FileSave)).toImage();
        frame.setPalette(darkPalette());
        const QImage after = frame.toolBarPicture(frame.action(Commands::FileSave)).toImage();
        QVERIFY(before != after);
        QCOMPARE(after.convertToFormat(QImage::Format_ARGB32),
                 ToolbarPictures::picture(QStringLiteral("save"), 1.0, darkPalette())
                     .toImage()
                     .convertToFormat(QImage::Format_ARGB32));
    }

    void clientAreaCheckerboard()
    {
        ScriptedUi ui;
        CMainFrame frame;
        frame.resize(1200, 700);
        frame.show();
        QVERIFY(QTest::qWaitForWindowExposed(&frame));
        QWidget* viewport = frame.mdiArea()->viewport();
        QVERIFY(viewport->width() > 900);
        QVERIFY(viewport->height() > 240);
        const QImage shot = viewport->grab().toImage().convertToFormat(QImage::Format_RGB32);
        CMdiClientPainter painter;
        const QImage logo = painter.bitmap().toImage().convertToFormat(QImage::Format_RGB32);
        QCOMPARE(logo.size(), QSize(450, 120));
        const QColor grey(123, 123, 123);
        // Top row: picture at 0, grey at 450, picture again at 900.
        QCOMPARE(shot.copy(0, 0, 450, 120), logo);
        QCOMPARE(QColor(shot.pixel(450, 0)), grey);
        QCOMPARE(QColor(shot.pixel(899, 119)), grey);
        QCOMPARE(shot.copy(900, 0, qMin(450, shot.width() - 900), 120),
                 logo.copy(0, 0, qMin(450, shot.width() - 900), 120));
        // Second row starts grey, then the picture.
        QCOMPARE(QColor(shot.pixel(0, 120)), grey);
        QCOMPARE(QColor(shot.pixel(449, 239)), grey);
        QCOMPARE(shot.copy(450, 120, 450, 120), logo);
    }
};

QTEST_MAIN(TestDressing)
#include "tst_dressing.moc"
