#pragma once
// Dialog 171: how filter texts match (case, anywhere, whole word).

#include "search/TextMatch.h"

#include <QDialog>

class QCheckBox;

class CFilterOptionsDlg : public QDialog {
    Q_OBJECT
public:
    explicit CFilterOptionsDlg(const MatchOptions& options, QWidget* parent = nullptr);

    MatchOptions options() const;

private:
    QCheckBox* caseSensitive_ = nullptr;
    QCheckBox* anywhere_ = nullptr;
    QCheckBox* wholeWord_ = nullptr;
    QCheckBox* regex_ = nullptr;
};
