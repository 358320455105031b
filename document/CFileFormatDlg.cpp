/*
 * Builds a form with two lists, encoding and line end, preset from a given DocumentFormat, and
 * turns the selection back into such a format. The constructor keeps a copy of the incoming
 * format; chosen() starts from that copy and replaces just the encoding, the mark and the line
 * end. Both lists carry their values as item data, and chosen() reads that data rather than the
 * visible texts.
 */
#include "document/CFileFormatDlg.h"

#include "res/Strings.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// Entry data of the encoding list: the name; the mark is its own entry.
constexpr char Utf8Bom[] = "UTF-8+BOM";
} // namespace

CFileFormatDlg::CFileFormatDlg(const DocumentFormat& current, QWidget* parent)
    : QDialog(parent), base_(current)
{
    setWindowTitle(Strings::text(Strings::FileFormatCaption));
    setObjectName(QStringLiteral("dlgFileFormat"));
    // Its preset is the document's own form: a scripted save as that only
    // names a file keeps it.
    setProperty("acceptsAsPreset", true);
    encoding_ = new QComboBox(this);
    encoding_->setObjectName(QStringLiteral("encoding"));
    for (const QByteArray& name : text::Encoding::choices()) {
        encoding_->addItem(QString::fromLatin1(name), name);
        if (name == "UTF-8")
            encoding_->addItem(Strings::text(Strings::Utf8WithBom), QByteArray(Utf8Bom));
    }
    // The mark decides the entry for UTF-8 alone; any other encoding is looked up by its plain
    // name, marked or not.
    const QByteArray now = current.encoding.name() == "UTF-8" && current.byteOrderMark ? QByteArray(Utf8Bom)
                                                                                        : current.encoding.name();
    // findData gives -1 for an encoding that is not in the list; the first entry is taken then.
    encoding_->setCurrentIndex(std::max(0, encoding_->findData(now)));

    lineEnd_ = new QComboBox(this);
    lineEnd_->setObjectName(QStringLiteral("lineEnd"));
    lineEnd_->addItem(Strings::text(Strings::LineEndCrLf), int(LineEnd::CrLf));
    lineEnd_->addItem(Strings::text(Strings::LineEndLf), int(LineEnd::Lf));
    // A lone CR is offered just to a document that already has it. Without the entry the lookup
    // below would fail and preset CR LF instead.
    if (current.lineEnd == LineEnd::Cr)
        lineEnd_->addItem(Strings::text(Strings::LineEndCr), int(LineEnd::Cr));
    lineEnd_->setCurrentIndex(std::max(0, lineEnd_->findData(int(current.lineEnd))));

    auto* form = new QFormLayout;
    form->addRow(Strings::text(Strings::EncodingLabel), encoding_);
    form->addRow(Strings::text(Strings::LineEndLabel), lineEnd_);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(Strings::text(Strings::FormOk));
    buttons->button(QDialogButtonBox::Cancel)->setText(Strings::text(Strings::FormCancel));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
}

DocumentFormat CFileFormatDlg::chosen() const
{
    DocumentFormat f = base_;
    const QByteArray name = encoding_->currentData().toByteArray();
    // The marked entry's data is this form's own key, so it is turned back into UTF-8 before the
    // lookup.
    f.encoding = text::Encoding::fromName(name == Utf8Bom ? QByteArray("UTF-8") : name);
    // UTF-16 is written with its mark, as spreadsheets read it.
    f.byteOrderMark = name == Utf8Bom || f.encoding.utf16() != csv::Utf16::None;
    f.lineEnd = LineEnd(lineEnd_->currentData().toInt());
    return f;
}
