#pragma once
// The properties of a document's file (name, folder, size, last change,
// permissions) in a small window of the program's own.

#include <QDialog>
#include <QString>

class QLabel;

class CFilePropertiesDlg : public QDialog {
    Q_OBJECT
public:
    explicit CFilePropertiesDlg(const QString& path, QWidget* parent = nullptr);

    // The text shown, as read from the file system when the window opened.
    static QString describe(const QString& path);
    QLabel* textLabel() const { return text_; }

private:
    QLabel* text_;
};
