#include "setup/about_dlg.h"

#include <QDesktopServices>
#include <QKeyEvent>
#include <QUrl>

#include "lang/language_table.h"
#include "reminder/dialog_parts.h"
#include "uikit/button_html_link.h"
#include "uikit/wx_colors.h"
#include "uikit/wx_static.h"

namespace {

const QColor kDark(90, 93, 95);
const QColor kPale(175, 191, 206);
const QColor kGrey(146, 148, 149);

}  // namespace

QString CAboutDlg::BuildVersion() {
    return QStringLiteral(WEXO_VERSION_TEXT);
}

CAboutDlg::CAboutDlg(const QString& version, const AboutLinks& links, QWidget* parent)
    : CWxDialog(parent) {
    SetTitle(QString::fromUtf8(wexo::lpWxAbout), 18, 500);
    SetTitleButtons(CWxTitleBar::FlagClose);
    setFixedSize(kWidth, kHeight);

    auto* logo = new CWxStatic(this);
    logo->SetPicture(QStringLiteral("logo"));
    logo->setGeometry(192, 48, 64, 64);
    logo->setAccessibleName(QStringLiteral("Wexo"));

    const QString shown = version.isEmpty() ? BuildVersion() : version;
    m_pVersion = MakeStatic(this, QStringLiteral("Version ") + shown, 16, 700, kDark);
    m_pVersion->setGeometry(0, 124, kWidth, 20);
    WxStaticStyle centred = m_pVersion->Style();
    centred.nAlign = WxStaticStyle::Centered;
    m_pVersion->SetStyle(centred);

    MakeStatic(this, QString::fromUtf8(wexo::lpWxMission), 14, 700, kPale)
        ->setGeometry(30, 159, 390, 20);
    MakeStatic(this, QString::fromUtf8(wexo::lpWxEnjoyLife), 16, 400, kGrey)
        ->setGeometry(30, 184, 390, 20);
    MakeStatic(this, QString::fromUtf8(wexo::lpWxWhyWexo), 16, 400, kPale)
        ->setGeometry(30, 221, 390, 20);
    CWxStatic* big = MakeStatic(this, QString(), 16, 400, kGrey);
    big->setGeometry(30, 246, 390, 160);
    big->SetText(WrapText(QString::fromUtf8(wexo::lpWxBigText), StaticFont(*big), big->width()));

    const char* names[3] = {wexo::lpWxWebsite, wexo::lpWxBlog, wexo::lpWxForum};
    const std::string* addresses[3] = {&links.sWebsite, &links.sBlog, &links.sForum};
    const int tops[3] = {416, 439, 465};
    for (int i = 0; i < 3; ++i) {
        const QString name = QString::fromUtf8(names[i]);
        MakeStatic(this, name, 14, 700, kGrey)->setGeometry(30, tops[i], 110, 20);
        auto* link = new CButtonHtmlLinkCtrl(this);
        const QString address = QString::fromStdString(*addresses[i]);
        link->setText(address);
        link->SetLink(address);
        link->setGeometry(142, tops[i], kWidth - 142 - 20, 20);
        link->setAccessibleName(name);
        link->setAccessibleDescription(address);
        ShowFocusAsHighlight(link, WxColor::LinkText());
        connect(link, &QAbstractButton::clicked, this,
                [address] { QDesktopServices::openUrl(QUrl(address)); });
        m_pLinks[i] = link;
    }
}

void CAboutDlg::reject() {
    done(kWxIdCancel);
}

void CAboutDlg::keyPressEvent(QKeyEvent* event) {
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
        (event->modifiers() & ~Qt::KeypadModifier) == 0) {
        if (auto* link = qobject_cast<CButtonHtmlLinkCtrl*>(focusWidget())) {
            link->click();
            return;
        }
        done(kWxIdOk);
        return;
    }
    CWxDialog::keyPressEvent(event);
}
