#pragma once
// The document bar: one checkable button per open document, in the order the
// documents were made, numbered from DocumentButtonFirst. It is born with a
// disabled placeholder that the first document takes away; until then the
// placeholder keeps its place and takes no number.

#include <QList>
#include <QString>
#include <QStringList>
#include <QToolBar>

class CDocumentBar : public QToolBar {
    Q_OBJECT
public:
    explicit CDocumentBar(QWidget* parent = nullptr);

    // A button for the newest document, numbered after the others.
    QAction* addButton(const QString& text);
    // Takes the placeholder away (once).
    void removeTemplateButton();
    bool hasTemplateButton() const { return templateButton_; }
    // Removes the button of document index; an index without a button (a
    // document that never got its window) removes the newest. The others are
    // numbered anew.
    void removeButton(int index);
    // The text of document index's button; shown as it is ('&' is no mnemonic).
    void setButtonText(int index, const QString& text);
    // The document buttons, without the placeholder.
    QList<QAction*> buttons() const;
    QStringList buttonTexts() const;
    QList<int> buttonIds() const;

    static bool isButtonId(int id);

signals:
    // A document button was clicked, with its id.
    void buttonTriggered(int id);

protected:
    // A new theme: the buttons' pictures are painted again in its colours.
    void changeEvent(QEvent* event) override;

private:
    void renumber();
    int first() const { return templateButton_ ? 1 : 0; }

    bool templateButton_ = true;
};
