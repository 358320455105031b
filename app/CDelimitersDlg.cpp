#include "app/CDelimitersDlg.h"

#include "base/FrameSettings.h"
#include "res/Strings.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QFontMetrics>
#include <QVBoxLayout>

namespace {

// A separator byte as the edit shows it; tab cannot be typed into a line
// edit, so it reads as "\t" there.
QString shown(char c)
{
    if (c == 0)
        return QString();
    if (c == '\t')
        return QStringLiteral("\\t");
    return QString::fromLatin1(&c, 1);
}

// The first character of a text as a byte; 0 when empty, -1 when no file
// could hold it as a separator. "\t" stands for tab, which a line edit
// cannot take; "\n" and "\r" name line ends and are refused like them.
int firstByte(const QString& text)
{
    if (text.isEmpty())
        return 0;
    if (text.size() >= 2 && text.at(0) == u'\\') {
        const QChar next = text.at(1);
        if (next == u't')
            return '\t';
        if (next == u'n' || next == u'r')
            return -1;
    }
    const char16_t c = text.at(0).unicode();
    return c < 0x80 && DelimiterSettings::isSeparatorByte(char(c)) ? int(c) : -1;
}

} // namespace

CDelimitersDlg::CDelimitersDlg(const csv::Dialect& current, bool forDocument, QWidget* parent)
    : QDialog(parent), result_(current)
{
    setWindowTitle(Strings::text(Strings::DelimitersCaption));
    setObjectName(QStringLiteral("dlg152"));
    const int labels[3] = {Strings::DataDelimiterLabel, Strings::HeaderDelimiterLabel, Strings::QuoteLabel};
    const char values[3] = {current.data, current.header, current.quote};
    auto* grid = new QGridLayout;
    for (int i = 0; i < 3; ++i) {
        auto* edit = new QLineEdit(shown(values[i]), this);
        edit->setObjectName(QStringLiteral("edit%1").arg(1000 + i));
        edit->setAlignment(Qt::AlignCenter);
        edit->setMaximumWidth(60);
        grid->addWidget(new QLabel(Strings::text(labels[i]), this), i, 0);
        grid->addWidget(edit, i, 1);
        edits_[i] = edit;
    }
    // Bold Courier New whose line fills the first edit's text area: the
    // edits keep the height of an ordinary line edit, the font grows into it.
    const int editHeight = edits_[0]->sizeHint().height();
    QStyleOptionFrame frame;
    frame.initFrom(edits_[0]);
    const int border = style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &frame, edits_[0]);
    const int client = editHeight - 2 * border;
    font_ = QFont(QStringLiteral("Courier New"));
    font_.setStyleHint(QFont::TypeWriter);
    font_.setBold(true);
    int pixels = std::max(8, client);
    for (font_.setPixelSize(pixels); pixels > 8 && QFontMetrics(font_).height() > client;)
        font_.setPixelSize(--pixels);
    for (QLineEdit* e : edits_) {
        e->setFixedHeight(editHeight);
        e->setTextMargins(0, 0, 0, 0);
        e->setFont(font_);
    }

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    if (forDocument) {
        default_ = new QCheckBox(Strings::text(Strings::AlsoAsDefault), this);
        default_->setObjectName(QStringLiteral("alsoAsDefault"));
        layout->addWidget(default_);
    }
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(Strings::text(Strings::FormOk));
    buttons->button(QDialogButtonBox::Cancel)->setText(Strings::text(Strings::FormCancel));
    connect(buttons, &QDialogButtonBox::accepted, this, &CDelimitersDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

bool CDelimitersDlg::alsoAsDefault() const
{
    return default_ && default_->isChecked();
}

bool CDelimitersDlg::valid(const QString& data, const QString& header, const QString& quote, csv::Dialect* out)
{
    const int d = firstByte(data);
    const int h = firstByte(header);
    const int q = firstByte(quote);
    if (d <= 0 || h <= 0 || q < 0)
        return false;
    const DelimiterSettings chosen{char(d), char(h), char(q)};
    if (!chosen.isValid())
        return false;
    if (out)
        *out = csv::Dialect{chosen.data, chosen.header, chosen.quote};
    return true;
}

void CDelimitersDlg::accept()
{
    // An invalid choice keeps the dialog open without a message.
    csv::Dialect d;
    if (!valid(edits_[0]->text(), edits_[1]->text(), edits_[2]->text(), &d))
        return;
    if (confirm_ && !confirm_(d))
        return;
    result_ = d;
    QDialog::accept();
}
