#include "app/CHyperlinkStatic.h"

#include <QClipboard>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QMouseEvent>

namespace {

CHyperlinkStatic::Opener& installedOpener()
{
    static CHyperlinkStatic::Opener opener;
    return opener;
}

} // namespace

CHyperlinkStatic::CHyperlinkStatic(const QString& address, QWidget* parent)
    : QLabel(parent)
{
    // The address is shown as it is, never read as markup.
    setTextFormat(Qt::PlainText);
    setText(address);
    setCursor(Qt::PointingHandCursor);

    // Only the underline is set here; the rest of the font still follows the parent.
    QFont underlined;
    underlined.setUnderline(true);
    setFont(underlined);

    QPalette p = palette();
    p.setColor(QPalette::WindowText, QColor(0, 0, 255));
    setPalette(p);
    // No background of its own: the text sits on whatever is behind it.
    setAutoFillBackground(false);
}

void CHyperlinkStatic::setOpener(Opener opener)
{
    installedOpener() = std::move(opener);
}

bool CHyperlinkStatic::activate()
{
    const QString address = text();
    const QUrl url(address, QUrl::StrictMode);
    const Opener& opener = installedOpener();
    const bool opened = url.isValid() && !url.isRelative()
        && (opener ? opener(url) : QDesktopServices::openUrl(url));
    if (!opened)
        QGuiApplication::clipboard()->setText(address);
    return opened;
}

void CHyperlinkStatic::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        activate();
    QLabel::mousePressEvent(event);
}
