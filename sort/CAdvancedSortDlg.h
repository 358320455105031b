#pragma once
// Dialog 135: up to three sort keys picked by column (display order) and
// comparison kind, and the direction of the whole sort.

#include <QDialog>

class CRowvexView;
class QCheckBox;
class QComboBox;

class CAdvancedSortDlg : public QDialog {
    Q_OBJECT
public:
    // Shows the view's present sort state; the view applies the choice.
    explicit CAdvancedSortDlg(const CRowvexView& view, QWidget* parent = nullptr);

    // Display position chosen for key k (0..2), -1 for the none entry.
    int keyPosition(int k) const;
    // SortType code (1..7) chosen for key k.
    int keyType(int k) const;
    bool reversed() const;

private:
    QComboBox* columnCombo_[3] = {};
    QComboBox* typeCombo_[3] = {};
    QCheckBox* reverse_ = nullptr;
    int columns_ = 0;
};
