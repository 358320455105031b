/*
 * Builds the whole dialog in its constructor: a row of pictures, a group with the version line and
 * the link, and an OK button that accepts. The two static functions supply the texts and need no
 * dialog to be called. Nothing is rearranged later, so the size is worked out once, at the end,
 * from the finished layout.
 */
#include "app/CAboutDlg.h"

#include "app/AppPictures.h"
#include "app/CHyperlinkStatic.h"
#include "res/Strings.h"

#include <QFontMetrics>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

constexpr char Version[] = TABRIX_VERSION;

QLabel* picture(const QPixmap& pixmap, const QString& name, QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setObjectName(name);
    label->setPixmap(pixmap);
    // The label takes exactly the picture's size, so the layouts neither stretch nor squeeze it.
    label->setFixedSize(pixmap.size());
    return label;
}

} // namespace

QString CAboutDlg::makerAddress()
{
    return QStringLiteral("https://vandrel.example/tabrix");
}

QString CAboutDlg::versionText()
{
    return Strings::text(Strings::AppTitle).toUpper() + u' ' + QString::fromLatin1(Version);
}

CAboutDlg::CAboutDlg(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("dialog%1").arg(int(IDD)));
    setWindowTitle(tr("О программе"));

    auto* top = new QHBoxLayout;
    top->addWidget(picture(AppPictures::aboutIcon(), QStringLiteral("icon182"), this), 0, Qt::AlignTop);
    top->addWidget(picture(AppPictures::aboutBanner(), QStringLiteral("bitmap172"), this), 0, Qt::AlignTop);
    top->addStretch(1);

    auto* versionLine = new QHBoxLayout;
    versionLine->addWidget(picture(AppPictures::applicationPicture(32), QStringLiteral("icon128"), this));
    auto* version = new QLabel(versionText(), this);
    version->setObjectName(QStringLiteral("versionText"));
    // Plain text keeps markup characters in the title from being read as rich text.
    version->setTextFormat(Qt::PlainText);
    versionLine->addWidget(version, 1);

    auto* group = new QGroupBox(this);
    auto* groupLayout = new QVBoxLayout(group);
    groupLayout->addLayout(versionLine);
    link_ = new CHyperlinkStatic(makerAddress(), group);
    link_->setObjectName(QStringLiteral("control%1").arg(LinkId));
    groupLayout->addWidget(link_, 0, Qt::AlignLeft);

    auto* ok = new QPushButton(tr("ОК"), this);
    ok->setObjectName(QStringLiteral("button1"));
    ok->setDefault(true);
    ok->setAutoDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(ok);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(group, 1);
    layout->addLayout(buttons);

    // 237 x 141 dialog units of the dialog's font (a unit is a quarter of the
    // average character width across, an eighth of the line height down),
    // grown when the contents need more.
    const QFontMetrics fm(font());
    // Multiplying before dividing keeps the rounding loss under a pixel: an average width of 7 and
    // a line height of 16 give 237 * 7 / 4 = 414 by 141 * 16 / 8 = 282.
    const QSize units(237 * fm.averageCharWidth() / 4, 141 * fm.height() / 8);
    // The size hint comes from the layout, so this must follow the adding of the widgets; the
    // larger value wins in each direction.
    setFixedSize(units.expandedTo(sizeHint()));
}
