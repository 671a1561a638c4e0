#pragma once

#include "kestova/learning/NelkaModelIdentity.h"

#include <QDate>
#include <QDialog>

#include <optional>

class QAbstractButton;
class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace kestova {

// "About Kestova": the name and version, the learned parser's model line
// (which opens the field-graduation screen), the notice in a scrolling
// pane, and the rights line with "Close".
class AboutSheet : public QDialog {
    Q_OBJECT
public:
    explicit AboutSheet(QWidget *parent = nullptr);

    static inline const QString webDomain = QStringLiteral("orvanta.com");
    static inline const QString developer = QStringLiteral("Orvanta");
    static inline const QString supportAddress = QStringLiteral("support@orvanta.com");
    static inline const QString buildId = QStringLiteral("5e0c91a4");

    // The application's version, or "1.0" when it has none.
    static QString version();
    static QString versionLine(const QString &version);
    // "Nelka Seed: …" until the identity is known; then its stamp and its
    // score on the user's own receipts.
    static QString modelLine(const std::optional<NelkaModelIdentity> &identity);
    static QString aboutText(const QString &version);
    static QString rightsNotice(const QDate &today);

    void setIdentity(const std::optional<NelkaModelIdentity> &identity);

    QLabel *versionLabel() const { return m_version; }
    QPushButton *modelLineButton() const { return m_modelLine; }
    QPlainTextEdit *notice() const { return m_notice; }
    QAbstractButton *xButton() const { return m_x; }
    QPushButton *closeButton() const { return m_close; }

signals:
    void graduationRequested();

private:
    QLabel *m_version = nullptr;
    QPushButton *m_modelLine = nullptr;
    QPlainTextEdit *m_notice = nullptr;
    QAbstractButton *m_x = nullptr;
    QPushButton *m_close = nullptr;
};

} // namespace kestova
