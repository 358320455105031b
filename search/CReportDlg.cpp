/*
 * Edits a report filter of up to three conditions joined by AND or OR. A condition is one row with
 * field, operator, text and comparison type, and its controls sit at the same index k in the
 * member arrays. The constructor maps stored column indexes to display positions, and settings()
 * maps them back and builds a fresh ReportSettings. accept() checks the texts first, so settings()
 * should be read after the dialog has closed with OK. Several combo indexes are the stored codes
 * themselves or differ from them by one, so the order of the lists matters.
 */
#include "search/CReportDlg.h"

#include "base/DialogParts.h"
#include "res/Strings.h"
#include "search/RegexText.h"
#include "sort/Compare.h"
#include "table/CRowvexView.h"
#include "table/TextCodec.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

// Numbers for the object names, one per condition: the second field box, k = 1, is combo1045.
const int fieldIds[3] = {1043, 1045, 1047};
const int opIds[3] = {1044, 1046, 1048};
const int textIds[3] = {1000, 1001, 1002};
const int typeIds[3] = {1053, 1054, 1055};

QRadioButton* radio(QWidget* parent, const QString& text, int id)
{
    auto* r = new QRadioButton(text, parent);
    r->setObjectName(QStringLiteral("radio%1").arg(id));
    return r;
}

} // namespace

CReportDlg::CReportDlg(const CRowvexView& view, const ReportSettings& settings, QWidget* parent)
    : QDialog(parent)
    , view_(view)
{
    setObjectName(QStringLiteral("dialog153"));
    setWindowTitle(tr("Отчет"));

    const int n = view.columnCount();
    // The texts were typed for the document, perhaps before it was reopened
    // in another encoding.
    const text::Encoding shownIn = text::Encoding::fromName(QByteArray::fromStdString(settings.encoding));
    QStringList titles;
    for (int p = 0; p < n; ++p)
        titles << view.displayText(view.columnTitle(p));
    // The entry index is stored as the operator code, so this order has to match the Op constants,
    // with OpNotMatches as the last.
    const QStringList operators{Strings::text(Strings::Equal),        Strings::text(Strings::NotEqual),
                                Strings::text(Strings::Contained),    Strings::text(Strings::NotContained),
                                Strings::text(Strings::Greater),      Strings::text(Strings::GreaterEqual),
                                Strings::text(Strings::Less),         Strings::text(Strings::LessEqual),
                                Strings::text(Strings::Matches),      Strings::text(Strings::NotMatches)};
    QStringList kinds;
    // The types run from 1 to 7 and the entries from 0 to 6, so an entry is its type minus one.
    for (int t = 1; t <= 7; ++t)
        kinds << Strings::sortTypeText(t);

    // The display position of a column index, or -1.
    auto positionOf = [&](int column) {
        for (int p = 0; p < n; ++p)
            if (view.columnAtPosition(p) == column)
                return p;
        return -1;
    };

    auto* grid = new QGridLayout;
    const char* const heads[4] = {QT_TR_NOOP("Поле"), QT_TR_NOOP("Оператор"), QT_TR_NOOP("Текстовые"),
                                  QT_TR_NOOP("Сравнения")};
    for (int i = 0; i < 4; ++i)
        grid->addWidget(new QLabel(tr(heads[i]), this), 0, i);
    and12_ = radio(this, tr("И"), 1049);
    or12_ = radio(this, tr("ИЛИ"), 1050);
    and23_ = radio(this, tr("И"), 1051);
    or23_ = radio(this, tr("ИЛИ"), 1052);
    // The four buttons share one parent and would be exclusive among themselves; two groups let
    // each join have its own choice.
    auto* group12 = new QButtonGroup(this);
    group12->addButton(and12_);
    group12->addButton(or12_);
    auto* group23 = new QButtonGroup(this);
    group23->addButton(and23_);
    group23->addButton(or23_);
    (settings.join12And ? and12_ : or12_)->setChecked(true);
    (settings.join23And ? and23_ : or23_)->setChecked(true);

    // Row 0 holds the headings, the conditions take rows 1, 3 and 5, and the joins between them
    // rows 2 and 4.
    int row = 1;
    for (int k = 0; k < 3; ++k) {
        const auto i = std::size_t(k);
        field_[k] = new QComboBox(this);
        field_[k]->setObjectName(QStringLiteral("combo%1").arg(fieldIds[k]));
        field_[k]->addItems(titles);
        // Only the second and third condition can be switched off, through this entry at index n.
        // The first is always in use.
        if (k > 0)
            field_[k]->addItem(Strings::listEntry(Strings::None));
        const int stored = settings.column[i];
        int entry = positionOf(stored);
        // With four columns, a stored column 4 gives entry 3, the last column, in the first
        // condition and entry 4, none, in the others.
        if (k == 0) {
            if (entry < 0)
                entry = n - 1; // the stored column is gone: the last one
        } else if (stored < 0 || stored >= n) {
            entry = n; // none
        }
        field_[k]->setCurrentIndex(entry);

        op_[k] = new QComboBox(this);
        op_[k]->setObjectName(QStringLiteral("combo%1").arg(opIds[k]));
        op_[k]->addItems(operators);
        // A stored code outside the list is moved to its nearest end, so the box always has an
        // operator selected.
        op_[k]->setCurrentIndex(std::clamp(settings.op[i], 0, int(OpNotMatches)));
        // The view's conversion serves settings that carry no encoding name.
        text_[k] = new QLineEdit(settings.encoding.empty() ? view.displayText(settings.text[i])
                                                           : shownIn.decode(settings.text[i]),
                                 this);
        text_[k]->setObjectName(QStringLiteral("edit%1").arg(textIds[k]));
        type_[k] = new QComboBox(this);
        type_[k]->setObjectName(QStringLiteral("combo%1").arg(typeIds[k]));
        type_[k]->addItems(kinds);
        // Limits the type before shifting it to an index: a stored 9 becomes 7 and selects entry
        // 6, a stored 0 becomes 1 and selects entry 0.
        type_[k]->setCurrentIndex(std::clamp(settings.type[i], 1, 7) - 1);

        grid->addWidget(field_[k], row, 0);
        grid->addWidget(op_[k], row, 1);
        grid->addWidget(text_[k], row, 2);
        grid->addWidget(type_[k], row, 3);
        ++row;
        if (k < 2) {
            auto* joins = new QHBoxLayout;
            joins->addWidget(k == 0 ? and12_ : and23_);
            joins->addWidget(k == 0 ? or12_ : or23_);
            joins->addStretch(1);
            grid->addLayout(joins, row, 0, 1, 4);
            ++row;
        }
    }

    const auto [ok, cancel] = makeOkCancel(this);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    auto* top = new QVBoxLayout(this);
    top->addLayout(grid);
    top->addLayout(buttons);
}

void CReportDlg::accept()
{
    // The texts of switched-off conditions are checked as well, because settings() encodes all
    // three. The first one that fails gets the focus and the dialog stays open.
    for (QLineEdit* edit : text_) {
        std::string bytes;
        if (!view_.bytesFromTyped(edit->text(), bytes)) {
            edit->setFocus();
            return;
        }
    }
    // A regular expression of a condition in use must compile.
    const int n = view_.columnCount();
    for (int k = 0; k < 3; ++k) {
        const int entry = field_[k]->currentIndex();
        // Skips switched-off conditions and operators that take no regular expression. The test of
        // the entry is left out for the first condition, which has no "none".
        if ((k > 0 && (entry < 0 || entry >= n)) || !isRegexOperator(op_[k]->currentIndex()))
            continue;
        // Adding one turns the entry into the type. Types other than CaseSensitive compile the
        // expression with case ignored.
        const RegexCase mode = type_[k]->currentIndex() + 1 == CaseSensitive ? RegexCase::Sensitive : RegexCase::Ignored;
        if (!compileRegex(text_[k]->text(), mode, windowTitle())) {
            text_[k]->setFocus();
            return;
        }
    }
    QDialog::accept();
}

// Builds the result from defaults and the controls alone; nothing is carried over from the
// settings given to the constructor.
ReportSettings CReportDlg::settings() const
{
    ReportSettings s;
    const int n = view_.columnCount();
    for (int k = 0; k < 3; ++k) {
        const auto i = std::size_t(k);
        const int entry = field_[k]->currentIndex();
        // The column count n stands for "none", which the constructor recognises by its test for
        // stored >= n. An empty selection, -1, is stored the same way.
        s.column[i] = entry >= 0 && entry < n ? view_.columnAtPosition(entry) : n;
        s.op[i] = std::max(op_[k]->currentIndex(), 0);
        // accept() lets no text through that the encoding cannot hold.
        s.text[i].clear();
        view_.format().encoding.encode(text_[k]->text(), s.text[i]);
        // The inverse of the shift in the constructor: entry 6 is type 7, and a box without a
        // selection gives 0 + 1, type 1.
        s.type[i] = std::max(type_[k]->currentIndex(), 0) + 1;
    }
    // Kept with the bytes so that the constructor can decode them even after the document was
    // reopened in another encoding.
    s.encoding = view_.format().encoding.name().toStdString();
    // Stored even when the condition after the join is switched off, so the choice is still there
    // when it is used again.
    s.join12And = and12_->isChecked();
    s.join23And = and23_->isChecked();
    return s;
}
