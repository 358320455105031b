/*
 * Shows one field's text for editing and writes it back through FieldEditing. load() takes a
 * baseline from the table: the record's id, the field's bytes and the text made from them. store()
 * hands that baseline and the box's text to fieldtext::toStore and passes changed bytes on. The
 * step methods store first, then move row_ or column_ and load again, so a refused text keeps the
 * dialog on its field.
 */
#include "edit/CFieldEditDlg.h"

#include "edit/FieldEditing.h"
#include "edit/FieldText.h"
#include "res/Strings.h"
#include "table/CRowvexView.h"

#include <QGridLayout>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
QPushButton* button(QWidget* parent, int id, const QString& text)
{
    auto* b = new QPushButton(text, parent);
    b->setObjectName(QStringLiteral("button%1").arg(id));
    // With auto-default off, Enter on a focused button still goes to OK, the dialog's default.
    b->setAutoDefault(false);
    return b;
}

// Line breaks are shown one way (LF), whatever the field holds.
QString withPlainBreaks(QString text)
{
    // The pair goes first: "a\r\nb" becomes "a\nb", while replacing "\r" first would leave two
    // breaks.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(u'\r', u'\n');
    return text;
}
} // namespace

CFieldEditDlg::CFieldEditDlg(CRowvexView& view, FieldEditing& editing, int row, int column, QWidget* parent)
    : QDialog(parent)
    , view_(view)
    , editing_(editing)
    , row_(row)
    , column_(column)
{
    setObjectName(QStringLiteral("dialog187"));
    edit_ = new QPlainTextEdit(this);
    edit_->setObjectName(QStringLiteral("edit1000"));
    edit_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    edit_->setTabChangesFocus(true);
    // The box gets its key presses before the dialog does, so Down can leave it only through this
    // filter.
    edit_->installEventFilter(this);

    auto* ok = button(this, 1, tr("ОК"));
    ok->setDefault(true);
    auto* cancel = button(this, 2, tr("Отмена"));
    auto* prevField = button(this, 1070, tr("Пред.поле"));
    auto* nextFieldButton = button(this, 1069, tr("След.поле"));
    auto* prevRecord = button(this, 1072, tr("Пред.запись"));
    auto* nextRecordButton = button(this, 1071, tr("След.запись"));
    connect(ok, &QPushButton::clicked, this, [this] {
        if (store())
            accept();
    });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(prevField, &QPushButton::clicked, this, &CFieldEditDlg::previousField);
    connect(nextFieldButton, &QPushButton::clicked, this, &CFieldEditDlg::nextField);
    connect(prevRecord, &QPushButton::clicked, this, &CFieldEditDlg::previousRecord);
    connect(nextRecordButton, &QPushButton::clicked, this, &CFieldEditDlg::nextRecord);

    auto* buttons = new QGridLayout;
    buttons->addWidget(ok, 0, 0);
    buttons->addWidget(cancel, 0, 1);
    buttons->addWidget(prevField, 1, 0);
    buttons->addWidget(nextFieldButton, 1, 1);
    buttons->addWidget(prevRecord, 2, 0);
    buttons->addWidget(nextRecordButton, 2, 1);
    auto* top = new QVBoxLayout(this);
    top->addWidget(edit_, 1);
    top->addLayout(buttons);
    resize(420, 200);
    load();
}

void CFieldEditDlg::findRow()
{
    // A negative answer leaves row_ as it was.
    const int r = view_.recordModel()->rowOf(id_);
    if (r >= 0)
        row_ = r;
}

void CFieldEditDlg::load()
{
    if (row_ < 0 || row_ >= view_.rowCount() || column_ < 0 || column_ >= view_.columnCount())
        return;
    // column_ is a column index but columnTitle wants a display position, so the position is
    // searched for. In the display order 2, 0, 1, column 0 is at position 1.
    int position = 0;
    for (int p = 0; p < view_.columnCount(); ++p)
        if (view_.columnAtPosition(p) == column_)
            position = p;
    setWindowTitle(Strings::format(QStringLiteral("%s n. %d - %s"),
                                   {Strings::text(Strings::EditRecord), QString::number(row_ + 1),
                                    view_.displayText(view_.columnTitle(position))}));
    id_ = view_.recordModel()->idAt(row_);
    before_.assign(view_.recordAt(row_).field(std::size_t(column_)));
    // The box gives its text back with LF breaks. The baseline needs the same form, or an
    // untouched field would count as edited.
    shown_ = withPlainBreaks(fieldtext::shown(view_, before_));
    edit_->setPlainText(shown_);
}

bool CFieldEditDlg::store()
{
    findRow();
    // Line breaks survive where the table can write them back in quotes.
    const auto breaks = view_.delimiter(DelimiterKind::Quote) != 0 ? fieldtext::LineBreaks::Keep
                                                                   : fieldtext::LineBreaks::ToSpaces;
    QString text = edit_->toPlainText();
    // An untouched text is left alone, so it still equals shown_ when toStore gets it.
    if (breaks == fieldtext::LineBreaks::ToSpaces && text != shown_)
        text.replace(QStringLiteral("\n"), QStringLiteral("\r\n")); // one break, two spaces
    const fieldtext::Outcome out = fieldtext::toStore(view_, before_, shown_, text, breaks);
    if (out.kind == fieldtext::Outcome::Refused)
        return false;
    if (out.kind == fieldtext::Outcome::Changed) {
        editing_.storeField(id_, column_, out.bytes);
        // The baseline moves on to the stored bytes, so the next store compares with them. The box
        // is refilled because the stored text can differ from the typed one, for example with
        // spaces for breaks.
        before_ = out.bytes;
        shown_ = withPlainBreaks(fieldtext::shown(view_, before_));
        edit_->setPlainText(shown_);
    }
    return true;
}

void CFieldEditDlg::stepField(int delta)
{
    if (!store())
        return;
    const int n = view_.columnCount();
    if (n <= 0)
        return;
    int d = 0;
    for (int p = 0; p < n; ++p)
        if (view_.columnAtPosition(p) == column_)
            d = p;
    // Adding n keeps the remainder from going negative. With 4 columns, a step of -1 from position
    // 0 gives 3, and +1 from position 3 gives 0.
    column_ = view_.columnAtPosition((d + delta + n) % n);
    load();
}

void CFieldEditDlg::stepRecord(int delta)
{
    if (!store())
        return;
    // store() has just looked the row up again, so the neighbour is counted from where the record
    // stands now. Past either end the dialog stays put, with the text already stored.
    const int target = row_ + delta;
    if (target < 0 || target >= view_.rowCount())
        return;
    row_ = target;
    load();
    view_.clearSelection();
    view_.selectRow(row_);
}

void CFieldEditDlg::previousField()
{
    stepField(-1);
}

void CFieldEditDlg::nextField()
{
    stepField(1);
}

void CFieldEditDlg::previousRecord()
{
    stepRecord(-1);
}

void CFieldEditDlg::nextRecord()
{
    stepRecord(1);
}

bool CFieldEditDlg::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == edit_ && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // Down with a modifier, such as Shift, goes on to the box.
        if (key->key() == Qt::Key_Down && key->modifiers() == Qt::NoModifier) {
            focusNextChild(); // Down moves on, out of the box too
            return true;
        }
        if (key->key() == Qt::Key_PageUp || key->key() == Qt::Key_PageDown) {
            keyPressEvent(key);
            return false;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void CFieldEditDlg::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_PageUp: previousRecord(); break;
    case Qt::Key_PageDown: nextRecord(); break;
    case Qt::Key_Down:
        if (event->modifiers() == Qt::NoModifier) {
            focusNextChild();
            return;
        }
        break;
    default: break;
    }
    // QDialog gives Enter and Escape their usual meaning.
    QDialog::keyPressEvent(event);
}
