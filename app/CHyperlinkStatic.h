#pragma once
// A text label that shows a web address as a link: pointing-hand cursor,
// underlined pure blue text, a click opens the address; when nothing on the
// system can open it, the address goes to the clipboard instead.

#include <QLabel>
#include <QUrl>
#include <functional>

class CHyperlinkStatic : public QLabel {
    Q_OBJECT
public:
    explicit CHyperlinkStatic(const QString& address = QString(), QWidget* parent = nullptr);

    // What opens an address; true when it was opened. Tests replace it to
    // play "nothing can open it"; an empty function restores the desktop's.
    using Opener = std::function<bool(const QUrl&)>;
    static void setOpener(Opener opener);

    // Opens the text as an address, or copies it to the clipboard as plain
    // text when it cannot be opened. Returns whether it was opened.
    bool activate();

protected:
    void mousePressEvent(QMouseEvent* event) override;
};
