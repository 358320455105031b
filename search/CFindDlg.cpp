/*
 * Asks for a search text, a field and the find options, and hands them back as a FindSettings. The
 * constructor fills the controls from stored settings, applyRules() then keeps the option boxes
 * consistent after changes, and accept() closes only for a text that can be used. settings() reads
 * the controls and must follow a successful accept(), which has checked the text that it converts.
 * The field list is in display order, while the settings also carry a column index, so the view is
 * needed for the mapping and must outlive the dialog.
 */
#include "search/CFindDlg.h"

#include "base/DialogParts.h"
#include "res/Strings.h"
#include "search/RegexText.h"
#include "table/CRowvexView.h"
#include "table/TextCodec.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

CFindDlg::CFindDlg(const CRowvexView& view, const FindSettings& settings, QWidget* parent)
    : QDialog(parent)
    , view_(view)
    , stored_(settings)
{
    setObjectName(QStringLiteral("dialog130"));
    setWindowTitle(tr("Поиск"));

    // The stored bytes are read in the encoding they were written in, which need not be that of
    // the current document. Without a stored name the view's own conversion is used.
    text_ = new QLineEdit(settings.encoding.empty()
                              ? view.displayText(settings.text)
                              : text::Encoding::fromName(QByteArray::fromStdString(settings.encoding)).decode(settings.text),
                          this);
    text_->setObjectName(QStringLiteral("edit1000"));
    text_->setMaxLength(FindSettings::MaxText);
    field_ = new QComboBox(this);
    field_->setObjectName(QStringLiteral("combo1005"));
    const int n = view.columnCount();
    for (int p = 0; p < n; ++p)
        field_->addItem(view.displayText(view.columnTitle(p)));
    // Added last, so its index equals the column count n; settings() recognises "all fields" by
    // that.
    field_->addItem(Strings::listEntry(Strings::AllFields));
    // A stored entry that no longer exists shows no selection.
    field_->setCurrentIndex(settings.fieldEntry >= 0 && settings.fieldEntry <= n ? settings.fieldEntry : -1);

    caseSensitive_ = makeCheckBox(this, tr("Чувствительный к регистру"), 1053, settings.caseSensitive);
    anywhere_ = makeCheckBox(this, tr("В любом случае"), 1054, settings.anywhere);
    wholeWord_ = makeCheckBox(this, tr("Всё слово"), 1055, settings.wholeWord);
    sorted_ = makeCheckBox(this, tr("Сортированный поиск"), 1052, settings.sortedSearch);
    regex_ = makeCheckBox(this, tr("Регулярное выражение"), 1057, settings.regex);
    text_->setMaxLength(settings.regex ? FindSettings::MaxRegex : FindSettings::MaxText);

    auto* textLabel = new QLabel(tr("Просмотр:"), this);
    textLabel->setBuddy(text_);
    auto* fieldLabel = new QLabel(tr("Поле:"), this);
    fieldLabel->setBuddy(field_);

    auto* find = new QPushButton(tr("Поиск"), this);
    find->setObjectName(QStringLiteral("button1"));
    find->setDefault(true);
    auto* close = new QPushButton(tr("Закрыть"), this);
    close->setObjectName(QStringLiteral("button2"));
    connect(find, &QPushButton::clicked, this, &QDialog::accept);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);

    auto* grid = new QGridLayout;
    grid->addWidget(textLabel, 0, 0);
    grid->addWidget(text_, 0, 1);
    grid->addWidget(fieldLabel, 1, 0);
    grid->addWidget(field_, 1, 1);
    auto* options = new QVBoxLayout;
    options->addWidget(caseSensitive_);
    options->addWidget(anywhere_);
    auto* indented = new QHBoxLayout;
    indented->addSpacing(20);
    indented->addWidget(wholeWord_);
    options->addLayout(indented);
    options->addWidget(sorted_);
    options->addWidget(regex_);
    auto* buttons = new QVBoxLayout;
    buttons->addWidget(find);
    buttons->addWidget(close);
    buttons->addStretch(1);
    auto* left = new QVBoxLayout;
    left->addLayout(grid);
    left->addLayout(options);
    auto* top = new QHBoxLayout(this);
    top->addLayout(left, 1);
    top->addLayout(buttons);

    // Connected only now that the boxes hold the stored states, so the rules first run once over
    // the complete set and not after each box.
    connect(field_, &QComboBox::currentIndexChanged, this, [this] { applyRules(); });
    connect(anywhere_, &QCheckBox::toggled, this, [this] { applyRules(); });
    connect(sorted_, &QCheckBox::toggled, this, [this] { applyRules(); });
    connect(regex_, &QCheckBox::toggled, this, [this] { applyRules(); });
    applyRules();
}

// Brings the option boxes into an allowed combination. The steps go from the deciding box to the
// dependent ones: regular expression, sorted search, anywhere, whole word; another order would
// test states that are still to change. A setChecked() that changes a connected box calls this
// method again from inside, which ends because an unchanged box emits nothing. Example: checking
// the regular expression with anywhere and whole word on clears anywhere, and that in turn clears
// and disables whole word.
void CFindDlg::applyRules()
{
    const int firstKey = view_.sortKeyPosition(0);
    // A regular expression is searched anywhere and says itself where.
    const bool regex = regex_->isChecked();
    // QLineEdit cuts a text that is longer than its new maximum at once.
    text_->setMaxLength(regex ? FindSettings::MaxRegex : FindSettings::MaxText);
    if (regex) {
        anywhere_->setChecked(false);
        sorted_->setChecked(false);
    }
    // Sorted search needs the chosen field to be the first sort key and a match that starts at the
    // field's beginning. The test for firstKey >= 0 matters because an empty selection has index
    // -1 and could otherwise equal a missing key's position.
    const bool sortedAllowed =
        !regex && firstKey >= 0 && field_->currentIndex() == firstKey && !anywhere_->isChecked();
    if (!sortedAllowed)
        sorted_->setChecked(false);
    sorted_->setEnabled(sortedAllowed);

    if (sorted_->isChecked())
        anywhere_->setChecked(false);
    // Sorted search and anywhere exclude each other: while one is checked the other is disabled,
    // so the user has to clear the first before choosing the second.
    anywhere_->setEnabled(!regex && !sorted_->isChecked());

    if (!anywhere_->isChecked())
        wholeWord_->setChecked(false);
    wholeWord_->setEnabled(anywhere_->isChecked());
}

void CFindDlg::accept()
{
    // The expression is tried by compiling it. The document's encoding is not asked, since
    // settings() stores this text as UTF-8.
    if (regex_->isChecked()) {
        const RegexCase mode = caseSensitive_->isChecked() ? RegexCase::Sensitive : RegexCase::Ignored;
        if (compileRegex(text_->text(), mode, windowTitle()))
            QDialog::accept();
        return;
    }
    // Only the success of the conversion counts here; the bytes are dropped and settings() encodes
    // the text again.
    std::string bytes;
    if (!view_.bytesFromTyped(text_->text(), bytes))
        return;
    QDialog::accept();
}

FindSettings CFindDlg::settings() const
{
    // Starting from the stored copy keeps the values of members that have no control here.
    FindSettings s = stored_;
    s.text.clear();
    // accept() lets no text through that the encoding cannot hold.
    s.regex = regex_->isChecked();
    if (s.regex) {
        // Matched against fields converted to UTF-8, whatever the document's encoding.
        s.text = text_->text().toUtf8().toStdString();
        s.encoding = "UTF-8";
    } else {
        view_.format().encoding.encode(text_->text(), s.text);
        s.encoding = view_.format().encoding.name().toStdString();
    }
    s.fieldEntry = field_->currentIndex();
    const int n = view_.columnCount();
    // With three columns, entries 0 to 2 are fields and 3 is "all fields"; -1, no selection,
    // counts as all fields too.
    s.allFields = s.fieldEntry < 0 || s.fieldEntry >= n;
    // Turns the display position into a column index. The 0 is only a filler that allFields
    // overrides.
    s.column = s.allFields ? 0 : view_.columnAtPosition(s.fieldEntry);
    s.caseSensitive = caseSensitive_->isChecked();
    s.anywhere = anywhere_->isChecked();
    s.wholeWord = wholeWord_->isChecked();
    s.sortedSearch = sorted_->isChecked();
    return s;
}
