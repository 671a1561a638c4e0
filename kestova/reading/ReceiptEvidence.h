#pragma once

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

// The evidence of one receipt: each clean line with its typed tokens and the zone
// of the receipt it sits in. Every extractor asks for it; the same lines always
// give the same evidence, so the last one built on a thread is reused.
namespace kestova::ReceiptEvidence {

enum class TokenKind { money, qtyXPrice, date, percent, sku, id, word };

enum class Zone { header, items, totals, footer };

QString rawValue(TokenKind kind);
std::optional<TokenKind> tokenKindFromRaw(const QString &raw);
QString rawValue(Zone zone);
std::optional<Zone> zoneFromRaw(const QString &raw);

struct Token {
    // The matched text as written; a money token may start with spaces and a sign.
    QString text;
    TokenKind kind = TokenKind::word;
    // The number of a money or quantity-times-price token (the price).
    std::optional<double> value;
    qint64 line = 0;
    // Characters (user-perceived) from the line start to the token.
    qint64 column = 0;

    friend bool operator==(const Token &, const Token &) = default;
};

struct Line {
    qint64 index = 0;
    QString text;
    // In ascending column order.
    QList<Token> tokens;
    Zone zone = Zone::header;

    friend bool operator==(const Line &, const Line &) = default;
};

// The terms that put a line with an amount into the totals block.
const QStringList &totalsAnchorTerms();

QList<Line> build(const QStringList &lines);
QList<Token> tokenize(const QString &line, qint64 lineIndex);
// Zones by the lines' tokens and their lower-cased text, one per line.
void assignZones(QList<Line> &lines, const QStringList &lowered);
// The zone of each line, as build() gives them, without the tokens' text,
// values and columns (which only the zones' own reading would need).
QList<Zone> lineZones(const QStringList &lines);
QSet<qint64> totalsLineIndices(const QList<Line> &lines);

} // namespace kestova::ReceiptEvidence
