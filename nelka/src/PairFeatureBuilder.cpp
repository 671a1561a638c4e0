/*
 * Turns a candidate and a field into one fixed-order numeric vector, scores it, and decides
 * whether the pair is worth scoring. features() copies the candidate's named features into columns
 * with columnsOf, then pairVector overwrites the columns that depend on the pair: family, type and
 * role flags, label scores, rolePos and patternHit. The vector is then turned back into a
 * dictionary. A name's column is its position in featureNames, and the index and column numbers
 * cached in function statics are built on first use and shared by all later calls. Reordering or
 * renaming an entry moves every column those caches point to.
 */
#include "nelka/PairFeatureBuilder.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace nelka {

namespace {

// Flags enter the vector as exactly 1.0 or 0.0, which the == 1 tests in heuristicScore rely on.
double flagValue(bool b)
{
    return b ? 1.0 : 0.0;
}

} // namespace

// A name's position here is its column in PairVector; columnsOf asserts the list has featureCount
// entries, and a dictionary key not listed here is dropped.
const QStringList &PairFeatureBuilder::featureNames()
{
    static const QStringList names{
        QStringLiteral("famMoney"),
        QStringLiteral("famLine"),
        QStringLiteral("famDate"),
        QStringLiteral("famId"),
        QStringLiteral("famBlock"),
        QStringLiteral("relpos"),
        QStringLiteral("isTop"),
        QStringLiteral("isBottom"),
        QStringLiteral("nTokensLine"),
        QStringLiteral("nWordsLine"),
        QStringLiteral("colFrac"),
        QStringLiteral("yPos"),
        QStringLiteral("isRightmostBox"),
        QStringLiteral("valueFrac"),
        QStringLiteral("valueRankDesc"),
        QStringLiteral("isMaxValue"),
        QStringLiteral("isMinValue"),
        QStringLiteral("nMoneyLine"),
        QStringLiteral("hasPct"),
        QStringLiteral("isRightmostMoney"),
        QStringLiteral("isLastMoneyReceipt"),
        QStringLiteral("nChars"),
        QStringLiteral("digitFrac"),
        QStringLiteral("capsFrac"),
        QStringLiteral("hasEmail"),
        QStringLiteral("hasURL"),
        QStringLiteral("hasPhone"),
        QStringLiteral("hasMoney"),
        QStringLiteral("beforeValues"),
        QStringLiteral("inValues"),
        QStringLiteral("afterValues"),
        QStringLiteral("glyphHRel"),
        QStringLiteral("isLargeLine"),
        QStringLiteral("orderFrac"),
        QStringLiteral("digitRun"),
        QStringLiteral("qtMoney"),
        QStringLiteral("qtText"),
        QStringLiteral("qtDate"),
        QStringLiteral("qtId"),
        QStringLiteral("qtEmail"),
        QStringLiteral("qtURL"),
        QStringLiteral("qtPhone"),
        QStringLiteral("qtAddress"),
        QStringLiteral("qrHeader"),
        QStringLiteral("qrTotals"),
        QStringLiteral("qrFooter"),
        QStringLiteral("qrLine"),
        QStringLiteral("qrAny"),
        QStringLiteral("labelSim"),
        QStringLiteral("labelBest"),
        QStringLiteral("rolePos"),
        QStringLiteral("patternHit"),
        QStringLiteral("stopHit"),
        QStringLiteral("startsDigit"),
        QStringLiteral("endsDigitRun"),
        QStringLiteral("unitsSpan"),
        QStringLiteral("stopRowFrac"),
    };
    return names;
}

namespace {

// Column of every feature name, for building a pair vector in one pass.
const QHash<QString, int> &nameIndex()
{
    // Built once, on first call; a name listed twice would stay mapped to its later column, since
    // QHash::insert overwrites.
    static const QHash<QString, int> index = [] {
        QHash<QString, int> out;
        const QStringList &names = PairFeatureBuilder::featureNames();
        for (int i = 0; i < names.size(); ++i)
            out.insert(names[i], i);
        return out;
    }();
    return index;
}

// Gives -1 for an unlisted name; callers cache the result and index PairVector with it unchecked,
// so each name they pass must be in featureNames.
int column(const char *name)
{
    return nameIndex().value(QLatin1String(name), -1);
}

} // namespace

// Example: {isTop: 1, foo: 3} gives 1 in column 6, isTop's position, and 0 everywhere else, since
// foo has no column and v{} zero-fills the array.
PairFeatureBuilder::PairVector PairFeatureBuilder::columnsOf(const FeatureDictionary &features)
{
    Q_ASSERT(featureNames().size() == featureCount);
    PairVector v{};
    const QHash<QString, int> &index = nameIndex();
    for (auto it = features.constBegin(); it != features.constEnd(); ++it) {
        const int col = index.value(it.key(), -1);
        if (col >= 0)
            v[static_cast<size_t>(col)] = it.value();
    }
    return v;
}

// Candidate columns are kept except those set below, so family, type and role flags supplied by
// the candidate are replaced by ones computed from candidate and field.
PairFeatureBuilder::PairVector PairFeatureBuilder::pairVector(const PairVector &candidateColumns,
                                                              const NelkaCandidate &candidate,
                                                              const NelkaField &field, double sim,
                                                              double simRatio)
{
    using F = NelkaCandidateFamily;
    using T = NelkaFieldType;
    using R = NelkaFieldRole;
    static const int famMoney = column("famMoney"), famLine = column("famLine"), famDate = column("famDate"),
                     famId = column("famId"), famBlock = column("famBlock"), qtMoney = column("qtMoney"),
                     qtText = column("qtText"), qtDate = column("qtDate"), qtId = column("qtId"),
                     qtEmail = column("qtEmail"), qtURL = column("qtURL"), qtPhone = column("qtPhone"),
                     qtAddress = column("qtAddress"), qrHeader = column("qrHeader"),
                     qrTotals = column("qrTotals"), qrFooter = column("qrFooter"), qrLine = column("qrLine"),
                     qrAny = column("qrAny"), labelSim = column("labelSim"), labelBest = column("labelBest"),
                     rolePosCol = column("rolePos"), patternHit = column("patternHit"),
                     hasEmail = column("hasEmail"), hasURL = column("hasURL"), hasPhone = column("hasPhone"),
                     startsDigit = column("startsDigit"), endsDigitRun = column("endsDigitRun");

    // The candidate's own features, then the pair's; every other name is 0.
    PairVector v = candidateColumns;
    const auto set = [&](int col, double value) { v[static_cast<size_t>(col)] = value; };
    set(famMoney, flagValue(candidate.family == F::money));
    set(famLine, flagValue(candidate.family == F::line));
    set(famDate, flagValue(candidate.family == F::date));
    set(famId, flagValue(candidate.family == F::id));
    set(famBlock, flagValue(candidate.family == F::block));
    // Quantity and percent fields share qtMoney with money fields; text, date, id, email, url,
    // phone and address each set only their own flag.
    const T t = field.type;
    set(qtMoney, flagValue(t == T::money || t == T::quantity || t == T::percent));
    set(qtText, flagValue(t == T::text));
    set(qtDate, flagValue(t == T::date));
    set(qtId, flagValue(t == T::id));
    set(qtEmail, flagValue(t == T::email));
    set(qtURL, flagValue(t == T::url));
    set(qtPhone, flagValue(t == T::phone));
    set(qtAddress, flagValue(t == T::address));
    const R r = field.role;
    set(qrHeader, flagValue(r == R::header));
    set(qrTotals, flagValue(r == R::totals));
    set(qrFooter, flagValue(r == R::footer));
    set(qrLine, flagValue(r == R::line));
    set(qrAny, flagValue(r == R::any));
    // Label scores from outside must not carry a non-finite value into the vector.
    set(labelSim, std::isfinite(sim) ? sim : 0.0);
    set(labelBest, std::isfinite(simRatio) ? simRatio : 0.0);
    set(rolePosCol, rolePos(candidate, r));

    const auto at = [&](int col) { return v[static_cast<size_t>(col)]; };
    // For patternHit, only one qt flag can be 1, so at most one term counts. For an address field,
    // d averages startsDigit and endsDigitRun, and c zeroes it when an email, URL or phone flag is
    // set. With startsDigit 1 and endsDigitRun 0 it gives 0.5, and 0 once hasPhone is 1.
    const double e = at(hasEmail);
    const double u = at(hasURL);
    const double p = at(hasPhone);
    const double d = 0.5 * at(startsDigit) + 0.5 * at(endsDigitRun);
    const double c = 1.0 - std::min(1.0, e + u + p);
    set(patternHit, at(qtEmail) * e + at(qtURL) * u + at(qtPhone) * p + at(qtAddress) * d * c);
    return v;
}

// The result holds every name in featureNames, with 0 for those the candidate lacked, and none of
// the candidate's unlisted keys.
FeatureDictionary PairFeatureBuilder::features(const NelkaCandidate &candidate, const NelkaField &field,
                                               double sim, double simRatio)
{
    const PairVector v = pairVector(columnsOf(candidate.features), candidate, field, sim, simRatio);
    const QStringList &names = featureNames();
    FeatureDictionary out;
    out.reserve(names.size());
    for (qsizetype i = 0; i < names.size(); ++i)
        out.insert(names[i], v[static_cast<size_t>(i)]);
    return out;
}

// The role any is neutral at 0.5, and a candidate with no features scores 0. Money candidates use
// relpos for totals and footer. Other candidates use inValues for totals and the larger of
// afterValues and isBottom for footer. The last return is reached only for a role not named in the
// switch.
double PairFeatureBuilder::rolePos(const NelkaCandidate &candidate, NelkaFieldRole role)
{
    if (role == NelkaFieldRole::any)
        return 0.5;
    if (candidate.features.isEmpty())
        return 0;
    const bool money = candidate.family == NelkaCandidateFamily::money;
    switch (role) {
    case NelkaFieldRole::header:
        return std::max(candidate.feature(QStringLiteral("isTop")),
                        candidate.feature(QStringLiteral("beforeValues")));
    case NelkaFieldRole::line:
        return candidate.feature(QStringLiteral("inValues"));
    case NelkaFieldRole::totals:
        return money ? candidate.feature(QStringLiteral("relpos"))
                     : candidate.feature(QStringLiteral("inValues"));
    case NelkaFieldRole::footer:
        return money ? candidate.feature(QStringLiteral("relpos"))
                     : std::max(candidate.feature(QStringLiteral("afterValues")),
                                candidate.feature(QStringLiteral("isBottom")));
    case NelkaFieldRole::any:
        break;
    }
    return 0.5;
}

// Converting to columns gives both overloads the same score; unknown keys are ignored and missing
// ones count as 0.
double PairFeatureBuilder::heuristicScore(const FeatureDictionary &features)
{
    return heuristicScore(columnsOf(features));
}

double PairFeatureBuilder::heuristicScore(const PairVector &features)
{
    // The same sum as over the dictionary, read by column.
    static const int labelSimCol = column("labelSim"), labelBestCol = column("labelBest"),
                     rolePosCol = column("rolePos"), patternHitCol = column("patternHit"),
                     famDateCol = column("famDate"), qtDateCol = column("qtDate"), isTopCol = column("isTop"),
                     famMoneyCol = column("famMoney"), qrTotalsCol = column("qrTotals"),
                     isMaxValueCol = column("isMaxValue"), stopHitCol = column("stopHit"),
                     stopRowFracCol = column("stopRowFrac");
    const auto v = [&](int col) { return features[static_cast<size_t>(col)]; };
    const double labelSim = v(labelSimCol);
    const double labelBest = v(labelBestCol);
    // Example: labelSim 0.8, labelBest 1, rolePos 0.5 and patternHit 0 give 0.336 + 0.13 + 0.05 =
    // 0.516 before the adjustments below.
    double s = 0.42 * labelSim * labelBest + 0.13 * labelBest + 0.1 * v(rolePosCol) + 0.3 * v(patternHitCol);
    // A date candidate for a date field gets at least 0.3 plus 0.25 times labelSim plus 0.1 times
    // isTop; std::max means this only raises s.
    if (v(famDateCol) == 1 && v(qtDateCol) == 1)
        s = std::max(s, 0.3 + 0.25 * labelSim + 0.1 * v(isTopCol));
    // A money candidate on a totals field with a weak label gains up to 0.12 for being the largest
    // value.
    if (v(famMoneyCol) == 1 && v(qrTotalsCol) == 1 && labelSim < 0.5)
        s += 0.12 * v(isMaxValueCol);
    s = s - 0.6 * v(stopHitCol) - 0.4 * v(stopRowFracCol);
    // A NaN input leaves s NaN, which std::clamp would return unchanged, so it is mapped to 0
    // first.
    if (std::isnan(s))
        return 0;
    return std::clamp(s, 0.0, 1.0);
}

// A labelBest of at least 0.85 counts as label-led. Money, quantity and percent need it, text
// needs it unless the field has no hints, and date needs it unless the candidate is in the date
// family. Id and address always pass. Email, URL and phone ignore the label and need the matching
// has-flag at 1 or more.
bool PairFeatureBuilder::eligible(const NelkaCandidate &candidate, const NelkaField &field, double labelBest)
{
    const bool labelLed = labelBest >= 0.85;
    switch (field.type) {
    case NelkaFieldType::money:
    case NelkaFieldType::quantity:
    case NelkaFieldType::percent:
        return labelLed;
    case NelkaFieldType::text:
        return labelLed || field.hints.isEmpty();
    case NelkaFieldType::date:
        return labelLed || candidate.family == NelkaCandidateFamily::date;
    case NelkaFieldType::id:
    case NelkaFieldType::address:
        return true;
    case NelkaFieldType::email:
        return candidate.feature(QStringLiteral("hasEmail")) >= 1;
    case NelkaFieldType::url:
        return candidate.feature(QStringLiteral("hasURL")) >= 1;
    case NelkaFieldType::phone:
        return candidate.feature(QStringLiteral("hasPhone")) >= 1;
    }
    return false;
}

} // namespace nelka
