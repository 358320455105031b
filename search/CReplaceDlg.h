#pragma once
// Dialog 184: search text (or pattern), replacement, field and options of
// replace. "Поиск" stores every setting first, then closes only for a search
// text that can run.

#include "search/ReplaceSettings.h"

#include <QDialog>

class CRowvexView;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QRadioButton;

class CReplaceDlg : public QDialog {
    Q_OBJECT
public:
    CReplaceDlg(const CRowvexView& view, ReplaceSettings& settings, QWidget* parent = nullptr);

    // The column chosen when the dialog closed with OK: a column index, or -1
    // for all columns.
    int column() const { return column_; }
    // The pattern help message (also the title bar's help button and F1).
    static void showPatternHelp();

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void search();
    // False when a text cannot be written in the document's encoding.
    bool store();
    ReplaceMode mode() const;

    const CRowvexView& view_;
    ReplaceSettings& settings_;
    int column_ = -1;
    QLineEdit* search_ = nullptr;
    QLineEdit* replacement_ = nullptr;
    QComboBox* field_ = nullptr;
    QCheckBox* caseSensitive_ = nullptr;
    QCheckBox* wholeWord_ = nullptr;
    QRadioButton* plain_ = nullptr;
    QRadioButton* pattern_ = nullptr;
    QRadioButton* regex_ = nullptr;
    QCheckBox* onlySelected_ = nullptr;
};
