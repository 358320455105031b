/*
 * Builds the preferences dialog from the stored settings and writes them back when OK is accepted.
 * The constructor creates the controls and fills them from the store; nothing is written while the
 * user edits. On OK, accept first has recentFilesProblem check the one free text field and stops
 * there on a problem, so a refused entry leaves the whole store as it was. Otherwise it writes the
 * values one after another, keeps some of them in members too, and closes the dialog. Cancel goes
 * straight to QDialog::reject and changes nothing.
 */
#include "app/CPreferencesDlg.h"

#include "base/SettingsStore.h"
#include "base/Ui.h"
#include "base/UiLanguage.h"
#include "res/Strings.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

namespace {

// Any nonzero stored number shows as checked, while accept writes only 0 or 1: a stored 2 comes
// back as 1 after OK.
QCheckBox* checkBox(int id, int label, int stored, QWidget* parent)
{
    auto* box = new QCheckBox(Strings::text(label), parent);
    box->setObjectName(QStringLiteral("check%1").arg(id));
    box->setChecked(stored != 0);
    return box;
}

int readSetting(const char* key, int defaultValue)
{
    return SettingsStore::readInt(QString::fromLatin1(key), defaultValue);
}

void writeSetting(const char* key, int value)
{
    SettingsStore::writeInt(QString::fromLatin1(key), value);
}

} // namespace

CPreferencesDlg::CPreferencesDlg(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(Strings::text(Strings::PreferencesCaption));
    setObjectName(QStringLiteral("dlg156"));

    // The stored values, not the frame's: the recent-file count and the
    // single instance only take effect at the next start.
    recentFiles_ = new QLineEdit(QString::number(readSetting("MaxMRU", 4)), this);
    recentFiles_->setObjectName(QStringLiteral("edit1000"));
    // The pattern keeps signs, letters and spaces from being typed but lets the field be empty and
    // sets no range. Both cases are left to recentFilesProblem when OK is pressed.
    recentFiles_->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), recentFiles_));
    recentFiles_->setMaximumWidth(50);
    savePos_ = checkBox(1052, Strings::SavePosLabel, readSetting("SavePos", 0), this);
    docBar_ = checkBox(1055, Strings::DocButBarLabel, readSetting("DocButBar", 1), this);
    singleton_ = checkBox(1056, Strings::SingletonLabel, readSetting("Singleton", 0), this);
    saveWidthBox_ = checkBox(1054, Strings::SaveWidthLabel, readSetting("SaveWidth", 0), this);
    widthByDataBox_ = new QCheckBox(Strings::text(Strings::WidthByDataLabel), this);
    widthByDataBox_->setObjectName(QStringLiteral("checkWidthByData"));
    widthByDataBox_->setChecked(readSetting("WidthByData", 1) != 0);

    auto* application = new QGroupBox(Strings::text(Strings::ApplicationGroup), this);
    auto* appLayout = new QGridLayout(application);
    auto* recentLabel = new QLabel(Strings::text(Strings::RecentFilesLabel), application);
    recentLabel->setBuddy(recentFiles_);
    // Adding a widget to the layout makes the group box its parent, so the controls created above
    // with the dialog as parent end up inside the group.
    appLayout->addWidget(recentLabel, 0, 0);
    appLayout->addWidget(recentFiles_, 0, 1);
    appLayout->addWidget(savePos_, 1, 0, 1, 2);
    appLayout->addWidget(docBar_, 2, 0, 1, 2);
    appLayout->addWidget(singleton_, 3, 0, 1, 2);
    // Entries in the order of the stored values; the texts change at the next start.
    language_ = new QComboBox(application);
    language_->setObjectName(QStringLiteral("comboLanguage"));
    for (int label : {Strings::LanguageAutomatic, Strings::LanguageRussian, Strings::LanguageEnglish})
        language_->addItem(Strings::text(label));
    // The entry's index is the preference's number, here and in accept, which casts it back. A new
    // or moved entry in the list above must keep to the enumeration's order.
    language_->setCurrentIndex(int(UiLanguage::storedPreference()));
    auto* languageLabel = new QLabel(Strings::text(Strings::LanguageLabel), application);
    languageLabel->setBuddy(language_);
    appLayout->addWidget(languageLabel, 4, 0);
    appLayout->addWidget(language_, 4, 1);

    auto* dataFiles = new QGroupBox(Strings::text(Strings::DataFilesGroup), this);
    auto* dataLayout = new QVBoxLayout(dataFiles);
    dataLayout->addWidget(saveWidthBox_);
    dataLayout->addWidget(widthByDataBox_);

    auto* doubleClick = new QGroupBox(Strings::text(Strings::DoubleClickGroup), this);
    auto* clickLayout = new QVBoxLayout(doubleClick);
    const int radioTexts[3] = {Strings::SubEditRecordLabel, Strings::SubEditListLabel, Strings::SubEditWindowLabel};
    // A stored action other than the three counts as the record edit dialog.
    int stored = readSetting("SubEdit", 0);
    if (stored < 0 || stored > 2)
        stored = 0;
    for (int i = 0; i < 3; ++i) {
        auto* button = new QRadioButton(Strings::text(radioTexts[i]), doubleClick);
        button->setObjectName(QStringLiteral("radio%1").arg(1040 + i));
        // Since stored is now 0 to 2, exactly one button starts out checked. The three share a
        // parent, so Qt keeps them mutually exclusive.
        button->setChecked(i == stored);
        clickLayout->addWidget(button);
        subEditButtons_[i] = button;
    }

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(Strings::text(Strings::FormOk));
    buttons->button(QDialogButtonBox::Cancel)->setText(Strings::text(Strings::FormCancel));
    connect(buttons, &QDialogButtonBox::accepted, this, &CPreferencesDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(application);
    layout->addWidget(dataFiles);
    layout->addWidget(doubleClick);
    layout->addWidget(buttons);
}

// Returns an empty string when the text is acceptable, otherwise the message to show. Text that is
// no whole number and a number out of range get different messages.
QString CPreferencesDlg::recentFilesProblem(const QString& text)
{
    // Leading zeros fall outside the second capture, but at least one digit stays in it: "007"
    // gives "7" and "000" gives "0". Empty text does not match.
    static const QRegularExpression integer(QStringLiteral("^\\s*([+-]?)0*(\\d+)\\s*$"));
    const QRegularExpressionMatch m = integer.match(text);
    if (!m.hasMatch())
        return Strings::text(Strings::EnterInteger);
    const QString digits = m.captured(2);
    // "-0" counts as plain zero, not as a negative number.
    const bool negative = m.captured(1) == QStringLiteral("-") && digits != QStringLiteral("0");
    // Far too many digits is still a whole number, only out of range.
    const bool inRange = !negative && digits.size() <= 9 && digits.toInt() >= MinRecentFiles
        && digits.toInt() <= MaxRecentFiles;
    if (inRange)
        return QString();
    return Strings::format(Strings::text(Strings::EnterIntegerRange),
                           {QString::number(MinRecentFiles), QString::number(MaxRecentFiles)});
}

void CPreferencesDlg::accept()
{
    const QString problem = recentFilesProblem(recentFiles_->text());
    if (!problem.isEmpty()) {
        showMessage(problem);
        // Nothing is stored; the user corrects the number in place.
        recentFiles_->setFocus(Qt::OtherFocusReason);
        recentFiles_->selectAll();
        return;
    }
    // The loop index is the stored value, the same numbering the constructor uses to pick the
    // checked button.
    subEdit_ = 0;
    for (int i = 0; i < 3; ++i)
        if (subEditButtons_[i]->isChecked())
            subEdit_ = i;
    docButBar_ = docBar_->isChecked() ? 1 : 0;
    saveWidth_ = saveWidthBox_->isChecked() ? 1 : 0;
    // The check above has already passed, so this conversion cannot fail or overflow.
    writeSetting("MaxMRU", recentFiles_->text().trimmed().toInt());
    writeSetting("SavePos", savePos_->isChecked() ? 1 : 0);
    writeSetting("DocButBar", docButBar_);
    writeSetting("Singleton", singleton_->isChecked() ? 1 : 0);
    writeSetting("SaveWidth", saveWidth_);
    widthByData_ = widthByDataBox_->isChecked() ? 1 : 0;
    writeSetting("WidthByData", widthByData_);
    writeSetting("SubEdit", subEdit_);
    UiLanguage::storePreference(UiLanguage::Preference(language_->currentIndex()));
    // Comes last because it closes the dialog with the accepted result; by then the store and the
    // members hold the new values.
    QDialog::accept();
}
