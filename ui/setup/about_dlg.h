#pragma once

#include <QString>

#include "setup/about_links.h"
#include "uikit/wx_dialog.h"

class CButtonHtmlLinkCtrl;
class CWxStatic;

// The about dialog: logo, version, the product's texts and three links
// (product web site, blog, forum) that open in the browser. Enter ends it
// with kWxIdOk, Escape and the close button with kWxIdCancel.
class CAboutDlg : public CWxDialog {
    Q_OBJECT
public:
    static constexpr int kWidth = 448;
    static constexpr int kHeight = 585;

    // version: the program's ("0.9.0"); empty: this build's.
    CAboutDlg(const QString& version, const AboutLinks& links, QWidget* parent = nullptr);

    CWxStatic* VersionText() const { return m_pVersion; }
    CButtonHtmlLinkCtrl* Link(int index) const { return m_pLinks[index]; }

    static QString BuildVersion();

    void reject() override;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    CWxStatic* m_pVersion;
    CButtonHtmlLinkCtrl* m_pLinks[3];
};
