#include "edit/CCellEdit.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <limits>

namespace {
QString oneLine(QString text)
{
    text.replace(u'\r', u' ');
    text.replace(u'\n', u' ');
    return text;
}
} // namespace

CCellEdit::CCellEdit(QWidget* parent)
    : QLineEdit(parent)
{
    setObjectName(QStringLiteral("cellEdit2501"));
    // A field has no length limit of its own (QLineEdit's default is 32767).
    setMaxLength(std::numeric_limits<int>::max());
    setFrame(true);
    // Typed or pasted line breaks become spaces at once, as the stored text will.
    connect(this, &QLineEdit::textEdited, this, [this](const QString& t) {
        if (t.contains(u'\n') || t.contains(u'\r')) {
            const int at = cursorPosition();
            setText(oneLine(t));
            setCursorPosition(at);
        }
    });
}

void CCellEdit::start(const QString& shownText)
{
    shown_ = shownText;
    commit_ = true;
    ended_ = false;
    lastKey_ = 0;
    shift_ = ctrl_ = false;
    setText(shownText);
    selectAll();
}

QString CCellEdit::editedText() const
{
    // An untouched text comes back as it was shown, line breaks and all.
    const QString t = text();
    return t == shown_ ? t : oneLine(t);
}

bool CCellEdit::event(QEvent* event)
{
    // Tab and Shift+Tab end the edit here instead of moving the focus on.
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) {
            keyPressEvent(key);
            return true;
        }
    }
    return QLineEdit::event(event);
}

void CCellEdit::keyPressEvent(QKeyEvent* event)
{
    const Qt::KeyboardModifiers m = event->modifiers();
    lastKey_ = event->key();
    shift_ = m.testFlag(Qt::ShiftModifier) || event->key() == Qt::Key_Backtab;
    ctrl_ = m.testFlag(Qt::ControlModifier);
    switch (event->key()) {
    case Qt::Key_Escape:
        commit_ = false;
        finish();
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Up:
    case Qt::Key_Down:
        finish();
        return;
    case Qt::Key_Home:
    case Qt::Key_End:
        if (ctrl_) {
            finish();
            return;
        }
        break;
    default:
        break;
    }
    QLineEdit::keyPressEvent(event);
}

void CCellEdit::finish()
{
    // Handing the focus to the table is what ends the edit; without a
    // focusable parent the edit ends here.
    if (ended_)
        return;
    if (QWidget* table = parentWidget() ? parentWidget()->parentWidget() : nullptr)
        table->setFocus(Qt::OtherFocusReason);
    // Without an active window no focus change is reported: end here.
    end();
}

void CCellEdit::focusOutEvent(QFocusEvent* event)
{
    QLineEdit::focusOutEvent(event);
    // A context menu of the editor itself, or a popup, takes the focus only
    // for a moment: the edit goes on.
    if (event->reason() == Qt::PopupFocusReason)
        return;
    end();
}

void CCellEdit::end()
{
    if (ended_)
        return;
    ended_ = true;
    hide();
    emit finished(this);
    deleteLater();
}
