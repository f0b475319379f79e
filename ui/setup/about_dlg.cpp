/*
 * Builds a fixed-size about dialog with a logo, a centred version line, several product texts, one
 * paragraph re-wrapped to its box, and three labelled links whose addresses come from an
 * AboutLinks value. Each link opens its address in the desktop browser when clicked. The label
 * column widens so the longest label fits before the links start. Enter presses a focused link or
 * otherwise ends the dialog with kWxIdOk, while reject ends it with kWxIdCancel. The version text
 * and the links are kept in members so callers can reach them after construction.
 */
#include "setup/about_dlg.h"

#include <QDesktopServices>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QUrl>
#include <vector>

#include "lang/language_table.h"
#include "reminder/dialog_parts.h"
#include "uikit/button_html_link.h"
#include "uikit/wx_colors.h"
#include "uikit/wx_static.h"

namespace {

const QColor kDark(90, 93, 95);
const QColor kPale(175, 191, 206);
const QColor kGrey(146, 148, 149);

// Any code point at or above 0x2E80 counts as wide and takes no blank beside it when lines are
// joined; everything below, Latin letters and digits included, does.
bool IsWide(QChar c) {
    return c.unicode() >= 0x2E80;
}

// One paragraph of its lines: joined by a blank, or by nothing between
// Chinese characters.
QString JoinLines(const QString& text) {
    QString out;
    for (const QString& line : text.split(QLatin1Char('\n'))) {
        const QString part = line.trimmed();
        if (part.isEmpty()) continue;
        // A blank goes in only when neither side of the join is wide: "see" and "you" become "see
        // you", while a wide character on either side joins directly. Empty and all-blank lines
        // are skipped, so they never add blanks.
        if (!out.isEmpty() && !(IsWide(out.back()) || IsWide(part.front())))
            out += QLatin1Char(' ');
        out += part;
    }
    return out;
}

}  // namespace

QString CAboutDlg::BuildVersion() {
    // Always the same text, fixed when the program is compiled.
    return QStringLiteral(WEXO_VERSION_TEXT);
}

CAboutDlg::CAboutDlg(const QString& version, const AboutLinks& links, QWidget* parent)
    : CWxDialog(parent) {
    SetTitle(QString::fromUtf8(wexo::lpWxAbout), 18, 500);
    SetTitleButtons(CWxTitleBar::FlagClose);
    // The layout below is computed from kWidth, so the size must stay fixed for the version line
    // and the links to fit.
    setFixedSize(kWidth, kHeight);

    auto* logo = new CWxStatic(this);
    logo->SetPicture(QStringLiteral("logo"));
    logo->setGeometry(192, 48, 64, 64);
    logo->setAccessibleName(QStringLiteral("Wexo"));

    // An empty version falls back to this build's own, so a caller passes one only to show another
    // program's.
    const QString shown = version.isEmpty() ? BuildVersion() : version;
    m_pVersion = MakeStatic(this, QStringLiteral("Version ") + shown, 16, 700, kDark);
    m_pVersion->setGeometry(0, 124, kWidth, 20);
    // The style MakeStatic set is copied first so that only the alignment changes.
    WxStaticStyle centred = m_pVersion->Style();
    centred.nAlign = WxStaticStyle::Centered;
    m_pVersion->SetStyle(centred);

    MakeStatic(this, QString::fromUtf8(wexo::lpWxMission), 14, 700, kPale)
        ->setGeometry(30, 157, 390, 24);
    MakeStatic(this, QString::fromUtf8(wexo::lpWxEnjoyLife), 16, 400, kGrey)
        ->setGeometry(30, 183, 390, 24);
    MakeStatic(this, QString::fromUtf8(wexo::lpWxWhyWexo), 16, 400, kPale)
        ->setGeometry(30, 219, 390, 24);
    // The paragraph's line breaks were made for another font: it is wrapped
    // anew to its box.
    const QString paragraph = JoinLines(QString::fromUtf8(wexo::lpWxBigText));
    CWxStatic* big = MakeStatic(this, QString(), 14, 400, kGrey);
    big->setGeometry(30, 246, 390, 200);
    // Wrapped to the box's own width in the box's own font, so the breaks match what is drawn.
    big->SetText(WrapText(paragraph, StaticFont(*big), big->width()));
    // The accessible name holds the joined paragraph, not the wrapped one, so a screen reader gets
    // no inserted breaks.
    big->setAccessibleName(paragraph);

    // The three arrays are parallel: index 0 is the website, 1 the blog, 2 the forum, each with
    // its label, address and top edge.
    const char* names[3] = {wexo::lpWxWebsite, wexo::lpWxBlog, wexo::lpWxForum};
    const std::string* addresses[3] = {&links.sWebsite, &links.sBlog, &links.sForum};
    const int tops[3] = {456, 480, 504};
    // 142 is the least left edge of the link column; the loop only moves it right.
    int linkLeft = 142;
    std::vector<CWxStatic*> labels;
    for (const char* name : names) {
        labels.push_back(MakeStatic(this, QString::fromUtf8(name), 14, 700, kGrey));
        const int needed =
            QFontMetrics(StaticFont(*labels.back())).horizontalAdvance(labels.back()->Text());
        // A label 120 pixels wide needs 30 + 120 + 12 = 162, so the links start at 162; labels of
        // 100 pixels or less keep 142.
        linkLeft = std::max(linkLeft, 30 + needed + 12);
    }
    for (int i = 0; i < 3; ++i) {
        const QString name = QString::fromUtf8(names[i]);
        // Each label ends 4 pixels before the link column and sits 1 pixel below its link's top.
        labels[size_t(i)]->setGeometry(30, tops[i] + 1, linkLeft - 30 - 4, 23);
        auto* link = new CButtonHtmlLinkCtrl(this);
        const QString address = QString::fromStdString(*addresses[i]);
        link->setText(address);
        link->SetLink(address);
        link->setGeometry(linkLeft, tops[i], kWidth - linkLeft - 20, 20);
        link->setAccessibleName(name);
        link->setAccessibleDescription(address);
        ShowFocusAsHighlight(link, WxColor::LinkText());
        // The address is captured by value, so the slot still has it after the loop ends.
        connect(link, &QAbstractButton::clicked, this,
                [address] { QDesktopServices::openUrl(QUrl(address)); });
        m_pLinks[i] = link;
    }
    // Enter ends the dialog unless Tab went to a link first.
    setFocusPolicy(Qt::StrongFocus);
    setFocus();
}

void CAboutDlg::reject() {
    // Escape and the title bar's close end here with kWxIdCancel, which callers tell apart from
    // Enter's kWxIdOk.
    done(kWxIdCancel);
}

void CAboutDlg::keyPressEvent(QKeyEvent* event) {
    // Only a bare Return or Enter counts; the keypad flag is masked out so the keypad's Enter
    // works too, while Shift+Enter and the like go to the base class.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
        (event->modifiers() & ~Qt::KeypadModifier) == 0) {
        // A focused link is clicked instead, which opens its address and leaves the dialog open.
        if (auto* link = qobject_cast<CButtonHtmlLinkCtrl*>(focusWidget())) {
            link->click();
            return;
        }
        done(kWxIdOk);
        return;
    }
    CWxDialog::keyPressEvent(event);
}
