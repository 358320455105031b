/*
 * Collects the search text, the replacement, the field and the options of a replace run. The
 * controls are filled from a ReplaceSettings held by reference, and the find button runs search(),
 * which first writes the controls back through store() and then checks whether the search text can
 * run. Only when the checks pass does it set the column and accept; otherwise the dialog stays
 * open with the settings already changed. Closing by the other button stores nothing. The view and
 * the settings must both outlive the dialog.
 */
#include "search/CReplaceDlg.h"

#include "base/DialogParts.h"
#include "base/Ui.h"
#include "res/Strings.h"
#include "search/FieldReplace.h"
#include "search/RegexText.h"
#include "table/CRowvexView.h"
#include "table/TextCodec.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <QWhatsThis>

// One instance for the whole process, created on the first call, so settings written into it last
// from one dialog to the next.
ReplaceSettings& ReplaceSettings::shared()
{
    static ReplaceSettings s;
    return s;
}

CReplaceDlg::CReplaceDlg(const CRowvexView& view, ReplaceSettings& settings, QWidget* parent)
    : QDialog(parent)
    , view_(view)
    , settings_(settings)
{
    setObjectName(QStringLiteral("dialog184"));
    setWindowTitle(tr("Замена"));
    // Adds the help button to the title bar; event() turns its click into the pattern help.
    setWindowFlag(Qt::WindowContextHelpButtonHint, true);

    // The texts were typed for the document they were last used in.
    const text::Encoding typedIn = text::Encoding::fromName(settings.encoding);
    // store() writes a regular expression as UTF-8 and other search texts in the document's
    // encoding, so the stored mode decides how the bytes are read back.
    search_ = new QLineEdit(settings.mode == ReplaceMode::Regex ? QString::fromStdString(settings.searchText)
                                                                : typedIn.decode(settings.searchText),
                            this);
    search_->setObjectName(QStringLiteral("edit1000"));
    // The replacement is in the document's encoding in all three modes.
    replacement_ = new QLineEdit(typedIn.decode(settings.replacementText), this);
    replacement_->setObjectName(QStringLiteral("edit1001"));
    field_ = new QComboBox(this);
    field_->setObjectName(QStringLiteral("combo1005"));
    const int n = view.columnCount();
    for (int p = 0; p < n; ++p)
        field_->addItem(view.displayText(view.columnTitle(p)));
    field_->addItem(Strings::listEntry(Strings::AllFields));
    // The entry after the last column, index n, is "all fields". A stored entry outside the
    // columns, for instance from a document with more of them, falls back to it.
    field_->setCurrentIndex(settings.fieldEntry >= 0 && settings.fieldEntry < n ? settings.fieldEntry : n);

    caseSensitive_ = makeCheckBox(this, tr("Чувствительный к регистру"), 1063, settings.caseSensitive);
    wholeWord_ = makeCheckBox(this, tr("Всё слово"), 1055, settings.wholeWord);
    // What the search text is: one choice of three.
    auto radio = [this](const QString& text, int id, bool checked) {
        auto* r = new QRadioButton(text, this);
        r->setObjectName(QStringLiteral("radio%1").arg(id));
        r->setChecked(checked);
        return r;
    };
    // The three buttons share this dialog as parent, which makes them exclusive without a button
    // group.
    plain_ = radio(tr("Простой текст"), 1069, settings.mode == ReplaceMode::Plain);
    pattern_ = radio(tr("Использовать образец поиска"), 1066, settings.mode == ReplaceMode::Pattern);
    regex_ = radio(tr("Регулярное выражение"), 1068, settings.mode == ReplaceMode::Regex);
    // A pattern says itself where words begin and end.
    auto rules = [this] {
        // The box is only disabled; its check stays and store() saves it even for a regular
        // expression.
        wholeWord_->setEnabled(!regex_->isChecked());
        search_->setMaxLength(regex_->isChecked() ? Regex::MaxPattern : 32767);
    };
    connect(regex_, &QRadioButton::toggled, this, rules);
    // The stored mode was set before the connect, so the rules have to be applied once by hand.
    rules();
    onlySelected_ = makeCheckBox(this, tr("Только отмеченные блоки"), 1065, settings.onlySelected);

    auto* grid = new QGridLayout;
    // Labels and fields are paired by index. The texts are only marked for translation here and
    // are translated by tr() in the loop.
    const char* const labels[3] = {QT_TR_NOOP("Искать:"), QT_TR_NOOP("Заменить на:"), QT_TR_NOOP("Поле:")};
    QWidget* const fields[3] = {search_, replacement_, field_};
    for (int i = 0; i < 3; ++i) {
        auto* label = new QLabel(tr(labels[i]), this);
        label->setBuddy(fields[i]);
        grid->addWidget(label, i, 0);
        grid->addWidget(fields[i], i, 1);
    }
    auto* options = new QVBoxLayout;
    for (QWidget* b : std::initializer_list<QWidget*>{caseSensitive_, wholeWord_, plain_, pattern_, regex_,
                                                      onlySelected_})
        options->addWidget(b);

    auto* find = new QPushButton(tr("Поиск"), this);
    find->setObjectName(QStringLiteral("button1"));
    find->setDefault(true);
    auto* close = new QPushButton(tr("Закрыть"), this);
    close->setObjectName(QStringLiteral("button2"));
    // Goes to search() and not straight to accept(), so that a text that cannot run keeps the
    // dialog open.
    connect(find, &QPushButton::clicked, this, &CReplaceDlg::search);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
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
}

// Writes the controls into the settings and returns whether the texts were stored. The field and
// the options are saved even when a text fails.
bool CReplaceDlg::store()
{
    // Both texts in the document's encoding; a character it cannot hold is
    // named in a message and nothing of the texts is stored.
    std::string search, replacement;
    const bool regex = mode() == ReplaceMode::Regex;
    if (regex)
        search = search_->text().toUtf8().toStdString();
    // In regex mode the search text needs no conversion, only the replacement does. The && stops
    // at the first failure, so the replacement is not tried after a search text that failed.
    const bool encoded = (regex || view_.bytesFromTyped(search_->text(), search)) &&
                         view_.bytesFromTyped(replacement_->text(), replacement);
    // The texts and the encoding name change together, because the constructor reads the bytes by
    // that name; a new name over old bytes would show them wrongly.
    if (encoded) {
        settings_.searchText = std::move(search);
        // A field holds no line breaks: pasted ones become spaces.
        settings_.replacementText = lineBreaksToSpaces(replacement);
        settings_.encoding = view_.format().encoding.name();
    }
    settings_.fieldEntry = field_->currentIndex();
    settings_.caseSensitive = caseSensitive_->isChecked();
    settings_.wholeWord = wholeWord_->isChecked();
    settings_.mode = mode();
    settings_.onlySelected = onlySelected_->isChecked();
    return encoded;
}

// Runs the checks in order: storable texts, then a valid expression with its groups, then a known
// pattern, then a search text that is not empty. A failure returns before accept(). For an empty
// plain text or an empty expression the dialog just stays open, without a message.
void CReplaceDlg::search()
{
    if (!store())
        return;
    if (settings_.mode == ReplaceMode::Regex && !settings_.searchText.empty()) {
        const RegexCase caseMode = settings_.caseSensitive ? RegexCase::Sensitive : RegexCase::Ignored;
        // Compiled as a trial and to learn the number of groups; the result is not kept.
        const auto regex = compileRegex(settings_.searchText, caseMode, Strings::text(Strings::Replace));
        if (!regex)
            return;
        // A group the pattern does not have would silently be empty.
        const int group = RegexReplacement(settings_.replacementText).highestGroup();
        // A pattern with two groups and a replacement that refers to group 3 gives 3 > 2 and is
        // refused with the number 3 in the message.
        if (group > regex->groupCount()) {
            showMessage(Strings::format(Strings::text(Strings::RegexNoGroup), {QString::number(group)}), Ui::Ok,
                        Ui::Warning, Strings::text(Strings::Replace));
            return;
        }
    }
    // In this mode only texts that patternOf() recognises are accepted.
    if (settings_.mode == ReplaceMode::Pattern && patternOf(settings_.searchText) == ReplacePattern::None) {
        showMessage(Strings::text(Strings::PatternInvalid), Ui::Ok, Ui::Warning, Strings::text(Strings::Replace));
        return;
    }
    if (settings_.searchText.empty())
        return;
    const int entry = settings_.fieldEntry;
    // Maps the display position to a column index; the "all fields" entry fails the range test and
    // gives -1. Set before accept(), so column() is valid as soon as the dialog has closed.
    column_ = entry >= 0 && entry < view_.columnCount() ? view_.columnAtPosition(entry) : -1;
    accept();
}

// Plain is the fallback when neither of the other two buttons is checked.
ReplaceMode CReplaceDlg::mode() const
{
    if (regex_->isChecked())
        return ReplaceMode::Regex;
    return pattern_->isChecked() ? ReplaceMode::Pattern : ReplaceMode::Plain;
}

void CReplaceDlg::showPatternHelp()
{
    // The six values fill the placeholders in order, which makes three lines of a pattern, a tab
    // and its meaning.
    const QString text = Strings::format(QStringLiteral("%s\t%s\n%s\t%s\n%s\t%s"),
                                         {QStringLiteral("^"), Strings::text(Strings::FieldStart), QStringLiteral("$"),
                                          Strings::text(Strings::FieldEnd), QStringLiteral("*"),
                                          Strings::text(Strings::WholeField)});
    showMessage(text, Ui::Ok, Ui::Information, Strings::text(Strings::PatternHelp));
}

bool CReplaceDlg::event(QEvent* event)
{
    // The title bar's help button asks for help on the dialog itself.
    if (event->type() == QEvent::EnterWhatsThisMode) {
        // Leaves the mode at once; otherwise the next click would be taken as a help request on a
        // widget.
        QWhatsThis::leaveWhatsThisMode();
        showPatternHelp();
        return true;
    }
    return QDialog::event(event);
}

void CReplaceDlg::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_F1) {
        showPatternHelp();
        return;
    }
    // The other keys have to reach QDialog, which handles Enter and Escape.
    QDialog::keyPressEvent(event);
}
