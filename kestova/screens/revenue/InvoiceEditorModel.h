#pragma once

#include "kestova/model/Invoice.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>

#include <optional>

namespace kestova {

class DataStore;

// The invoice editor without its widgets: the invoice's fields and its lines
// as typed, the figures the sheet shows (from the invoice's cent arithmetic,
// the same the page and the ledger use), and Save and Delete. Nothing is
// validated; what an empty or unreadable field becomes is decided on save.
// Every way out clears the store's sheet slot.
class InvoiceEditorModel : public QObject {
    Q_OBJECT
public:
    // One line as edited: the quantity and rate texts as typed and the last
    // values that read (an unreadable text keeps the value and is flagged).
    struct Line {
        QString id;
        QString desc;
        QString qtyText;
        QString rateText;
        double qty = 1;
        double rate = 0;
        bool qtyInvalid = false;
        bool rateInvalid = false;
    };

    static inline const QString untitledClient = QStringLiteral("Untitled client");

    InvoiceEditorModel(DataStore &store, std::optional<Invoice> existing, QObject *parent = nullptr);

    DataStore &store() const { return m_store; }
    bool isNew() const { return !m_existing.has_value(); }

    // ---- form ----
    const QString &number() const { return m_number; }
    void setNumber(const QString &text) { m_number = text; }
    Invoice::Status status() const { return m_status; }
    void setStatus(Invoice::Status status) { m_status = status; }
    const QString &client() const { return m_client; }
    void setClient(const QString &text) { m_client = text; }
    const QString &email() const { return m_email; }
    void setEmail(const QString &text) { m_email = text; }
    const QDateTime &issueDate() const { return m_issueDate; }
    void setIssueDate(const QDateTime &date) { m_issueDate = date; }
    const QDateTime &dueDate() const { return m_dueDate; }
    void setDueDate(const QDateTime &date) { m_dueDate = date; }
    const QString &taxRate() const { return m_taxRate; }
    void setTaxRate(const QString &text);
    const QString &note() const { return m_note; }
    void setNote(const QString &text) { m_note = text; }

    // ---- lines ----
    const QList<Line> &lines() const { return m_lines; }
    const Line *line(const QString &id) const;
    void setDesc(const QString &id, const QString &text);
    void setQty(const QString &id, const QString &text);
    void setRate(const QString &id, const QString &text);
    void addLine();
    void removeLine(const QString &id);
    // The remove buttons work only while more than one line is left.
    bool canRemoveLines() const { return m_lines.size() > 1; }

    // ---- figures, as shown ----
    QString lineAmount(const QString &id) const;
    QString subtotalText() const;
    QString taxText() const;
    QString totalText() const;
    // The Tax row shows for every readable rate but 0.
    bool taxShown() const;

    // ---- texts ----
    QString title() const;
    QString saveLabel() const { return QStringLiteral("Save invoice"); }
    std::optional<QString> deleteLabel() const;

    // ---- rules, public for the tests ----
    // The tax-rate text as a plain number ("8.5"; not "8,5", " 8", "8%", nan).
    static std::optional<double> readTaxRate(const QString &text);
    // A quantity or rate as the user's locale writes it, without grouping.
    static QString numberText(double value);
    // A typed quantity or rate in the user's locale; none when unreadable.
    static std::optional<double> readNumber(const QString &text);
    // The company's first letter upper-cased ("K" without a company), "-"
    // and nine random characters from A–Z and 0–9.
    static QString makeInvoiceNumber(const QString &company);
    // What Save would store (a new invoice without its id).
    Invoice record() const;

    // ---- intents ----
    void save();
    void remove();
    void close();

signals:
    // A figure or an error look changed (typing in a line or the tax rate).
    void changed();
    // A line was added or removed.
    void linesChanged();
    // The sheet is about to close.
    void closing();

private:
    Line *findLine(const QString &id);
    static Line blankLine();
    // The invoice the figures are computed from: every line as it stands.
    Invoice figures() const;

    DataStore &m_store;
    std::optional<Invoice> m_existing;
    // What the amounts are in: a receipt's invoice keeps the receipt's currency.
    std::optional<QString> m_currency;
    QString m_number;
    Invoice::Status m_status = Invoice::Status::Draft;
    QString m_client;
    QString m_email;
    QDateTime m_issueDate;
    QDateTime m_dueDate;
    QString m_taxRate;
    QString m_note;
    QList<Line> m_lines;
};

} // namespace kestova
