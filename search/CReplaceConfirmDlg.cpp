/*
 * Shows one found occurrence inside its record and returns the user's decision as the dialog
 * result. The constructor builds a read-only box per field, converts the marked byte range to
 * characters through charRange(), and selects it in the box of the current field. A button click
 * ends the dialog with the button's id. The last geometry is kept in a static shared by successive
 * dialogs: the destructor writes it and the next constructor reads it, so a dialog has to be
 * destroyed before the following one is built to pass its place on.
 */
#include "search/CReplaceConfirmDlg.h"

#include "res/Strings.h"
#include "table/TextCodec.h"

#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

// Where the dialog stood when it was last closed, for the same column count.
struct Placement {
    QRect geometry;
    // No dialog has -1 columns, so the first one finds nothing to restore.
    int columns = -1;
};
Placement& placement()
{
    static Placement p;
    return p;
}

QLabel* value(QWidget* parent, const QString& text, int id)
{
    auto* l = new QLabel(text, parent);
    l->setObjectName(QStringLiteral("text%1").arg(id));
    // QLabel would otherwise guess the format and could render text from the document as markup.
    l->setTextFormat(Qt::PlainText);
    return l;
}

// The marked byte range as a range of display characters, widened to whole
// characters: a mark on one byte of a multi-byte character (the pattern "$"
// marks the last byte) marks that character.
std::pair<int, int> charRange(std::string_view field, std::size_t offset, std::size_t length,
                              const text::Encoding& encoding)
{
    // Both ends are limited to the field, so a range beyond it shrinks to an empty one at its end.
    offset = std::min(offset, field.size());
    const std::size_t end = std::min(offset + length, field.size());
    const int start = int(encoding.decode(encoding.cut(field, offset)).size());
    const std::string_view head = encoding.cut(field, end);
    int stop = int(encoding.decode(head).size());
    // A shorter head means that the end fell inside a character, which cut() left out; counting
    // one more takes that character in. Example in UTF-8: in "aé" the range with offset 1 and
    // length 1 ends at byte 2, in the middle of "é". The head is "a" with 1 byte, stop goes from 1
    // to 2, and the result is 1 to 2, the whole "é".
    if (head.size() < end)
        ++stop;
    return {start, std::max(stop, start)};
}

} // namespace

// The titles must be at least as many as the fields, since one index runs over both. A position
// outside the fields marks nothing and leaves box_ null.
CReplaceConfirmDlg::CReplaceConfirmDlg(const Occurrence& o, QWidget* parent)
    : QDialog(parent)
    , columns_(int(o.fields.size()))
{
    setObjectName(QStringLiteral("dialog185"));
    setWindowTitle(Strings::format(QStringLiteral("%s %d"),
                                   {Strings::text(Strings::ReplaceRecordN), QString::number(o.recordNumber)}));

    QString searchShown = o.encoding.decode(o.search);
    if (o.pattern)
        searchShown += QStringLiteral("  (") + Strings::text(Strings::Pattern) + u')';
    auto* head = new QGridLayout;
    head->addWidget(new QLabel(tr("Искать:"), this), 0, 0);
    head->addWidget(value(this, searchShown, 1070), 0, 1);
    head->addWidget(new QLabel(tr("Заменить:"), this), 1, 0);
    head->addWidget(value(this, o.encoding.decode(o.replacement), 1068), 1, 1);
    head->setColumnStretch(1, 1);

    auto* rows = new QWidget;
    auto* grid = new QGridLayout(rows);
    grid->setVerticalSpacing(0);
    for (int p = 0; p < columns_; ++p) {
        auto* label = new QLabel(o.encoding.decode(o.titles[std::size_t(p)]), rows);
        // The names count from display position 0, which has label2001 and field2501.
        label->setObjectName(QStringLiteral("label%1").arg(2001 + p));
        label->setTextFormat(Qt::PlainText);
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        auto* box = new QLineEdit(o.encoding.decode(o.fields[std::size_t(p)]), rows);
        box->setObjectName(QStringLiteral("field%1").arg(2501 + p));
        box->setReadOnly(true);
        box->setCursorPosition(0);
        // Clicks cannot move the mark.
        box->installEventFilter(this);
        box->setContextMenuPolicy(Qt::NoContextMenu);
        if (p == o.position) {
            label->setFrameShape(QFrame::Box);
            // The selection keeps its active colours while the window is inactive, so the mark
            // stays as visible as before.
            QPalette pal = box->palette();
            pal.setColor(QPalette::Inactive, QPalette::Highlight, pal.color(QPalette::Active, QPalette::Highlight));
            pal.setColor(QPalette::Inactive, QPalette::HighlightedText,
                         pal.color(QPalette::Active, QPalette::HighlightedText));
            box->setPalette(pal);
            box_ = box;
        }
        grid->addWidget(label, p, 0);
        grid->addWidget(box, p, 1);
    }
    grid->setColumnStretch(1, 1);
    auto* scroll = new QScrollArea(this);
    scroll->setWidget(rows);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);

    if (box_) {
        const std::string& f = o.fields[std::size_t(o.position)];
        const auto [start, end] = charRange(f, o.offset, o.length, o.encoding);
        // Scrolled so that about ten characters before the mark show.
        box_->setCursorPosition(std::max(start - 10, 0));
        // Comes after the cursor is placed, because setCursorPosition() would drop the selection
        // again.
        box_->setSelection(start, end - start);
    }

    struct Button {
        int id;
        const char* text;
    };
    // The order here is the order on screen, and the id becomes the result of the dialog. Escape
    // ends it through reject() with 0 and not with the 2 of the cancel button.
    const Button buttons[] = {{3, QT_TR_NOOP("Замена")},
                              {5, QT_TR_NOOP("Заменить все")},
                              {4, QT_TR_NOOP("Пропустить")},
                              {6, QT_TR_NOOP("Пропустить поле")},
                              {2, QT_TR_NOOP("Отмена")}};
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    for (const Button& b : buttons) {
        auto* button = new QPushButton(tr(b.text), this);
        button->setObjectName(QStringLiteral("button%1").arg(b.id));
        // Without this a focused button would take Enter for itself; now Enter goes to the default
        // button, id 3.
        button->setAutoDefault(false);
        if (b.id == 3)
            button->setDefault(true);
        // The lambda outlives this loop and its local array, so it captures a copy of the id.
        const int id = b.id;
        connect(button, &QPushButton::clicked, this, [this, id] { done(id); });
        row->addWidget(button);
    }

    auto* top = new QVBoxLayout(this);
    top->addLayout(head);
    top->addWidget(scroll, 1);
    top->addLayout(row);

    const Placement& last = placement();
    // A remembered size is reused only for a record with the same number of rows.
    if (last.columns == columns_ && last.geometry.isValid()) {
        setGeometry(last.geometry);
    } else {
        rows->adjustSize();
        // At least 560 wide and at most 700 high: hints of 200 and 300 add up to 500 and are used,
        // while 200 and 900 stop at 700 and the rows scroll.
        resize(std::max(sizeHint().width(), 560), std::min(sizeHint().height() + rows->sizeHint().height(), 700));
    }
    if (box_)
        box_->setFocus();
}

// Saving here covers the buttons as well as Escape, since both lead to destruction.
CReplaceConfirmDlg::~CReplaceConfirmDlg()
{
    placement() = {geometry(), columns_};
}

// Swallows the mouse events of the field boxes, which would move or clear the selection. Other
// events, keys included, go on to the box.
bool CReplaceConfirmDlg::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseMove:
        return true;
    default:
        return QDialog::eventFilter(watched, event);
    }
}
