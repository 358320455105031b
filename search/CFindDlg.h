#pragma once
// Dialog 130: search text, field (or all fields) and the options of find.

#include "search/FindSettings.h"

#include <QDialog>

class CRowvexView;
class QCheckBox;
class QComboBox;
class QLineEdit;

class CFindDlg : public QDialog {
    Q_OBJECT
public:
    // Shows the stored settings with the enabling rules applied.
    CFindDlg(const CRowvexView& view, const FindSettings& settings, QWidget* parent = nullptr);

    // The settings as the controls stand, the column derived from the field entry.
    FindSettings settings() const;
    // Closes only when the text can be written in the document's encoding
    // (otherwise a message names the character and the dialog stays open).
    void accept() override;

private:
    void applyRules();

    const CRowvexView& view_;
    FindSettings stored_;
    QLineEdit* text_ = nullptr;
    QComboBox* field_ = nullptr;
    QCheckBox* caseSensitive_ = nullptr;
    QCheckBox* anywhere_ = nullptr;
    QCheckBox* wholeWord_ = nullptr;
    QCheckBox* sorted_ = nullptr;
    QCheckBox* regex_ = nullptr;
};
