#pragma once
// The preferences dialog: the recent-file count, window placement, document
// bar, single instance, language, column widths in saved files and on opening,
// and the double-click action. It shows and writes the stored values; the frame then takes the ones
// it holds in memory.

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QRadioButton;

class CPreferencesDlg : public QDialog {
    Q_OBJECT
public:
    // The recent-file count the dialog accepts.
    static constexpr int MinRecentFiles = 0;
    static constexpr int MaxRecentFiles = 16;

    explicit CPreferencesDlg(QWidget* parent = nullptr);

    // The values as stored by the last OK.
    int subEdit() const { return subEdit_; }
    int docButBar() const { return docButBar_; }
    int saveWidth() const { return saveWidth_; }
    int widthByData() const { return widthByData_; }

    QLineEdit* recentFilesEdit() const { return recentFiles_; }

    // The message the recent-file text earns: empty when it is a whole number
    // from 0 to 16, else the integer or the range message.
    static QString recentFilesProblem(const QString& text);

public slots:
    void accept() override;

private:
    QLineEdit* recentFiles_ = nullptr;
    QCheckBox* savePos_ = nullptr;
    QCheckBox* docBar_ = nullptr;
    QCheckBox* singleton_ = nullptr;
    QCheckBox* saveWidthBox_ = nullptr;
    QCheckBox* widthByDataBox_ = nullptr;
    QRadioButton* subEditButtons_[3] = {};
    QComboBox* language_ = nullptr;
    int subEdit_ = 0;
    int docButBar_ = 1;
    int saveWidth_ = 0;
    int widthByData_ = 1;
};
