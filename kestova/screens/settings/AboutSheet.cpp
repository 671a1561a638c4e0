/*
 * Builds the About dialog: a header with the emblem tile, the name, the version line and a flat
 * button showing the learned parser's model line; a read-only scrolling pane holding the notice in
 * a monospaced font; and a footer with the rights line and a Close button. The static text
 * builders take everything they show as arguments, except version(), which reads the application's
 * version, so each string can be checked without a dialog. The model line starts in its unknown
 * form and only changes when setIdentity is called. A click on it emits graduationRequested, and
 * both close buttons reject the dialog.
 */
#include "kestova/screens/settings/AboutSheet.h"

#include "kestova/components/Divider.h"
#include "kestova/components/NelkaLogo.h"
#include "kestova/components/SheetCloseButton.h"
#include "kestova/components/StyledButton.h"
#include "kestova/ui/theme/Fonts.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextDocument>
#include <QVBoxLayout>

namespace kestova {

namespace {

// Creates a child label in the text font. The color goes verbatim into a style sheet, so it must
// be a valid CSS color literal such as "#939aa6".
QLabel *aboutLabel(const QString &text, qreal size, QFont::Weight weight, const char *color, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setFont(Fonts::text(size, weight));
    label->setStyleSheet(QStringLiteral("color: %1;").arg(QLatin1String(color)));
    return label;
}

// The emblem on its rounded blue tile.
class LogoTile : public QWidget {
public:
    // The fixed 34x34 size keeps the layout from stretching the tile, and paintEvent's 22x22
    // emblem square, inset 6 on each side, fills it exactly (6 + 22 + 6 = 34).
    explicit LogoTile(QWidget *parent) : QWidget(parent) { setFixedSize(34, 34); }

protected:
    // With no pen, the rounded square has no outline; only the blue fill is painted, at corner
    // radius 8, under the emblem drawn in white and gold.
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(QStringLiteral("#3f6ea3")));
        painter.drawRoundedRect(QRectF(rect()), 8, 8);
        NelkaLogo::paint(painter, QRectF(6, 6, 22, 22), Qt::white, QColor(QStringLiteral("#e8b93f")));
    }
};

// The line drawn under every heading in the notice: 65 copies of one character. The pane uses a
// monospaced font, so every rule has the same width on screen.
const QString rule = QString(65, QChar(0x2550));

// Returns the title, a newline, the rule and a newline. Each body in aboutText starts with its own
// newline, which leaves a blank line under the rule.
QString heading(const QString &title)
{
    return title + u'\n' + rule + u'\n';
}

} // namespace

// An empty application version, meaning none was ever set, falls back to "1.0".
QString AboutSheet::version()
{
    const QString v = QCoreApplication::applicationVersion();
    return v.isEmpty() ? QStringLiteral("1.0") : v;
}

// For version "2.3" this gives "Version 2.3", then a separator, then webDomain.
QString AboutSheet::versionLine(const QString &version)
{
    return QStringLiteral("Version ") + version + QStringLiteral(" \u00B7 ") + webDomain;
}

// With no identity, a placeholder mark stands in for the stamp. With one, the stamp comes first,
// then realPct as a percentage (87 gives "Real: 87%"), or a dash when realPct is empty. The same
// tail is appended in both cases.
QString AboutSheet::modelLine(const std::optional<NelkaModelIdentity> &identity)
{
    const QString tail = QStringLiteral("  \u00B7  Field Graduation \u25B8");
    if (!identity)
        return QStringLiteral("Nelka Seed: \u2026") + tail;
    const QString real =
        identity->realPct ? QString::number(*identity->realPct) + u'%' : QStringLiteral("\u2014");
    return QStringLiteral("Nelka Seed: ") + identity->stamp + QStringLiteral(", Real: ") + real + tail;
}

// The year comes from the date passed in, not the clock, so the result can be tested. The first
// arg() fills %1 with the year and the second fills %2 with developer.
QString AboutSheet::rightsNotice(const QDate &today)
{
    return QStringLiteral("\u00A9 %1 %2. All rights reserved.").arg(today.year()).arg(developer);
}

// Concatenates fixed sections, each a heading followed by its body. Only version, developer,
// supportAddress and buildId vary, and version must be passed in, so the pane and the header can
// show the same value.
QString AboutSheet::aboutText(const QString &version)
{
    QString t;
    t += heading(QStringLiteral("ABOUT KESTOVA"));
    t += QStringLiteral("\nKestova is bookkeeping for freelancers and small businesses:\n"
                        "expenses, revenue, subscriptions, invoices, budgets and estimated\n"
                        "taxes in US dollars, with receipts read on this computer. More\n"
                        "currencies and tax regions are planned.\n\n");
    t += QStringLiteral("  Developer:  ") + developer + u'\n';
    t += QStringLiteral("  Support:    ") + supportAddress + u'\n';
    t += QStringLiteral("  Version:    ") + version + QStringLiteral(", Internal Build ") + buildId + u'\n';
    t += QStringLiteral("\n\n");
    t += heading(QStringLiteral("DATA STORAGE & PRIVACY"));
    t += QStringLiteral("\nYour ledger, receipts and learned data stay on this computer and,\n"
                        "when folder sync is on, in the sync folder you chose. Nothing is\n"
                        "sent to the developer. A sync folder kept by a sync service holds\n"
                        "only the encrypted ledger.\n\n\n");
    t += heading(QStringLiteral("ENCRYPTION NOTICE"));
    t += QStringLiteral("\nThe ledger is sealed with AES-256-GCM by OpenSSL under a random\n"
                        "256-bit key kept in the desktop keyring (Secret Service). Exported\n"
                        "backups use a separate key stretched from your password with\n"
                        "HMAC-SHA256. Kestova contains no cryptography of its own.\n\n\n");
    t += heading(QStringLiteral("U.S. EXPORT COMPLIANCE"));
    t += QStringLiteral("\nKestova uses only standard, publicly available encryption for the\n"
                        "protection of user data and is classified accordingly (5D992).\n"
                        "You may not export or re-export it to embargoed countries or to\n"
                        "persons on U.S. restricted-party lists.\n\n\n");
    t += heading(QStringLiteral("LIMITATION OF LIABILITY"));
    t += QStringLiteral("\nKESTOVA IS PROVIDED \"AS IS\", WITHOUT WARRANTY OF ANY KIND,\n"
                        "EXPRESS OR IMPLIED. IN NO EVENT SHALL THE DEVELOPER BE LIABLE FOR\n"
                        "ANY CLAIM, DAMAGES OR OTHER LIABILITY ARISING FROM ITS USE.\n"
                        "Check all figures before you rely on them. Nothing in Kestova is\n"
                        "financial, tax or legal advice.\n\n\n");
    t += heading(QStringLiteral("ARTIFICIAL INTELLIGENCE & MACHINE LEARNING"));
    t += QStringLiteral("\nNelka, the receipt-reading assistant, works only on this computer:\n"
                        "  \u2022 text recognition by Tesseract;\n"
                        "  \u2022 an optional language model served on this computer (a local\n"
                        "    server such as llama.cpp or Ollama; never another machine);\n"
                        "  \u2022 Nelka's own learned parser, trained on your corrections.\n"
                        "Its values are suggestions you must verify. Without a language\n"
                        "model, receipts are read by text recognition and Nelka alone.\n\n\n");
    t += heading(QStringLiteral("INTELLECTUAL PROPERTY"));
    t += QStringLiteral("\nKestova and Nelka are trademarks of ") + developer +
         QStringLiteral(". The software and its\n"
                        "artwork are owned by ") +
         developer + QStringLiteral(" and licensed, not sold.\n\n\n");
    t += heading(QStringLiteral("THIRD-PARTY ACKNOWLEDGMENTS"));
    t += QStringLiteral("\nKestova is built with Qt, QCoro, OpenSSL, libsecret, Tesseract,\n"
                        "Leptonica, libheif, ICU and simdjson, and uses fprintd for\n"
                        "fingerprint unlock. No analytics, advertising or tracking\n"
                        "libraries are included.\n");
    return t;
}

// WindowModal blocks only the parent's window. The dialog has a fixed 580x540 size. Because
// autoFillBackground is on, the white Window color in the palette is actually painted behind all
// the children.
AboutSheet::AboutSheet(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("About Kestova"));
    setWindowModality(Qt::WindowModal);
    setFixedSize(580, 540);
    setAutoFillBackground(true);
    QPalette white = palette();
    white.setColor(QPalette::Window, Qt::white);
    setPalette(white);
    // version() is read once here and passed to both the header line and the notice, so the two
    // always agree.
    const QString v = version();

    // With zero margins, the dividers reach the dialog's edges. The header, the notice pane and
    // the footer each set their own 28-pixel side margins.
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto *header = new QHBoxLayout;
    header->setContentsMargins(28, 24, 28, 16);
    auto *titles = new QVBoxLayout;
    titles->setSpacing(2);
    auto *nameRow = new QHBoxLayout;
    nameRow->setSpacing(8);
    nameRow->addWidget(new LogoTile(this));
    nameRow->addWidget(aboutLabel(QStringLiteral("Kestova"), 18, QFont::Bold, "#1b1f27", this));
    nameRow->addStretch();
    titles->addLayout(nameRow);
    m_version = aboutLabel(versionLine(v), 12, QFont::Normal, "#939aa6", this);
    titles->addWidget(m_version);
    // Starts with the no-identity text. setIdentity replaces it once the identity is known.
    m_modelLine = new QPushButton(modelLine(std::nullopt), this);
    m_modelLine->setFlat(true);
    m_modelLine->setCursor(Qt::PointingHandCursor);
    m_modelLine->setFont(Fonts::text(12));
    // This style sheet makes the button look like the grey version label above it. The darker text
    // on focus is its only sign of keyboard focus.
    m_modelLine->setStyleSheet(QStringLiteral("QPushButton { color: #939aa6; border: none; text-align: left; "
                                              "padding: 0; background: transparent; }"
                                              "QPushButton:focus { color: #6a6f7a; }"));
    titles->addWidget(m_modelLine, 0, Qt::AlignLeft);
    header->addLayout(titles, 1);
    auto *x = new SheetCloseButton(26, 13, QColor(QStringLiteral("#eef1f6")), this);
    // Gives the close button a name for assistive tools.
    x->setAccessibleName(QStringLiteral("Close"));
    m_x = x;
    header->addWidget(x, 0, Qt::AlignTop);
    column->addLayout(header);
    column->addWidget(makeDivider(this));

    m_notice = new QPlainTextEdit(this);
    m_notice->setReadOnly(true);
    m_notice->setFrameShape(QFrame::NoFrame);
    // The monospaced font keeps the rules and the padded "Developer:" and "Support:" columns
    // aligned.
    m_notice->setFont(Fonts::mono(12));
    m_notice->setPlainText(aboutText(v));
    m_notice->setStyleSheet(QStringLiteral("QPlainTextEdit { background: #eef1f6; color: #6a6f7a; }"));
    // The document margin of 28 matches the header's and footer's side margins, so the notice text
    // lines up with them.
    m_notice->document()->setDocumentMargin(28);
    // Keeping the scroll bar always visible fixes the text width whatever the notice's length.
    m_notice->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Stretch factor 1 gives the pane all the height the header and footer leave free.
    column->addWidget(m_notice, 1);
    column->addWidget(makeDivider(this));

    auto *footer = new QHBoxLayout;
    footer->setContentsMargins(28, 16, 28, 16);
    // The current date is read once, when the dialog is built.
    footer->addWidget(aboutLabel(rightsNotice(QDate::currentDate()), 11, QFont::Normal, "#939aa6", this));
    footer->addStretch();
    m_close = StyledButton::secondary(QStringLiteral("Close"), false, this);
    footer->addWidget(m_close);
    column->addLayout(footer);

    connect(m_modelLine, &QPushButton::clicked, this, &AboutSheet::graduationRequested);
    connect(x, &QAbstractButton::clicked, this, &QDialog::reject);
    connect(m_close, &QPushButton::clicked, this, &QDialog::reject);
    // Starting focus on Close means Return or Space closes the dialog instead of opening the
    // graduation screen from the model-line button.
    m_close->setFocus();
}

// Changes only the button's text. Passing nullopt brings back the placeholder form.
void AboutSheet::setIdentity(const std::optional<NelkaModelIdentity> &identity)
{
    m_modelLine->setText(modelLine(identity));
}

} // namespace kestova
