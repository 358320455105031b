/*
 * Edits a whole record through one line box per column. load() fills the boxes and keeps, for each
 * display position, the bytes and the text they showed; fieldsChanged() and storeFields() measure
 * edits against these. OK, Previous and Next store only if a text differs, while Apply stores
 * regardless. A store inserts a record while id_ is NoRecord and otherwise writes the changed
 * fields, then may run the Resort command. Since that can move the record, row() finds the row
 * from id_ each time it is called.
 */
#include "edit/CRecordEditDlg.h"
#include "table/UndoStack.h"
#include "table/ViewTurn.h"

#include "base/Ui.h"
#include "edit/FieldText.h"
#include "res/Commands.h"
#include "res/Strings.h"
#include "sort/SortCommands.h"
#include "table/SortKeys.h"
#include "table/CRowvexView.h"
#include "table/TableEdits.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <limits>

namespace {
QPushButton* button(QWidget* parent, int id, const QString& text)
{
    auto* b = new QPushButton(text, parent);
    b->setObjectName(QStringLiteral("button%1").arg(id));
    // Keeps Enter on a focused button going to OK, the default button.
    b->setAutoDefault(false);
    return b;
}

// Labels are right-aligned, so trailing spaces in a title would show as a gap before the box. A
// title of spaces alone becomes empty.
std::string withoutTrailingSpaces(std::string s)
{
    while (!s.empty() && s.back() == ' ')
        s.pop_back();
    return s;
}
} // namespace

CRecordEditDlg::CRecordEditDlg(CRowvexView& view, int row, QWidget* parent)
    : QDialog(parent)
    , view_(view)
{
    setObjectName(QStringLiteral("dialog136"));
    setWindowTitle(tr("Правка записи"));
    // A row outside the table, such as -1, leaves id_ at NoRecord, which makes this a new record.
    if (row >= 0 && row < view_.rowCount())
        id_ = view_.recordModel()->idAt(row);

    const int n = view_.columnCount();
    // Sized before load(), which writes to both by index.
    stored_.assign(std::size_t(n), std::string());
    shown_.assign(std::size_t(n), QString());

    // The form: one line per column, labels right-aligned on the left.
    auto* formWidget = new QWidget;
    auto* grid = new QGridLayout(formWidget);
    grid->setVerticalSpacing(1);
    grid->setContentsMargins(4, 4, 4, 4);
    for (int i = 0; i < n; ++i) {
        auto* label = new QLabel(view_.displayText(withoutTrailingSpaces(view_.columnTitle(i))), formWidget);
        // Names count from the display position: position 2 has label2003 and edit2503.
        label->setObjectName(QStringLiteral("label%1").arg(2001 + i));
        // A title with markup in it, such as "<b>", is shown as it is written.
        label->setTextFormat(Qt::PlainText);
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        auto* edit = new QLineEdit(formWidget);
        edit->setObjectName(QStringLiteral("edit%1").arg(2501 + i));
        // A field has no length limit of its own (QLineEdit's default is 32767).
        edit->setMaxLength(std::numeric_limits<int>::max());
        // Typed or pasted line breaks become spaces at once.
        connect(edit, &QLineEdit::textEdited, edit, [edit](const QString& t) {
            if (t.contains(u'\n') || t.contains(u'\r')) {
                // setText() puts the cursor at the end, so its place is noted first and set back
                // after. setText() does not emit textEdited, so this handler does not call itself.
                const int at = edit->cursorPosition();
                edit->setText(fieldtext::oneLine(t));
                edit->setCursorPosition(at);
            }
        });
        label->setBuddy(edit);
        edit->installEventFilter(this);
        grid->addWidget(label, i, 0);
        grid->addWidget(edit, i, 1);
        labels_.push_back(label);
        edits_.push_back(edit);
    }
    grid->setColumnStretch(1, 1);
    // The empty row below the last field takes the spare height, which keeps the lines together at
    // the top.
    grid->setRowStretch(n, 1);
    scroll_ = new QScrollArea(this);
    scroll_->setObjectName(QStringLiteral("form"));
    // The form follows the width of the scroll area, so the boxes stretch with the dialog.
    scroll_->setWidgetResizable(true);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The scroll area takes ownership of the form, which was created without a parent.
    scroll_->setWidget(formWidget);

    auto* okButton = button(this, 1, tr("ОК"));
    okButton->setDefault(true);
    auto* cancelButton = button(this, 2, tr("Отмена"));
    auto* applyButton = button(this, 5, tr("Применить"));
    resort_ = new QCheckBox(tr("Сорт-вать"), this);
    resort_->setObjectName(QStringLiteral("check1060"));
    resort_->setLayoutDirection(Qt::RightToLeft); // text on the left
    auto* previousButton = button(this, 4, tr("Предыдущая"));
    auto* nextButton = button(this, 3, tr("Следующая"));
    connect(okButton, &QPushButton::clicked, this, &CRecordEditDlg::ok);
    connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(applyButton, &QPushButton::clicked, this, &CRecordEditDlg::apply);
    connect(previousButton, &QPushButton::clicked, this, &CRecordEditDlg::previous);
    connect(nextButton, &QPushButton::clicked, this, &CRecordEditDlg::next);

    auto* buttons = new QVBoxLayout;
    for (QWidget* w : {static_cast<QWidget*>(okButton), static_cast<QWidget*>(cancelButton),
                       static_cast<QWidget*>(applyButton), static_cast<QWidget*>(resort_),
                       static_cast<QWidget*>(previousButton), static_cast<QWidget*>(nextButton)})
        buttons->addWidget(w);
    buttons->addStretch(1);
    auto* top = new QHBoxLayout(this);
    top->addWidget(scroll_, 1);
    top->addLayout(buttons);

    // Re-sorting needs sort keys in use. The tick starts from the setting in SortCommands, or off
    // if the view has no such commands.
    resort_->setEnabled(view_.sortKeys().inUse());
    const SortCommands* sort = view_.commands<SortCommands>();
    resort_->setChecked(sort && sort->resortAfterEdit());

    load();
    setTitle();

    // As tall as the form, but never taller than the screen: the form scrolls.
    formWidget->adjustSize();
    const QScreen* screen = parent ? parent->screen() : QGuiApplication::primaryScreen();
    const int available = screen ? screen->availableGeometry().height() * 9 / 10 : 800;
    const int wanted = formWidget->sizeHint().height() + 2 * scroll_->frameWidth() + 24;
    // The height fits the taller of form and button column, within limits. With 1000 pixels of
    // screen height available is 900, so a form wanting 1200 gets 900 and scrolls.
    resize(560, std::clamp(std::max(wanted, buttons->sizeHint().height() + 24), 150, available));
}

int CRecordEditDlg::row() const
{
    // Callers should ask again after a store instead of keeping the number, as the record may have
    // moved.
    return id_ == RecordModel::NoRecord ? -1 : view_.recordModel()->rowOf(id_);
}

void CRecordEditDlg::load()
{
    const int r = row();
    for (std::size_t i = 0; i < edits_.size(); ++i) {
        // With the baselines empty, any text in a box of a new record counts as a change.
        if (r < 0) {
            stored_[i].clear();
            shown_[i].clear();
            continue; // the boxes keep what they hold
        }
        // Boxes go by display position, the record's fields by column index.
        const int column = view_.columnAtPosition(int(i));
        stored_[i].assign(view_.recordAt(r).field(std::size_t(column)));
        shown_[i] = fieldtext::shown(view_, stored_[i]);
        edits_[i]->setText(shown_[i]);
        // A text longer than its box shows its beginning.
        edits_[i]->setCursorPosition(0);
    }
}

// A new record with all boxes empty counts as unchanged, so OK closes without adding it.
bool CRecordEditDlg::fieldsChanged() const
{
    for (std::size_t i = 0; i < edits_.size(); ++i)
        if (edits_[i]->text() != shown_[i])
            return true;
    return false;
}

void CRecordEditDlg::setTitle()
{
    const int r = row();
    // A new record gets the number it will have once appended: 11 in a table of 10.
    if (r < 0)
        setWindowTitle(Strings::format(QStringLiteral("%s n. %d"), {Strings::text(Strings::EditNewRecord),
                                                                     QString::number(view_.rowCount() + 1)}));
    else
        setWindowTitle(Strings::format(QStringLiteral("%s n. %ld/%ld"),
                                       {Strings::text(Strings::EditRecord), QString::number(r + 1),
                                        QString::number(view_.rowCount())}));
}

bool CRecordEditDlg::store()
{
    // Called from the buttons' handlers: memory that runs out must not pass
    // through them; the dialog then stays open with the table as it was.
    try {
        return storeFields();
    } catch (const std::bad_alloc&) {
        UndoStack::showMemoryMessage();
        return false;
    }
}

bool CRecordEditDlg::storeFields()
{
    const int n = int(edits_.size());
    const int r = row();
    if (r < 0) {
        // A new record: every box's text, in column index order.
        std::vector<std::string> values(static_cast<std::size_t>(n));
        // All texts are converted before the insertion, so a refused one leaves no partial record.
        for (int i = 0; i < n; ++i) {
            const QString text = fieldtext::oneLine(edits_[std::size_t(i)]->text());
            std::string bytes;
            if (!view_.bytesFromTyped(text, bytes)) {
                focusBox(i);
                return false;
            }
            // In the display order 2, 0, 1 the first box's text goes to values[2].
            values[std::size_t(view_.columnAtPosition(i))] = std::move(bytes);
        }
        const int at = view_.rowCount();
        const int result = edits::insertRecord(view_, at, values);
        if (result < 0) {
            showMessage(Strings::format(QStringLiteral("%s %s %d"),
                                        {Strings::text(Strings::RecordNotAdded), Strings::text(Strings::Error),
                                         QString::number(result)}));
            view_.setModified(true);
            return false;
        }
        // From here on the record counts as stored: another store changes its fields instead of
        // inserting it again.
        id_ = view_.recordModel()->idAt(at);
        ViewTurn turn;
        view_.clearSelection();
        view_.selectRow(at);
    } else {
        // Only the fields whose text was edited: the others keep their bytes.
        // A text the encoding cannot hold stores nothing of the record.
        std::vector<edits::FieldValue> values;
        for (int i = 0; i < n; ++i) {
            const fieldtext::Outcome out =
                fieldtext::toStore(view_, stored_[std::size_t(i)], shown_[std::size_t(i)],
                                   edits_[std::size_t(i)]->text(), fieldtext::LineBreaks::ToSpaces);
            if (out.kind == fieldtext::Outcome::Refused) {
                focusBox(i);
                return false;
            }
            if (out.kind == fieldtext::Outcome::Changed)
                values.push_back({id_, view_.columnAtPosition(i), out.bytes});
        }
        if (!edits::setFields(view_, values))
            view_.setModified(true); // a store marks the table as changed all the same
    }
    // The box can be ticked yet disabled when no sort keys are in use, hence both checks. The
    // record may change its row here; id_ still finds it.
    if (resort_->isEnabled() && resort_->isChecked() && view_.hasCommand(Commands::Resort))
        view_.runCommand(Commands::Resort);
    return true;
}

void CRecordEditDlg::ok()
{
    // With nothing edited the store is skipped, and the re-sort with it.
    if (fieldsChanged() && !store())
        return; // stays open on the new record that could not be stored
    ViewTurn turn;
    // The tick is remembered on OK; Cancel leaves the setting alone.
    if (auto* sort = view_.commands<SortCommands>())
        sort->setResortAfterEdit(resort_->isChecked());
    accept();
}

void CRecordEditDlg::apply()
{
    // There is no check for changes here, so Apply adds a new record even when its boxes are
    // empty.
    if (!store())
        return; // the typed texts stay for putting right
    // Takes new baselines from the table, so the texts just stored no longer count as edited.
    load();
    if (row() >= 0)
        setTitle();
}

void CRecordEditDlg::focusBox(int position)
{
    QLineEdit* box = edits_[std::size_t(position)];
    box->setFocus(Qt::OtherFocusReason);
    // The box may be scrolled out of sight, and the user has to see which text was refused.
    scroll_->ensureWidgetVisible(box);
}

void CRecordEditDlg::step(int delta)
{
    if (fieldsChanged() && !store())
        return;
    // Asked after the store, which may have re-sorted the table or given a new record its row.
    const int r = row();
    int target = -1;
    // From a new record that is not stored, Next goes to the first record and Previous goes
    // nowhere.
    if (r < 0)
        target = delta > 0 && view_.rowCount() > 0 ? 0 : -1;
    else if (r + delta >= 0 && r + delta < view_.rowCount())
        target = r + delta;
    // At either end the dialog stays on its record and reloads it, so the baselines match what was
    // just stored. An unstored record has nothing to reload.
    if (target < 0) {
        if (r >= 0)
            load();
        return;
    }
    // Changed before load() and setTitle(), which both find their row through id_.
    id_ = view_.recordModel()->idAt(target);
    load();
    view_.clearSelection();
    view_.selectRow(target);
    setTitle();
}

void CRecordEditDlg::previous()
{
    step(-1);
}

void CRecordEditDlg::next()
{
    step(1);
}

bool CRecordEditDlg::eventFilter(QObject* watched, QEvent* event)
{
    // The form's scroll area would take these keys for scrolling.
    if (event->type() == QEvent::KeyPress && qobject_cast<QLineEdit*>(watched)) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_PageUp || key->key() == Qt::Key_PageDown
            || (key->key() == Qt::Key_Down && key->modifiers() == Qt::NoModifier)) {
            // The dialog handles the key here and the event ends, so one press makes one step.
            keyPressEvent(key);
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void CRecordEditDlg::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_PageUp: previous(); break;
    case Qt::Key_PageDown: next(); break;
    case Qt::Key_Down:
        if (event->modifiers() == Qt::NoModifier) {
            focusNextChild();
            // Focus may have moved to a box below the visible part of the form.
            if (QWidget* f = focusWidget())
                scroll_->ensureWidgetVisible(f);
            return;
        }
        break;
    default: break;
    }
    // Leaves Enter and Escape to QDialog.
    QDialog::keyPressEvent(event);
}

void CRecordEditDlg::mousePressEvent(QMouseEvent* event)
{
    // A press on the background moves the dialog, as its caption bar would.
    if (event->button() == Qt::LeftButton) {
        dragging_ = true;
        // The pointer's offset from the frame's corner: a press at (510, 320) on a dialog at (500,
        // 300) gives (10, 20). Moving the pointer to (600, 400) then puts the corner at (590,
        // 380), with no jump at the start.
        dragFrom_ = event->globalPosition().toPoint() - frameGeometry().topLeft();
        event->accept();
        return;
    }
    QDialog::mousePressEvent(event);
}

void CRecordEditDlg::mouseMoveEvent(QMouseEvent* event)
{
    if (dragging_ && (event->buttons() & Qt::LeftButton)) {
        move(event->globalPosition().toPoint() - dragFrom_);
        event->accept();
        return;
    }
    // A move without the left button held ends the drag; the release itself is not handled here.
    dragging_ = false;
    QDialog::mouseMoveEvent(event);
}

void CRecordEditDlg::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // A table without columns has no box to focus. Otherwise the first text is selected, so typing
    // replaces it.
    if (!edits_.empty()) {
        edits_.front()->setFocus(Qt::OtherFocusReason);
        edits_.front()->selectAll();
    }
}
