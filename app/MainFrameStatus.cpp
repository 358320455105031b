// CMainFrame: the status bar. The message pane shows prompts and what a
// load found out by itself; the permanent panes show the active document's
// modified mark, position, selection, separators, encoding and line ends.

#include "app/CMainFrame.h"

#include "document/CRowvexDoc.h"
#include "res/Strings.h"
#include "table/CRowvexView.h"
#include "table/RecordModel.h"
#include "table/TextCodec.h"

#include <QLabel>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QTimer>

namespace {

// Takes the pane's minimum width from a sample text, so that short contents do not shrink it;
// longer text can still widen it. Plain text keeps a separator such as '<' from being read as
// markup.
void sizePane(QLabel* label, const char* sizingText)
{
    label->setTextFormat(Qt::PlainText);
    const int w = label->fontMetrics().horizontalAdvance(QString::fromLatin1(sizingText));
    label->setMinimumWidth(w + 2 * label->margin() + 6);
}

} // namespace

// Has to run before event() or updateStatusPanes(), which use the labels and the timer without a
// null check.
void CMainFrame::createStatusBar()
{
    QStatusBar* bar = statusBar();
    messagePane_ = new QLabel(Strings::text(Strings::Ready), bar);
    messagePane_->setTextFormat(Qt::PlainText);
    messagePane_->setObjectName(QStringLiteral("messagePane"));
    bar->addWidget(messagePane_, 1);
    noticeTimer_ = new QTimer(this);
    noticeTimer_->setSingleShot(true);
    noticeTimer_->setInterval(15000);
    // Only the notice itself is taken down. If a prompt covers it when the 15 seconds end, the
    // prompt stays, and event() later falls back to the ready text because the timer is no longer
    // active.
    connect(noticeTimer_, &QTimer::timeout, this, [this] {
        if (messagePane_->text() == notice_)
            messagePane_->setText(Strings::text(Strings::Ready));
    });

    struct Pane {
        // The address of the frame's own label pointer, through which the loop below stores each
        // new label in its member.
        QLabel** label;
        const char* name;
        const char* sizing;
    };
    const Pane panes[] = {
        {&modifiedPane_, "pane104", "**"},
        {&positionPane_, "pane61204", " 000000/000000/000000"},
        {&selectionPane_, "pane102", " Sel: 00000000"},
        {&delimiterPane_, "pane103", "00000"},
        {&encodingPane_, "paneEncoding", " windows-1251 CR LF BOM"},
    };
    for (const Pane& p : panes) {
        auto* label = new QLabel(bar);
        label->setObjectName(QString::fromLatin1(p.name));
        sizePane(label, p.sizing);
        bar->addPermanentWidget(label);
        *p.label = label;
    }
}

bool CMainFrame::event(QEvent* event)
{
    if (event->type() == QEvent::StatusTip) {
        const QString tip = static_cast<QStatusTipEvent*>(event)->tip();
        // A prompt shows over the notice; when it goes, the notice is back.
        messagePane_->setText(!tip.isEmpty()               ? tip
                              : noticeTimer_->isActive() ? notice_
                                                         : Strings::text(Strings::Ready));
        // Returning here keeps the tip from QMainWindow, which would show it as a temporary status
        // bar message and so hide the message pane.
        return true;
    }
    return QMainWindow::event(event);
}

QString CMainFrame::messagePaneText() const
{
    return messagePane_->text();
}

QString CMainFrame::modifiedPaneText() const
{
    return modifiedPane_->text();
}

QString CMainFrame::positionPaneText() const
{
    return positionPane_->text();
}

QString CMainFrame::selectionPaneText() const
{
    return selectionPane_->text();
}

QString CMainFrame::delimiterPaneText() const
{
    return delimiterPane_->text();
}

QString CMainFrame::encodingPaneText() const
{
    return encodingPane_->text();
}

void CMainFrame::setPositionPaneText(const QString& text)
{
    positionPane_->setText(text);
    // repaint() draws at once instead of waiting for the event loop, so the text is seen even
    // while the caller is busy. The next updateStatusPanes() overwrites it.
    positionPane_->repaint();
}

void CMainFrame::updateStatusPanes()
{
    CRowvexView* view = activeView();
    CRowvexDoc* doc = CRowvexDoc::of(view);
    modifiedPane_->setText(doc && doc->isModified() ? QStringLiteral("*") : QStringLiteral(" "));

    if (view) {
        const int rows = view->rowCount();
        // Rows count from 0 but are shown from 1. With the third of 10 rows focused and 5 more
        // unlisted the pane reads "3/10 - 15"; the last number is the sum of both, added in 64
        // bits so that it cannot overflow.
        QString position = QStringLiteral("%1/%2").arg(view->focusedRow() + 1).arg(rows);
        if (const int hidden = view->recordModel()->unlistedCount(); hidden > 0)
            position += QStringLiteral(" - %1").arg(qint64(rows) + hidden);
        positionPane_->setText(position);
        selectionPane_->setText(QStringLiteral(" Sel: %1").arg(unsigned(view->selectedCount())));
    } else {
        positionPane_->setText(QStringLiteral("0/0"));
        selectionPane_->setText(QStringLiteral(" Sel: 0"));
    }

    // " %c %c %c": like the C format it stands for, a NUL character ends the
    // text. The active document's separators, else the program's.
    const DelimiterSettings& s = settings_.delimiters;
    const csv::Dialect d = view ? view->format().dialect : csv::Dialect{s.data, s.header, s.quote};
    std::string bytes{' ', d.data, ' ', d.header, ' ', d.quote};
    // With ';' for data and header and a NUL quote, the first NUL is at index 5, which leaves " ;
    // ; ". A NUL data separator cuts at index 1 and leaves one space.
    bytes.resize(bytes.find('\0') == std::string::npos ? bytes.size() : bytes.find('\0'));
    QString shown = text::toDisplay(bytes);
    shown.replace(u'\t', Strings::text(Strings::TabName));
    delimiterPane_->setText(shown);

    if (!view) {
        encodingPane_->clear();
        return;
    }
    const DocumentFormat& f = view->format();
    QString form = u' ' + QString::fromLatin1(f.encoding.name());
    form += f.lineEnd == LineEnd::Lf ? QStringLiteral(" LF") : f.lineEnd == LineEnd::Cr ? QStringLiteral(" CR")
                                                                                       : QStringLiteral(" CR LF");
    if (f.byteOrderMark)
        form += QStringLiteral(" BOM");
    encodingPane_->setText(form);
    // What a load found out by itself is told once, when its window is first active.
    if (view->isTableLoaded() && !view->property("tabrixFormatTold").toBool()) {
        view->setProperty("tabrixFormatTold", true);
        QStringList found;
        if (f.delimiterDetected) {
            const QString c = f.dialect.data == '\t' ? Strings::text(Strings::TabName)
                                                     : QString(QChar(f.dialect.data));
            found << Strings::format(Strings::text(Strings::DetectedDelimiter), {c});
        }
        if (f.quoteDetected)
            found << Strings::format(Strings::text(Strings::DetectedQuote), {QString(QChar(f.dialect.quote))});
        if (f.encodingDetected && !f.encoding.isUtf8())
            found << Strings::format(Strings::text(Strings::DetectedEncoding), {QString::fromLatin1(f.encoding.name())});
        if (!found.isEmpty()) {
            // In the message pane itself: a temporary status bar message would
            // hide the pane and be cleared by the next status tip at once.
            notice_ = Strings::format(Strings::text(Strings::Detected), {found.join(QStringLiteral(", "))});
            // The text stays in notice_ as well, so that event() can bring it back and the timeout
            // can recognise it. Starting a running timer begins the 15 seconds anew, which gives a
            // second window's notice its full time.
            messagePane_->setText(notice_);
            noticeTimer_->start();
        }
    }
}
