// Modal runs through the real Ui seam: which window a box belongs to, and
// that the keyboard goes back to the main window once the box or dialog is
// gone, also when the box follows a dialog that has just closed.

#include "base/CProgressDlg.h"
#include "base/LateProgress.h"
#include "base/Ui.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QMainWindow>
#include <QMessageBox>
#include <QPointer>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QtTest>

class TestModal : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void boxAfterClosedDialogBelongsToMainWindow();
    void mainWindowActiveAfterEachModal_data();
    void mainWindowActiveAfterEachModal();
    void lateProgressShowsOnlyWhenLong();
    void liveBoxFollowsItsText();

private:
    // Closes the next modal box or dialog once it shows, noting its parent.
    void closeNextModal();

    std::unique_ptr<QMainWindow> main;
    QLineEdit* edit = nullptr;
    QPointer<QWidget> closedParent;
};

void TestModal::init()
{
    main = std::make_unique<QMainWindow>();
    edit = new QLineEdit(main.get());
    main->setCentralWidget(edit);
    main->resize(400, 300);
    main->show();
    main->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(main.get()));
    edit->setFocus();
    closedParent = nullptr;
}

void TestModal::cleanup()
{
    main.reset();
}

void TestModal::closeNextModal()
{
    QTimer::singleShot(0, this, [this] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal) {
            closeNextModal();
            return;
        }
        closedParent = modal->parentWidget();
        if (auto* box = qobject_cast<QMessageBox*>(modal))
            box->button(QMessageBox::Ok) ? box->button(QMessageBox::Ok)->click() : box->reject();
        else if (auto* dlg = qobject_cast<QDialog*>(modal))
            dlg->accept();
    });
}

void TestModal::boxAfterClosedDialogBelongsToMainWindow()
{
    // The find flow: a dialog over the main window closes, then the result
    // is told in a box.
    QDialog dialog(main.get());
    auto* text = new QLineEdit(&dialog);
    dialog.show();
    dialog.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    text->setFocus();
    dialog.hide();
    QCOMPARE(modalOwner(), main.get());

    QtUi ui;
    closeNextModal();
    ui.messageBox(QStringLiteral("Конец файла"), QStringLiteral("Поиск"), Ui::Ok, Ui::Information, Ui::AnswerOk);
    QCOMPARE(closedParent.data(), main.get());
    QTRY_COMPARE(QApplication::activeWindow(), main.get());
    QCOMPARE(QApplication::focusWidget(), edit);
}

void TestModal::mainWindowActiveAfterEachModal_data()
{
    QTest::addColumn<int>("kind");
    QTest::newRow("message box") << 0;
    QTest::newRow("dialog") << 1;
    QTest::newRow("progress window") << 2;
}

void TestModal::mainWindowActiveAfterEachModal()
{
    QFETCH(int, kind);
    QtUi ui;
    if (kind == 0) {
        closeNextModal();
        ui.messageBox(QStringLiteral("text"), QStringLiteral("Tabrix"), Ui::Ok, Ui::Warning, Ui::AnswerOk);
    } else if (kind == 1) {
        QDialog dialog(edit);
        closeNextModal();
        QCOMPARE(ui.execDialog(dialog), int(QDialog::Accepted));
    } else {
        CProgressDlg progress;
        progress.start(edit, 100);
        QVERIFY(QTest::qWaitForWindowActive(progress.window()));
        progress.finish();
    }
    QTRY_COMPARE(QApplication::activeWindow(), main.get());
    QCOMPARE(QApplication::focusWidget(), edit);
}

// A box whose text grows while it is shown (the list of files a flood of
// later starts could not open) shows each new text, stays on the screen
// however long the text, and answers as a message box does.
void TestModal::liveBoxFollowsItsText()
{
    QtUi ui;
    LiveText text(QStringLiteral("/a.csv\n\nreason"));
    QStringList lines;
    for (int i = 0; i < 200; ++i)
        lines.append(QStringLiteral("/gone/%1.csv").arg(i));
    const QString grown = lines.join(u'\n') + QStringLiteral("\n\nreason");
    QString shownFirst, shownAfter;
    bool onScreen = false;
    QTimer::singleShot(0, this, [&] {
        auto* box = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        QVERIFY(box);
        auto* list = box->findChild<QPlainTextEdit*>();
        QVERIFY(list);
        shownFirst = list->toPlainText();
        // Where a window manager may have put the small box: low on the screen.
        const QRect screen = box->screen()->availableGeometry();
        box->move(box->x(), screen.bottom() - box->frameGeometry().height() - 10);
        text.setText(grown);
        shownAfter = list->toPlainText();
        onScreen = box->screen()->availableGeometry().contains(box->frameGeometry());
        for (QPushButton* b : box->findChildren<QPushButton*>())
            if (b->text() == QStringLiteral("ОК"))
                b->click();
    });
    QCOMPARE(ui.liveMessageBox(text, QStringLiteral("Ошибка"), Ui::Ok, Ui::Warning, Ui::AnswerOk), Ui::AnswerOk);
    QCOMPARE(shownFirst, QStringLiteral("/a.csv\n\nreason"));
    QCOMPARE(shownAfter, grown);
    QVERIFY(onScreen);
    // The text no longer reaches a box that is gone.
    text.setText(QStringLiteral("later"));
    QTRY_COMPARE(QApplication::activeWindow(), main.get());
    QCOMPARE(QApplication::focusWidget(), edit);
}

void TestModal::lateProgressShowsOnlyWhenLong()
{
    {
        // A run that ends before the delay shows nothing.
        LateProgress quick(edit, 5000, 60000);
        for (int i = 0; i < 5000; ++i)
            quick.reach(i);
        QVERIFY(!quick.window());
    }
    LateProgress slow(edit, 5000, 0);
    slow.reach(1);
    QVERIFY(!slow.window()); // the clock is read at every 1024th item only
    slow.reach(1024);
    QVERIFY(slow.window());
    QCOMPARE(slow.window()->parentWidget(), main.get());
    QCOMPARE(slow.window()->findChild<QProgressBar*>()->value(), 1000); // the tenths passed
    slow.reach(3072);
    QCOMPARE(slow.window()->findChild<QProgressBar*>()->value(), 3000);
    // Asking the user: the window goes, and comes back as the run goes on.
    slow.pause();
    QVERIFY(!slow.window());
    slow.reach(4096);
    QVERIFY(slow.window());
    slow.finish();
    QVERIFY(!slow.window());
    QTRY_COMPARE(QApplication::activeWindow(), main.get());
}

QTEST_MAIN(TestModal)
#include "tst_modal.moc"
