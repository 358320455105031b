/*
 * Lets the user edit the matching options of the filter texts. The constructor copies the given
 * MatchOptions into four check boxes, and options() builds a new value from the boxes, so the
 * caller's options stay as they were until it reads the result after OK. Signal handlers keep the
 * boxes consistent while the user clicks: the regular expression box disables two others, and the
 * whole word box is tied to the anywhere box.
 */
#include "search/CFilterOptionsDlg.h"

#include "base/DialogParts.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

CFilterOptionsDlg::CFilterOptionsDlg(const MatchOptions& options, QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("dialog171"));
    setWindowTitle(tr("Параметры фильтрации"));

    caseSensitive_ = new QCheckBox(tr("Чувствительная к регистру"), this);
    caseSensitive_->setObjectName(QStringLiteral("check1063"));
    caseSensitive_->setChecked(options.caseSensitive);
    anywhere_ = new QCheckBox(tr("В любом случае"), this);
    anywhere_->setObjectName(QStringLiteral("check1064"));
    anywhere_->setChecked(options.anywhere);
    wholeWord_ = new QCheckBox(tr("Всё слово"), this);
    wholeWord_->setObjectName(QStringLiteral("check1055"));
    wholeWord_->setChecked(options.wholeWord);
    regex_ = makeCheckBox(this, tr("Регулярное выражение"), 1067, options.regex);
    // A pattern says itself where it matches.
    auto rules = [this] {
        const bool regex = regex_->isChecked();
        anywhere_->setEnabled(!regex);
        wholeWord_->setEnabled(!regex);
    };
    connect(regex_, &QCheckBox::toggled, this, rules);
    // The boxes got their states before the connect, so toggled has not fired for them; this call
    // sets the enabling for the stored options.
    rules();
    // Whole word only has a meaning anywhere in the field.
    connect(anywhere_, &QCheckBox::toggled, this, [this](bool on) {
        if (!on)
            wholeWord_->setChecked(false);
    });
    // Counterpart of the handler above. The two cannot loop, because toggled is emitted only when
    // a state really changes.
    connect(wholeWord_, &QCheckBox::toggled, this, [this](bool on) {
        if (on)
            anywhere_->setChecked(true);
    });

    const auto [ok, cancel] = makeOkCancel(this);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);

    auto* boxes = new QVBoxLayout;
    boxes->addWidget(caseSensitive_);
    boxes->addWidget(anywhere_);
    auto* indented = new QHBoxLayout;
    indented->addSpacing(20);
    indented->addWidget(wholeWord_);
    boxes->addLayout(indented);
    boxes->addWidget(regex_);
    auto* buttons = new QVBoxLayout;
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    buttons->addStretch(1);
    auto* top = new QHBoxLayout(this);
    top->addLayout(boxes, 1);
    top->addLayout(buttons);
}

MatchOptions CFilterOptionsDlg::options() const
{
    // Boxes greyed by the regular expression keep their checks and are reported as they stand.
    MatchOptions o{caseSensitive_->isChecked(), anywhere_->isChecked(), wholeWord_->isChecked()};
    o.regex = regex_->isChecked();
    return o;
}
