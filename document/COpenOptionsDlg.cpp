/*
 * Lets the user choose the encoding, delimiter and quote a file is read with, and previews the
 * result. The constructor reads the start of the file once into head_, guesses its form and fills
 * the boxes through select(). Changes to the boxes lead to refresh(), which splits head_ again
 * without going back to the file. chosenDialect() checks the boxes for both refresh() and
 * options(), so the OK button and the result follow one rule. selecting_ tells changes made by
 * select() from the user's own, which switch detection off.
 */
#include "document/COpenOptionsDlg.h"

#include "base/FrameSettings.h"
#include "res/Strings.h"
#include "table/CRowvexView.h"
#include "table/EncodingDetect.h"
#include "table/LineReader.h"
#include "table/TableReader.h"
#include "table/TextCodec.h"
#include "table/Utf16.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFile>
#include <QFormLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <vector>

namespace {

// What detection looks at, as loading does.
constexpr qint64 GuessBytes = 64 * 1024;
// Enough for fifty lines of most files.
constexpr qint64 PreviewBytes = 1024 * 1024;
// A preview of a very wide file shows its first columns.
constexpr std::size_t PreviewColumns = 100;

const char DelimiterChoices[] = {';', ',', '\t', '|'};

// A tab cannot be seen in a box, so it goes by a name; chosenDialect() compares the box text with
// the same name to get the tab back.
QString delimiterText(char d)
{
    return d == '\t' ? Strings::text(Strings::TabName) : QString(QChar::fromLatin1(d));
}

} // namespace

COpenOptionsDlg::COpenOptionsDlg(const QString& path, QWidget* parent) : QDialog(parent)
{
    setWindowTitle(Strings::text(Strings::OpenOptionsCaption));
    setObjectName(QStringLiteral("dlgOpenOptions"));
    // Reading an open document again goes through as preselected when nothing else is asked.
    setProperty("acceptsAsPreset", true);

    QFile file(path);
    if (file.open(QIODevice::ReadOnly)) {
        const QByteArray bytes = file.read(PreviewBytes);
        head_.assign(bytes.constData(), std::size_t(bytes.size()));
        // True when the whole file fitted into the read; a file of exactly 1048576 bytes still
        // counts as complete.
        complete_ = qint64(head_.size()) >= file.size();
        readable_ = true;
    }
    const FrameSettings& settings = FrameSettings::current();
    const DelimiterSettings& def = settings.delimiters;
    defaults_ = csv::Dialect{def.data, def.header, def.quote};
    // A UTF-16 file (by its mark) is looked at in its UTF-8 form, as loading reads it.
    const csv::Utf16 mark = csv::utf16MarkOf(head_);
    const QByteArray wide = mark == csv::Utf16::Le ? "UTF-16LE" : mark == csv::Utf16::Be ? "UTF-16BE" : "";
    const std::string text = wide.isEmpty() ? head_ : textIn(text::Encoding::fromName(wide));
    const std::string_view sample = std::string_view(text).substr(0, std::size_t(GuessBytes));
    // The second argument is true only when the sample holds the whole text. An ASCII file of 100
    // KB is read completely, but the sample is cut at 65536 bytes, so false is passed.
    guess_ = csv::guessFormat(sample, complete_ && text.size() <= std::size_t(GuessBytes), defaults_);
    // The UTF-16 mark outranks the guess, which saw just the converted text. When the guess names
    // no encoding, the code page from the settings stands in.
    if (!wide.isEmpty())
        guessedEncoding_ = wide;
    else if (guess_.encoding.empty())
        guessedEncoding_ = text::Encoding::fromCodePage(settings.codePage).name();
    else
        guessedEncoding_ = QByteArray::fromStdString(guess_.encoding);

    encoding_ = new QComboBox(this);
    encoding_->setObjectName(QStringLiteral("comboEncoding"));
    for (const QByteArray& name : text::Encoding::choices())
        encoding_->addItem(QString::fromLatin1(name), name);
    delimiter_ = new QComboBox(this);
    delimiter_->setObjectName(QStringLiteral("comboDelimiter"));
    // Any other single character can be typed in.
    delimiter_->setEditable(true);
    for (char d : DelimiterChoices)
        delimiter_->addItem(delimiterText(d));
    quote_ = new QComboBox(this);
    quote_->setObjectName(QStringLiteral("comboQuote"));
    // The item data is the character code of the quote, with 0 for no quoting.
    quote_->addItem(Strings::text(Strings::None), 0);
    quote_->addItem(QStringLiteral("\""), int('"'));
    quote_->addItem(QStringLiteral("'"), int('\''));
    detect_ = new QCheckBox(Strings::text(Strings::DetectFormat), this);
    detect_->setObjectName(QStringLiteral("checkDetect"));
    detected_ = new QLabel(this);
    detected_->setObjectName(QStringLiteral("labelDetected"));
    detected_->setTextFormat(Qt::PlainText);
    preview_ = new QTableWidget(this);
    preview_->setObjectName(QStringLiteral("tablePreview"));
    preview_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    preview_->verticalHeader()->setDefaultSectionSize(preview_->fontMetrics().height() + 6);
    preview_->setMinimumSize(560, 260);

    // What detection found, named.
    QStringList found;
    found << Strings::format(Strings::text(Strings::DetectedEncoding), {QString::fromLatin1(guessedEncoding_)});
    found << Strings::format(Strings::text(Strings::DetectedDelimiter), {delimiterText(guess_.dialect.dialect.data)});
    if (guess_.dialect.dialect.quote)
        found << Strings::format(Strings::text(Strings::DetectedQuote),
                                 {QString(QChar::fromLatin1(guess_.dialect.dialect.quote))});
    // Filled from the guess and not from the boxes, so the label keeps naming what was found after
    // the user picks something else.
    detected_->setText(Strings::format(Strings::text(Strings::Detected), {found.join(QStringLiteral(", "))}));

    auto* form = new QFormLayout;
    form->addRow(Strings::text(Strings::EncodingLabel), encoding_);
    form->addRow(Strings::text(Strings::OpenDelimiterLabel), delimiter_);
    form->addRow(Strings::text(Strings::OpenQuoteLabel), quote_);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    ok_ = buttons->button(QDialogButtonBox::Ok);
    ok_->setText(Strings::text(Strings::FormOk));
    buttons->button(QDialogButtonBox::Cancel)->setText(Strings::text(Strings::FormCancel));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(detect_);
    layout->addWidget(detected_);
    layout->addLayout(form);
    layout->addWidget(
        new QLabel(Strings::format(Strings::text(Strings::OpenPreviewLabel), {QString::number(PreviewLines)}), this));
    layout->addWidget(preview_, 1);
    layout->addWidget(buttons);

    // Both calls come before the signals are connected, so checking the box does not run select()
    // a second time. select() ends in refresh(), which draws the first preview.
    detect_->setChecked(true);
    select(guessedEncoding_, guess_.dialect.dialect);

    connect(encoding_, &QComboBox::currentIndexChanged, this, &COpenOptionsDlg::chosenByHand);
    connect(delimiter_, &QComboBox::currentTextChanged, this, &COpenOptionsDlg::chosenByHand);
    connect(quote_, &QComboBox::currentIndexChanged, this, &COpenOptionsDlg::chosenByHand);
    connect(detect_, &QCheckBox::toggled, this, [this](bool on) {
        // Detection again: its findings come back into the boxes.
        if (on)
            select(guessedEncoding_, guess_.dialect.dialect);
    });
}

// Shows a known form in place of the guess. Detection has to go off as well, because options() may
// hand back plain defaults while it is on; select() leaves that checkbox alone.
void COpenOptionsDlg::preset(const DocumentFormat& form)
{
    detect_->setChecked(false);
    select(form.encoding.name(), form.dialect);
}

// Puts an encoding and a dialect into the boxes as one step. Each assignment may fire a change
// signal; selecting_ makes chosenByHand() ignore it, so detection stays as it was and the preview
// is built once, from the full set of values.
void COpenOptionsDlg::select(const QByteArray& encoding, const csv::Dialect& dialect)
{
    selecting_ = true;
    const int e = encoding_->findData(encoding);
    encoding_->setCurrentIndex(e >= 0 ? e : 0);
    const QString d = delimiterText(dialect.data);
    const int di = delimiter_->findText(d);
    // A delimiter outside the list is written into the editable box as if typed.
    if (di >= 0)
        delimiter_->setCurrentIndex(di);
    else
        delimiter_->setEditText(d);
    // The cast keeps the key positive: where char is signed, byte 0xAB would otherwise be looked
    // up as -85 instead of 171.
    const int q = quote_->findData(int(static_cast<unsigned char>(dialect.quote)));
    if (q >= 0) {
        quote_->setCurrentIndex(q);
    } else {
        // An unlisted quote gets its own entry, which stays, so a later select() with the same
        // quote finds it.
        quote_->addItem(QString(QChar::fromLatin1(dialect.quote)), int(static_cast<unsigned char>(dialect.quote)));
        quote_->setCurrentIndex(quote_->count() - 1);
    }
    // The header setting has no box; it is kept here for chosenDialect() to pass on.
    header_ = dialect.header;
    selecting_ = false;
    refresh();
}

// A change by the user means the guess no longer applies: detection goes off, the boxes keep what
// they show, and options() returns their values.
void COpenOptionsDlg::chosenByHand()
{
    if (selecting_)
        return;
    {
        const QSignalBlocker quiet(detect_);
        detect_->setChecked(false);
    }
    refresh();
}

// Reads the boxes into dialect. On false, dialect is left as it was.
bool COpenOptionsDlg::chosenDialect(csv::Dialect& dialect) const
{
    const QString text = delimiter_->currentText();
    // Stays 0 unless the text is the tab's name or a single ASCII character, so an empty box or
    // "ab" reaches the separator test as 0.
    char d = 0;
    if (text == Strings::text(Strings::TabName))
        d = '\t';
    else if (text.size() == 1 && text.at(0).unicode() < 0x80)
        d = char(text.at(0).unicode());
    const char q = char(quote_->currentData().toInt());
    // One character cannot serve as both: typing a double quote as delimiter while it is also the
    // chosen quote is refused, which disables OK.
    if (!DelimiterSettings::isSeparatorByte(d) || d == q)
        return false;
    dialect = csv::Dialect{d, header_, q};
    // header_ dates from the last select(), while the delimiter may have been typed since, so the
    // pair is checked against each other here.
    csv::keepHeaderApart(dialect);
    return true;
}

LoadOptions COpenOptionsDlg::options() const
{
    LoadOptions options;
    // The load finds the form out as the preview showed it; without the
    // program's own detection on, the findings are handed to it.
    if (detect_->isChecked() && FrameSettings::current().detectFormat != 0)
        return options;
    csv::Dialect dialect;
    // OK is disabled in this state, but a direct call can still get here and receives the
    // defaults.
    if (!chosenDialect(dialect))
        return options;
    options.encoding = encoding_->currentData().toByteArray();
    options.dialect = dialect;
    return options;
}

// Gives head_ in a form the line reader can split. Other encodings come back as raw bytes, which
// refresh() decodes cell by cell; UTF-16 is converted to UTF-8 first.
std::string COpenOptionsDlg::textIn(const text::Encoding& encoding) const
{
    const csv::Utf16 order = encoding.utf16();
    if (order == csv::Utf16::None)
        return head_;
    std::string_view bytes = head_;
    // Dropped only when it matches the chosen byte order; a mark of the other order stays in the
    // data.
    if (csv::utf16MarkOf(bytes) == order)
        bytes.remove_prefix(csv::Utf16MarkBytes);
    // The start may end inside a character: whole ones only.
    bytes = bytes.substr(0, bytes.size() & ~std::size_t(1));
    if (bytes.size() >= 2) {
        const auto* last = reinterpret_cast<const unsigned char*>(bytes.data() + bytes.size() - 2);
        // Puts the last two bytes together in the chosen order: 3D D8 in little-endian gives
        // 0xD83D, a first half whose second half lies beyond the bytes read, so it is cut off.
        const unsigned unit = order == csv::Utf16::Le ? last[0] | (last[1] << 8) : (last[0] << 8) | last[1];
        if (unit >= 0xD800 && unit <= 0xDBFF) // the first half of a pair
            bytes.remove_suffix(2);
    }
    std::string out;
    if (!csv::utf16ToUtf8(bytes, order, out))
        return std::string(); // not UTF-16 of that order: nothing to show
    return out;
}

// Rebuilds the preview from head_ and the boxes. The table is emptied first, so an unusable
// delimiter leaves it blank instead of showing rows split by the previous choice.
void COpenOptionsDlg::refresh()
{
    preview_->clear();
    preview_->setRowCount(0);
    preview_->setColumnCount(0);
    csv::Dialect dialect;
    const bool valid = chosenDialect(dialect);
    ok_->setEnabled(valid);
    if (!valid)
        return;
    const text::Encoding encoding = text::Encoding::fromName(encoding_->currentData().toByteArray());
    const std::string text = textIn(encoding);
    std::string_view body = text;
    if (csv::startsWithUtf8Bom(body))
        body.remove_prefix(csv::Utf8Bom.size());
    csv::MemorySource source(body);
    csv::LineReader reader(source);
    // The reader needs the quote as well as the splitter does, since a quoted CSV field may
    // contain a line end.
    if (dialect.quote)
        reader.setQuoting(dialect.data, dialect.quote);
    std::string_view line;
    std::size_t columns = 0;
    bool header = true;
    int lines = 0;
    std::vector<std::string_view> fields;
    std::string scratch;
    // Skipped lines do not count but the header does, so at most PreviewLines - 1 records follow
    // it.
    while (lines < PreviewLines && reader.nextLine(line)) {
        if (header) {
            // Blank lines and a "sep=X" line before the header are no part of the table.
            if (line.empty() || (reader.lineNumber() == 1 && csv::separatorLine(line) == dialect.data))
                continue;
            // The header fixes the column count for all records. With 250 titles, columns is 250
            // and the table shows the first 100.
            columns = csv::countFields(line, dialect.data, dialect.quote);
            const csv::HeaderLine titles =
                csv::readHeaderLine(line, columns, dialect.data, dialect.header, dialect.quote);
            const std::size_t shown = std::min(columns, PreviewColumns);
            preview_->setColumnCount(int(shown));
            QStringList labels;
            for (std::size_t c = 0; c < shown; ++c)
                labels << text::toCellText(titles.titles[c], encoding);
            preview_->setHorizontalHeaderLabels(labels);
            header = false;
            ++lines;
            continue;
        }
        // Splits by the full column count, not the shown one. The loop below indexes fields
        // without a check, so it relies on an entry for each column even when a record is short.
        csv::splitRecordInto(line, columns, dialect.data, dialect.quote, fields, scratch);
        const int row = preview_->rowCount();
        preview_->insertRow(row);
        for (int c = 0; c < preview_->columnCount(); ++c)
            preview_->setItem(row, c, new QTableWidgetItem(text::toCellText(fields[std::size_t(c)], encoding)));
        ++lines;
    }
    // Fifty lines are measured at once: each column shows its text whole.
    preview_->resizeColumnsToContents();
}
