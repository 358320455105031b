/*
 * Runs message boxes, file dialogs and other modal dialogs over a suitable window and gives that
 * window the activation back when they close. Callers reach the current seam through one global
 * pointer, and a built-in Qt implementation steps in when nothing is installed. Each modal call
 * takes the same path: pick the owner, run the dialog's nested event loop, reactivate the owner,
 * hand back the result in the caller's terms. The owner is held in a QPointer across the loop,
 * because events handled there may destroy it.
 */
#include "base/Ui.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QMainWindow>
#include <QPointer>
#include <QMessageBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <algorithm>
#include <tuple>

namespace {
// Not owned: whoever installs a seam keeps it alive until another install replaces it. Null stands
// for the built-in one.
Ui* installed = nullptr;

// A value outside the enum gives NoButton, which is part of no button set, so messageBox then sets
// no default.
QMessageBox::StandardButton toStandard(Ui::Answer a)
{
    switch (a) {
    case Ui::AnswerOk: return QMessageBox::Ok;
    case Ui::AnswerCancel: return QMessageBox::Cancel;
    case Ui::AnswerYes: return QMessageBox::Yes;
    case Ui::AnswerNo: return QMessageBox::No;
    }
    return QMessageBox::NoButton;
}
} // namespace

// The built-in seam is made on the first call and lives to the end of the program even while
// another is installed, so install(nullptr) can fall back to it at any time.
Ui& Ui::instance()
{
    static QtUi real;
    return installed ? *installed : real;
}

void Ui::install(Ui* ui)
{
    installed = ui;
}

QWidget* modalOwner()
{
    if (QWidget* w = QApplication::activeWindow(); w && w->isVisible())
        return w;
    if (QWidget* f = QApplication::focusWidget(); f && f->window()->isVisible())
        return f->window();
    if (QWidget* m = QApplication::activeModalWidget(); m && m->isVisible())
        return m;
    // Without a shown main window the first shown non-modal window or dialog will do; popups and
    // tooltips are passed over by their window type. A main window later in the list still wins,
    // so the loop does not stop at the fallback. Null, when nothing suitable is shown, leaves the
    // box without a parent.
    QWidget* fallback = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (!w->isVisible())
            continue;
        if (qobject_cast<QMainWindow*>(w))
            return w;
        if (!fallback && !w->isModal() && (w->windowType() == Qt::Window || w->windowType() == Qt::Dialog))
            fallback = w;
    }
    return fallback;
}

void reactivate(QWidget* window)
{
    // Null arrives here when there was no owner, or when it was destroyed during the modal run and
    // its QPointer cleared itself.
    if (!window || !window->isVisible())
        return;
    QWidget* top = window->window();
    top->activateWindow();
}

Ui::Answer showMessage(const QString& text, Ui::Buttons buttons, Ui::Icon icon, const QString& caption,
                       Ui::Answer defaultButton)
{
    const QString title = caption.isEmpty() ? QStringLiteral("Tabrix") : caption;
    return Ui::instance().messageBox(text, title, buttons, icon == Ui::NoIcon ? Ui::Warning : icon,
                                     defaultButton);
}


Ui::Answer QtUi::liveMessageBox(LiveText& text, const QString& caption, Buttons buttons, Icon icon,
                                Answer defaultButton)
{
    // A list that grows while it is shown may outgrow the screen: the text
    // scrolls in a box of its own, and the buttons stay in reach.
    const QPointer<QWidget> owner = modalOwner();
    QDialog box(owner.data());
    box.setWindowTitle(caption);
    QStyle::StandardPixmap kind = QStyle::SP_MessageBoxWarning;
    switch (icon) {
    case NoIcon:
    case Warning: break;
    case Information: kind = QStyle::SP_MessageBoxInformation; break;
    case Question: kind = QStyle::SP_MessageBoxQuestion; break;
    case Critical: kind = QStyle::SP_MessageBoxCritical; break;
    }
    auto* picture = new QLabel(&box);
    const int side = box.style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, &box);
    picture->setPixmap(box.style()->standardIcon(kind, nullptr, &box).pixmap(side, side));
    picture->setAlignment(Qt::AlignTop);
    auto* list = new QPlainTextEdit(&box);
    list->setReadOnly(true);
    list->setLineWrapMode(QPlainTextEdit::NoWrap);
    list->setFrameShape(QFrame::NoFrame);
    list->setBackgroundVisible(false);
    QPalette look = list->palette();
    // The text area takes the window's colour as its base, so it looks like a label although it
    // scrolls.
    look.setColor(QPalette::Base, box.palette().color(QPalette::Window));
    list->setPalette(look);

    QDialogButtonBox::StandardButtons set;
    switch (buttons) {
    case Ok: set = QDialogButtonBox::Ok; break;
    case OkCancel: set = QDialogButtonBox::Ok | QDialogButtonBox::Cancel; break;
    case YesNo: set = QDialogButtonBox::Yes | QDialogButtonBox::No; break;
    case YesNoCancel: set = QDialogButtonBox::Yes | QDialogButtonBox::No | QDialogButtonBox::Cancel; break;
    }
    auto* row = new QDialogButtonBox(set, &box);
    row->setCenterButtons(true);
    const std::tuple<QDialogButtonBox::StandardButton, const char*, Answer> texts[] = {
        {QDialogButtonBox::Ok, QT_TRANSLATE_NOOP("Ui", "ОК"), AnswerOk},
        {QDialogButtonBox::Cancel, QT_TRANSLATE_NOOP("Ui", "Отмена"), AnswerCancel},
        {QDialogButtonBox::Yes, QT_TRANSLATE_NOOP("Ui", "Да"), AnswerYes},
        {QDialogButtonBox::No, QT_TRANSLATE_NOOP("Ui", "Нет"), AnswerNo}};
    for (const auto& [button, label, answer] : texts) {
        QPushButton* b = row->button(button);
        if (!b)
            continue;
        b->setText(QCoreApplication::translate("Ui", label));
        b->setDefault(answer == defaultButton);
        // The answer itself becomes the dialog's result code. No Answer value is 0, so none can be
        // mistaken for QDialog::Rejected, which Escape or closing the window gives.
        QObject::connect(b, &QPushButton::clicked, &box, [&box, a = answer] { box.done(int(a)); });
    }

    auto* top = new QGridLayout(&box);
    top->addWidget(picture, 0, 0);
    top->addWidget(list, 0, 1);
    top->addWidget(row, 1, 0, 1, 2);
    top->setColumnStretch(1, 1);

    // As tall and wide as the text, up to most of the screen.
    auto show = [&box, list](const QString& now) {
        // Where the user scrolled to stays in view.
        const int at = list->verticalScrollBar()->value();
        list->setPlainText(now);
        list->verticalScrollBar()->setValue(at);
        const QFontMetrics fm(list->font());
        int width = 0;
        const QStringList lines = now.split(u'\n');
        for (const QString& line : lines)
            width = std::max(width, fm.horizontalAdvance(line));
        // On an area of 1024 by 768 the text asks for at most 682 by 460 pixels; what is longer or
        // wider scrolls.
        const QRect screen = box.screen() ? box.screen()->availableGeometry() : QRect(0, 0, 1024, 768);
        const int margin = 2 * int(list->document()->documentMargin()) + 4;
        list->setMinimumSize(std::min(width + margin + list->verticalScrollBar()->sizeHint().width(),
                                      screen.width() * 2 / 3),
                             std::min(int(lines.size()) * fm.lineSpacing() + margin, screen.height() * 3 / 5));
        box.adjustSize();
        // Grown while shown: its lower edge and its buttons stay on the screen.
        const QRect frame = box.frameGeometry();
        // With the screen's last line at 767, a frame 300 pixels high moves up to 467 and ends at
        // 766. A frame higher than the screen is put at its top edge.
        if (box.isVisible() && frame.bottom() > screen.bottom())
            box.move(box.x(), std::max(screen.top(), screen.bottom() - frame.height()) + box.y() - frame.y());
    };
    // Called once by hand, as setFollower only stores the function. This also gives the box its
    // size before it appears.
    show(text.text());
    text.setFollower(show);
    const int r = box.exec();
    // The follower refers to the local box and list. Left in place, a later setText by the caller
    // would reach a dialog that is gone.
    text.setFollower({});
    box.hide();
    reactivate(owner.data());
    // Closed without a button: a box with only OK counts as acknowledged, others as cancelled.
    return r == QDialog::Rejected ? (buttons == Ok ? AnswerOk : AnswerCancel) : Answer(r);
}

Ui::Answer QtUi::messageBox(const QString& text, const QString& caption, Buttons buttons, Icon icon,
                            Answer defaultButton)
{
    const QPointer<QWidget> owner = modalOwner();
    QMessageBox box(owner.data());
    box.setTextFormat(Qt::PlainText);
    box.setWindowTitle(caption);
    box.setText(text);
    switch (icon) {
    case NoIcon:
    case Warning: box.setIcon(QMessageBox::Warning); break;
    case Information: box.setIcon(QMessageBox::Information); break;
    case Question: box.setIcon(QMessageBox::Question); break;
    case Critical: box.setIcon(QMessageBox::Critical); break;
    }
    QMessageBox::StandardButtons set;
    switch (buttons) {
    case Ok: set = QMessageBox::Ok; break;
    case OkCancel: set = QMessageBox::Ok | QMessageBox::Cancel; break;
    case YesNo: set = QMessageBox::Yes | QMessageBox::No; break;
    case YesNoCancel: set = QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel; break;
    }
    box.setStandardButtons(set);
    // The program's own words, in its language, whatever Qt's translation says.
    const std::pair<QMessageBox::StandardButton, const char*> texts[] = {
        {QMessageBox::Ok, QT_TRANSLATE_NOOP("Ui", "ОК")},
        {QMessageBox::Cancel, QT_TRANSLATE_NOOP("Ui", "Отмена")},
        {QMessageBox::Yes, QT_TRANSLATE_NOOP("Ui", "Да")},
        {QMessageBox::No, QT_TRANSLATE_NOOP("Ui", "Нет")}};
    for (const auto& [button, label] : texts)
        if (QAbstractButton* b = box.button(button))
            b->setText(QCoreApplication::translate("Ui", label));
    // A default that is not among the buttons is ignored. A YesNo box shown with showMessage's
    // default of AnswerOk, for example, leaves the choice to Qt.
    if (set & toStandard(defaultButton))
        box.setDefaultButton(toStandard(defaultButton));
    const int r = box.exec();
    box.hide();
    reactivate(owner.data());
    switch (r) {
    case QMessageBox::Ok: return AnswerOk;
    case QMessageBox::Yes: return AnswerYes;
    case QMessageBox::No: return AnswerNo;
    default: return buttons == Ok ? AnswerOk : AnswerCancel;
    }
}

QString QtUi::openFileName(QWidget* parent, const QString& caption, const QString& directory,
                           const QString& filter)
{
    // A given parent may be an inner widget, so its window is taken; without one the owner is
    // found as for a message box.
    const QPointer<QWidget> owner = parent ? parent->window() : modalOwner();
    const QString name = QFileDialog::getOpenFileName(owner.data(), caption, directory, filter);
    reactivate(owner.data());
    return name;
}

QString QtUi::saveFileName(QWidget* parent, const QString& caption, const QString& directory,
                           const QString& filter, const SaveOptions& options)
{
    const QPointer<QWidget> owner = parent ? parent->window() : modalOwner();
    QFileDialog dialog(owner.data(), caption, directory, filter);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setDefaultSuffix(options.defaultSuffix);
    // Qt's flag is the reverse of confirmOverwrite.
    dialog.setOption(QFileDialog::DontConfirmOverwrite, !options.confirmOverwrite);
    // Qt's own dialog adds the suffix before it asks whether to replace a
    // file; a native one may ask about the typed name and then add the
    // suffix, silently replacing "name.csv".
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    const int r = dialog.exec();
    reactivate(owner.data());
    if (r != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    return dialog.selectedFiles().constFirst();
}

int QtUi::execDialog(QDialog& dialog)
{
    // The dialog's parent may be a widget inside the window (a view).
    const QPointer<QWidget> owner = dialog.parentWidget() ? dialog.parentWidget()->window() : modalOwner();
    // The dialog's own result code is passed on unchanged.
    const int r = dialog.exec();
    reactivate(owner.data());
    return r;
}
