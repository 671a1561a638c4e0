#pragma once

#include "kestova/services/ParsedReceipt.h"

#include <QColor>
#include <QList>
#include <QMap>
#include <QObject>
#include <QSet>
#include <QString>

#include <qcoro/qcorotask.h>

#include <array>
#include <functional>
#include <optional>

namespace kestova {

class DataStore;

// The extraction inspector without its widgets: for one transaction, what the
// rule parser, the language model and Nelka read from its stored OCR text,
// field by field, compared with the extractor chosen as the truth; the five
// column shares; and the confirmations that teach Nelka. Nothing the
// extractors return is stored in the transaction.
class OCRInspectorModel : public QObject {
    Q_OBJECT
public:
    // The extractor a column shows or that counts as the truth.
    enum class Source { regex, fm, nelka };
    static constexpr std::array<Source, 3> allSources{Source::regex, Source::fm, Source::nelka};
    // "regex", "FM", "nelka".
    static QString sourceTitle(Source source);

    // One row of the field table.
    struct FieldSpec {
        QString label;
        std::function<QString(const ParsedReceipt &)> get;
        std::optional<QString> nelkaKey;
        bool money = false;
    };
    // The thirteen fields, in display order.
    static const QList<FieldSpec> &fields();
    static const FieldSpec *field(const QString &label);

    // How a value is drawn against the truth.
    enum class Tone { truth, muted, agree, disagree };
    struct Agreement {
        int agreeing = 0;
        int compared = 0;
        bool operator==(const Agreement &) const = default;
    };
    using Values = QMap<QString, QString>; // field label to value

    // ---- pure comparison ----
    // Whether a column's value agrees with the truth's: equal ignoring case
    // and surrounding white space, numerically within 0.02 when both read as
    // numbers once reduced to digits and points, else one contains the other.
    static bool valuesAgree(const QString &value, const QString &truth);
    // The tone of a value of `source` against the truth's value of the field.
    static Tone tone(Source source, Source truth, const QString &value, const QString &truthValue);
    // How many of the truth's non-empty fields `values` gets right; none for
    // the truth itself.
    static std::optional<Agreement> agreement(Source source, Source truth, const Values &values,
                                              const Values &truthValues);
    // Rounded, halves away from zero; 0 when nothing was compared.
    static int percent(Agreement agreement);
    // "9/11 · 82%".
    static QString agreementText(Agreement agreement);
    static QColor agreementColor(Agreement agreement);
    static QColor toneColor(Tone tone);

    static inline const QColor green{0x1a, 0x7f, 0x37};
    static inline const QColor red{0xcf, 0x22, 0x2e};
    static inline const QColor amber{0x9a, 0x67, 0x00};

    // ---- column widths ----
    static constexpr int handleWidth = 8;
    static constexpr int minColumnWidth = 60;
    static constexpr double minShare = 0.1;
    static constexpr std::array<double, 5> defaultShares{0.20, 0.17, 0.20, 0.20, 0.23};
    // The width shared among the shown columns once the handles are taken.
    static double availableWidth(double width, bool showReceipt);
    // The frame width of each shown column (four without the receipt).
    static QList<double> columnWidths(double width, const std::array<double, 5> &shares, bool showReceipt);
    // The shares after dragging the handle after column `handle` by `dx`
    // pixels from `base`: only its two neighbours change, neither below 0.1.
    static std::array<double, 5> draggedShares(const std::array<double, 5> &base, int handle, double dx,
                                               double available);

    // ---- texts ----
    static inline const QString missingText = QStringLiteral("Transaction no longer exists.");
    static inline const QString hintText = QStringLiteral("Edit an FM field + press Return to train nelka");
    static inline const QString noOcrText = QStringLiteral("(no OCR text stored)");
    static inline const QString noReceiptText =
        QStringLiteral("Receipt file isn't on this device\n(the ledger syncs, receipt files don't).");
    static inline const QString confirmedBadgeTip =
        QStringLiteral("Final for this receipt \u2014 overrides re-scans");
    static inline const QString familiarBadgeTip =
        QStringLiteral("Reused from another receipt of this merchant");
    static inline const QString receiptToggleTip = QStringLiteral("Show / hide the receipt image");

    // Loading off the GUI thread: the rule parse, Nelka's reading, the
    // confirmed and remembered values, and the character count.
    struct Loaded {
        ParsedReceipt regex;
        Values nelka;
        QSet<QString> confirmed;
        QSet<QString> familiar;
        qsizetype characters = 0;
    };
    static Loaded loadValues(const QString &raw, const QString &region, const QString &merchant);
    // The Nelka column from a fresh reading, with the confirmed values of the
    // text and the remembered values of the merchant put over it.
    static Loaded nelkaValues(const QString &raw, const QString &merchant);
    // Characters as the user sees them.
    static qsizetype perceivedLength(const QString &text);

    // The language model; tests may replace it.
    using ModelParse = std::function<QCoro::Task<std::optional<ParsedReceipt>>(QString text)>;

    OCRInspectorModel(DataStore &store, QString txnId, ModelParse parse = {}, QObject *parent = nullptr);
    ~OCRInspectorModel() override;

    // ---- the transaction, followed through the ledger ----
    const QString &txnId() const { return m_txnId; }
    bool transactionExists() const { return m_exists; }
    QString merchant() const { return m_merchant; }
    QString title() const;
    // The stored receipt file: the first queue row of the transaction, when
    // its copy is a regular file inside the receipts folder; else empty.
    QString receiptPath() const;

    // ---- loading ----
    // Runs once, the first time the window shows; a window whose transaction
    // is missing then never loads.
    void load();
    bool didLoad() const { return m_didLoad; }
    // The rule parser and Nelka columns are filled.
    bool loaded() const { return m_loaded; }
    bool fmLoading() const { return m_fmLoading; }
    const QString &raw() const { return m_raw; }
    QString rawShown() const { return m_raw.isEmpty() ? noOcrText : m_raw; }
    // "123 chars".
    QString characterCountText() const;

    // ---- values and comparison ----
    Source truth() const { return m_truth; }
    void setTruth(Source truth);
    QString value(const QString &label, Source source) const;
    Values values(Source source) const;
    Tone tone(const QString &label, Source source) const;
    std::optional<Agreement> agreement(Source source) const;
    bool isConfirmed(const QString &label) const { return m_confirmed.contains(label); }
    bool isFamiliar(const QString &label) const { return m_familiar.contains(label); }
    // The language model's value as typed; does not emit.
    void setFmValue(const QString &label, const QString &value);

    // ---- columns ----
    bool showReceipt() const { return m_showReceipt; }
    void toggleReceipt();
    const std::array<double, 5> &shares() const { return m_shares; }
    void dragHandle(int handle, double dx, double available);
    void endDrag();

    // ---- confirmations ----
    // Whether a row has a confirm button, and whether it is enabled.
    static bool confirmable(const QString &label);
    bool canConfirm(const QString &label) const;
    QString confirmTip(const QString &label) const;
    // Return in a row or its confirm button.
    void commit(const QString &label);
    // What the last confirmation could not do; empty when all went well.
    const QString &notice() const { return m_notice; }

signals:
    void changed();
    // Only the comparison changed (typing in the language model's column).
    void valuesChanged();

private:
    void followLedger();
    QCoro::Task<> runLoad();
    QCoro::Task<> runModel();
    void rememberCategory();
    void lock(const FieldSpec &spec);
    void applyNelka(const Loaded &loaded);

    DataStore &m_store;
    QString m_txnId;
    ModelParse m_parse;
    bool m_exists = false;
    QString m_merchant;

    bool m_didLoad = false;
    bool m_loaded = false;
    bool m_fmLoading = true;
    QString m_raw;
    qsizetype m_characters = 0;
    std::optional<ParsedReceipt> m_regex;
    Values m_fm;
    Values m_nelka;
    QSet<QString> m_confirmed;
    QSet<QString> m_familiar;
    Source m_truth = Source::fm;
    std::array<double, 5> m_shares = defaultShares;
    std::optional<std::array<double, 5>> m_dragStart;
    bool m_showReceipt = true;
    QString m_notice;
};

} // namespace kestova
