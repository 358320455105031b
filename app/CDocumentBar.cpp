/*
 * Keeps the toolbar's action list in step with the document indexes: a button's position, less the
 * placeholder's place, is its index, and its id is DocumentButtonFirst plus that index. Adding
 * appends at the end, and removing closes the gap and renumbers the rest. A click is passed on as
 * the id the button has at that moment.
 */
#include "app/CDocumentBar.h"

#include "app/ToolbarPictures.h"
#include "res/Commands.h"

#include <QAction>
#include <QEvent>
#include <QTextDocument>

namespace {

void showButtonText(QAction* button, const QString& text)
{
    // The raw text is kept apart because the shown one has its ampersands doubled: "A&B" is set as
    // "A&&B", while buttonTexts() still returns "A&B".
    button->setProperty("documentName", text);
    QString shown = text;
    shown.replace(u'&', QStringLiteral("&&"));
    button->setText(shown);
    button->setIconText(shown);
    // Converted so that a name that looks like markup is not rendered as rich text in the tooltip.
    button->setToolTip(Qt::convertFromPlainText(text));
}

void setButtonId(QAction* button, int id)
{
    button->setData(id);
    button->setObjectName(Commands::objectName(id));
}

} // namespace

CDocumentBar::CDocumentBar(QWidget* parent)
    : QToolBar(parent)
{
    setObjectName(QStringLiteral("documentBar"));
    setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    setIconSize(QSize(ToolbarPictures::DocumentWidth, ToolbarPictures::DocumentHeight));
    auto* placeholder = new QAction(ToolbarPictures::documentIcon(palette()), QString(), this);
    placeholder->setData(int(Commands::DocumentBarPlaceholder));
    placeholder->setObjectName(Commands::objectName(Commands::DocumentBarPlaceholder));
    placeholder->setEnabled(false);
    addAction(placeholder);
}

void CDocumentBar::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::PaletteChange)
        for (QAction* a : actions())
            a->setIcon(ToolbarPictures::documentIcon(palette()));
    QToolBar::changeEvent(event);
}

bool CDocumentBar::isButtonId(int id)
{
    return id >= Commands::DocumentButtonFirst && id <= Commands::DocumentButtonLast;
}

QAction* CDocumentBar::addButton(const QString& text)
{
    // Counted before the new action joins the list: a placeholder and two buttons give 3 - 1 = 2,
    // the third button's index.
    const int n = int(actions().size()) - first();
    auto* button = new QAction(ToolbarPictures::documentIcon(palette()), QString(), this);
    button->setCheckable(true);
    setButtonId(button, Commands::DocumentButtonFirst + n);
    showButtonText(button, text);
    // The id is read at the click, not captured, since renumber() may have changed it by then.
    connect(button, &QAction::triggered, this, [this, button] { emit buttonTriggered(button->data().toInt()); });
    addAction(button);
    return button;
}

void CDocumentBar::removeTemplateButton()
{
    if (!templateButton_)
        return;
    const QList<QAction*> all = actions();
    // Deleting an action also takes it off the bar. Buttons are only appended, so the placeholder
    // is the first one.
    if (!all.isEmpty())
        delete all.first();
    // first() drops to 0 just as the buttons move one place forward, so their ids stay right
    // without renumbering.
    templateButton_ = false;
}

void CDocumentBar::removeButton(int index)
{
    const QList<QAction*> all = actions();
    const int c = int(all.size());
    if (c == 0)
        return;
    if (index >= 0 && first() + index < c)
        delete all.at(first() + index);
    else
        delete all.last();
    // Takes a fresh list, as the one above still holds the deleted pointer. Removing index 1 of
    // three turns the last button's id from DocumentButtonFirst + 2 into + 1.
    renumber();
}

void CDocumentBar::renumber()
{
    const QList<QAction*> all = actions();
    for (int j = first(); j < all.size(); ++j) {
        QAction* b = all.at(j);
        setButtonId(b, Commands::DocumentButtonFirst + j - first());
        b->setIcon(ToolbarPictures::documentIcon(palette()));
        b->setCheckable(true);
    }
}

void CDocumentBar::setButtonText(int index, const QString& text)
{
    const QList<QAction*> all = actions();
    // An index without a button is ignored here, unlike in removeButton().
    if (index >= 0 && first() + index < all.size())
        showButtonText(all.at(first() + index), text);
    update();
}

QList<QAction*> CDocumentBar::buttons() const
{
    QList<QAction*> out;
    for (QAction* a : actions())
        if (isButtonId(a->data().toInt()))
            out.append(a);
    return out;
}

QStringList CDocumentBar::buttonTexts() const
{
    QStringList texts;
    for (const QAction* a : buttons())
        texts.append(a->property("documentName").toString());
    return texts;
}

QList<int> CDocumentBar::buttonIds() const
{
    QList<int> ids;
    for (const QAction* a : buttons())
        ids.append(a->data().toInt());
    return ids;
}
