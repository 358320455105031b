#pragma once
// The About box: the program's pictures, its name and version, and the
// maker's web address as a link.

#include <QDialog>

class CHyperlinkStatic;

class CAboutDlg : public QDialog {
    Q_OBJECT
public:
    enum { IDD = 100 };
    static constexpr int LinkId = 1064;

    explicit CAboutDlg(QWidget* parent = nullptr);

    // The maker's address shown in the link.
    static QString makerAddress();
    // The product name in capitals with the version.
    static QString versionText();

    CHyperlinkStatic* link() const { return link_; }

private:
    CHyperlinkStatic* link_ = nullptr;
};
