#pragma once

#include "nelka/NelkaCandidate.h"
#include "nelka/NelkaFieldType.h"
#include "nelka/NelkaToken.h"

#include <QList>
#include <QSet>
#include <QString>

namespace nelka {

// Turns the tokens of one receipt into candidates per family: amounts, date
// and id tokens, pieces of printed lines, and blocks of consecutive text
// lines. Pure functions; nothing is kept between calls.
class BlockCandidateGenerator {
public:
    BlockCandidateGenerator() = delete;

    static QList<NelkaCandidate> moneyCandidates(const QList<NelkaToken> &tokens);
    // Family date for kind date, id for any other kind.
    static QList<NelkaCandidate> tokenCandidates(const QList<NelkaToken> &tokens, NelkaToken::Kind kind);
    static QList<NelkaCandidate> lineCandidates(const QList<NelkaToken> &tokens);
    // The longest block window, in runs (pieces of consecutive lines).
    static constexpr qsizetype maxBlockRuns = 4;
    // `stopSet` holds texts in comparison form.
    static QList<NelkaCandidate> blockCandidates(const QList<NelkaToken> &tokens,
                                                 const QSet<QString> &stopSet);

    // The candidates of one family for normalised tokens, in generator order.
    // With a non-empty stop set, a candidate whose own text is a stop label
    // (in comparison form) gets stopHit = 1.
    static QList<NelkaCandidate> candidates(NelkaCandidateFamily family, const QList<NelkaToken> &tokens,
                                            const QSet<QString> &stopSet);
    // The comparison forms of the stop labels, leaving out empty ones.
    static QSet<QString> stopSetOf(const QStringList &stopLabels);

    // Cuts a segment so that each e-mail, web or phone token opens a piece,
    // when the segment holds at least two of them.
    static QList<QList<NelkaToken>> splitAtContacts(const QList<NelkaToken> &segment);

    static bool looksLikeEmail(const QString &text);
    static bool looksLikeURL(const QString &text);
    // At least 7 digits and one of "(", ")", "-".
    static bool hasPhoneShape(const QString &text);

    // The text stored when a candidate with this text is picked for a field
    // of this type.
    static QString valueText(const QString &text, NelkaFieldType type);
};

} // namespace nelka
