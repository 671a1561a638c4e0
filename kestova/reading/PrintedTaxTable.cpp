#include "kestova/reading/PrintedTaxTable.h"

#include "kestova/reading/MoneyCandidate.h"
#include "kestova/reading/ReceiptVocabulary.h"
#include "kestova/reading/RegexPattern.h"
#include "kestova/reading/RegionalTables.h"
#include "kestova/reading/TermSet.h"
#include "kestova/reading/TextNormalizers.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace kestova::ReceiptFieldMapper {

namespace {

// Longer lines are no row of a tax table.
constexpr qsizetype kLongestTaxLine = 200;
// More amounts than a table row prints: net, tax, gross and a split tax's parts.
constexpr int kMostRowAmounts = 6;

// A rate: "19%", "5,50 %", "19,00%", one whose point recognition lost ("8
// 00%"), and the rate written after its sign ("%8", as Turkish tills print
// it).
const RegexPattern &taxTableRateRegex()
{
    static const RegexPattern pattern(
        u"(?<![A-Za-z\\d.,%])(\\d{1,2})(?:[.,](\\d{1,3})|\\s(\\d{2}))?\\s?%|%(\\d{1,2})(?:[.,](\\d{1,2}))?(?![\\d.,])"_s,
        RegexPattern::Case::Sensitive);
    return pattern;
}

// The line with its rates blanked out, so that no rate is read as an
// amount, and the first of them.
struct RatesOfLine {
    QString masked;
    std::optional<double> rate;
};

RatesOfLine ratesOfLine(const QString &line)
{
    RatesOfLine out{line, std::nullopt};
    if (!line.contains(u'%'))
        return out;
    taxTableRateRegex().forEachMatch(line, [&](const RegexPattern::Match &m) {
        QString text = m.hasGroup(1) ? m.captured(1) : m.captured(4);
        for (const int group : {2, 3, 5}) {
            if (m.hasGroup(group))
                text += u'.' + m.captured(group);
        }
        const std::optional<double> rate = parseDecimalNumber(text);
        if (rate && *rate < 100 && !out.rate)
            out.rate = rate;
        for (qsizetype i = m.start(); i < m.end(); ++i)
            out.masked[i] = u' ';
        return true;
    });
    return out;
}

// A rate without its sign, in a header's rate column: a whole number of one
// or two digits standing alone.
const RegexPattern &bareRateRegex()
{
    static const RegexPattern pattern(u"(?<![\\w.,])(\\d{1,2})(?![\\d.,%])"_s, RegexPattern::Case::Sensitive);
    return pattern;
}

// A letter standing for a rate at the head of a row: "A 19% …", "B 8,40 …",
// "(A)".
std::optional<QChar> rateCodeOf(const QString &line)
{
    QStringView text = QStringView(line).trimmed();
    if (text.startsWith(u'('))
        text = text.mid(1);
    if (text.size() < 2 || text[0].unicode() > 0x7f || !text[0].isLetter() || text[1].isLetter() ||
        text[1].isDigit())
        return std::nullopt;
    return text[0].toUpper();
}

// No word of a name: only codes and marks of at most two letters ("A",
// "SR", "T1"), so that a rate beside amounts is a tax's and not a discount's
// or an item's ("Rabatt 10%", "Milch 1,5%").
bool onlyCodes(QStringView text)
{
    qsizetype run = 0;
    for (const QChar c : text) {
        run = c.isLetter() ? run + 1 : 0;
        if (run > 2)
            return false;
    }
    return true;
}

// The figures a label may name beside a tax and still be a tax's line.
bool figureAllowsTax(const std::optional<Figure> &figure)
{
    return !figure || *figure == Figure::tax || *figure == Figure::total || *figure == Figure::subtotal ||
           *figure == Figure::balance;
}

// Which of a row's amounts is the net, the tax and the gross.
struct RowColumns {
    int net = -1;
    int tax = -1;
    int gross = -1;
};

// The row's own arithmetic: net + tax = gross with the tax below the net,
// and, with a rate, net × rate = tax or gross × rate ÷ (100 + rate) = tax;
// failing three columns, two that the rate ties together.
std::optional<RowColumns> columnsByArithmetic(const QList<double> &a, std::optional<double> rate, double cent)
{
    const int k = int(std::min<qsizetype>(a.size(), kMostRowAmounts));
    // The tills round each line's tax, and some add rounded taxes up.
    const auto slack = [&](double tax) { return cent + std::abs(tax) * 0.002; };
    const auto netRate = [&](int n, int t) {
        return rate && std::abs(a[n] * *rate / 100.0 - a[t]) <= slack(a[t]);
    };
    const auto grossRate = [&](int g, int t) {
        return rate && std::abs(a[g] * *rate / (100.0 + *rate) - a[t]) <= slack(a[t]);
    };
    for (int n = 0; n < k; ++n) {
        for (int t = 0; t < k; ++t) {
            for (int g = 0; g < k; ++g) {
                if (n == t || t == g || n == g || a[g] <= 0 || a[t] > a[n] + cent ||
                    std::abs(a[n] + a[t] - a[g]) > cent)
                    continue;
                if (rate ? !(netRate(n, t) || grossRate(g, t)) : a[t] > a[n] * 0.3 + cent)
                    continue;
                return RowColumns{n, t, g};
            }
        }
    }
    if (!rate)
        return std::nullopt;
    for (int t = 0; t < k; ++t) {
        for (int x = 0; x < k; ++x) {
            if (x == t || a[x] <= 0 || a[t] > a[x])
                continue;
            if (netRate(x, t))
                return RowColumns{x, t, -1};
            if (grossRate(x, t))
                return RowColumns{-1, t, x};
        }
    }
    // Net and gross without the tax between them.
    for (int n = 0; n < k; ++n) {
        for (int g = 0; g < k; ++g) {
            if (n != g && *rate > 0 && a[g] > a[n] &&
                std::abs(a[n] * (1 + *rate / 100.0) - a[g]) <= slack(a[g] - a[n]))
                return RowColumns{n, -1, g};
        }
    }
    return std::nullopt;
}

// A row's figures, as found before the rows are put together.
struct FoundRow {
    qsizetype line = 0;
    QString word; // the tax's name the row itself prints; empty when none
    std::optional<double> rate;
    std::optional<double> net;
    double tax = 0;
    std::optional<double> gross;
    bool sum = false; // a row naming a total: the table's own sum row
    // The table the row stands in: the rows under one header are rows of
    // their own however alike; any other line is a table of one row.
    qsizetype table = 0;
};

// The words of a table header, in order: what each column holds.
std::optional<QList<TaxColumn>> taxHeaderOf(const QString &line)
{
    if (digitCount(line) > 0)
        return std::nullopt;
    QList<TaxColumn> columns;
    bool tax = false;
    bool net = false;
    bool gross = false;
    bool amount = false;
    qsizetype start = -1;
    const auto close = [&](qsizetype end) {
        if (start < 0)
            return;
        if (const std::optional<TaxColumn> c = taxColumnOf(QStringView(line).mid(start, end - start))) {
            columns.append(*c);
            tax = tax || *c == TaxColumn::tax;
            net = net || *c == TaxColumn::net;
            gross = gross || *c == TaxColumn::gross;
            amount = amount || *c == TaxColumn::amount;
        }
        start = -1;
    };
    for (qsizetype i = 0; i <= line.size(); ++i) {
        const bool inWord =
            i < line.size() && (line[i].isLetterOrNumber() || line[i] == u'%' || line[i].isMark());
        if (inWord && start < 0)
            start = i;
        else if (!inWord)
            close(i);
    }
    if (!((tax && (net || gross || amount)) || (net && gross)))
        return std::nullopt;
    return columns;
}

// An amount in whole cents, for finding equal amounts.
qint64 taxTableCents(double x)
{
    return std::llround(x * 100.0);
}

double roundedTo(double x, double cent)
{
    return cent >= 1 ? std::round(x) : std::round(x * 100.0) / 100.0;
}

} // namespace

PrintedTaxTable printedTaxTable(const QStringList &lines, const NumberStyle &style,
                                std::optional<double> total, const QString &region)
{
    PrintedTaxTable out;
    // A cent, or a whole unit where the money has no cents.
    const double cent = style.wholeMoney ? 1.0 : 0.011;
    const bool totalKnown = total && *total > 0;
    QList<FoundRow> rows;
    QList<FoundRow> plain;                         // a tax's amount with neither rate nor columns
    QList<double> summaries;                       // a line naming the tax's total ("SUMA PTU", "Total VAT")
    QList<std::pair<qsizetype, double>> netLines;  // "Goods (ex VAT)", "Total HT"
    QList<std::pair<qsizetype, double>> baseLines; // "Imponibile", "TAXABLE AMT", a net or gross by a rate
    std::optional<QList<TaxColumn>> header;
    bool headerOpen = false;
    qsizetype headerLine = -1;
    QString headerWord;
    QHash<QChar, double> legend;
    QSet<qsizetype> consumed;
    static const TermSet exclusions(bareTaxExclusions());

    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString &line = lines.at(i);
        if (consumed.contains(i) || line.size() > kLongestTaxLine)
            continue;
        if (trimmedSpaces(line).isEmpty())
            continue;
        // Most lines name no tax: only a table's rows need not.
        if (!headerOpen && !(legend.size() > 0 && rateCodeOf(line)) && !mayNameTax(lowercased(line)))
            continue;
        const RatesOfLine rates = ratesOfLine(line);
        const QList<MoneyMatchSpan> spans = moneyMatchSpans(rates.masked, style);
        QList<double> amounts;
        for (const MoneyMatchSpan &s : spans)
            amounts.append(s.value);
        const std::optional<QString> word = taxWordIn(rates.masked);
        const std::optional<QChar> code = rateCodeOf(line);
        QString label =
            spans.isEmpty() ? line : line.mid(spans.first().labelStart, spans.first().labelLength);

        if (amounts.isEmpty()) {
            if (const std::optional<QList<TaxColumn>> columns = taxHeaderOf(line)) {
                header = columns;
                headerOpen = true;
                headerLine = i;
                headerWord = taxWordIn(line).value_or(QString());
                continue;
            }
            // A second line of the header ("(RM)   (RM)") or a rule keeps it.
            if (digitCount(line) > 0 || word)
                headerOpen = false;
            // "A = 19%": the rate a letter stands for.
            if (code && rates.rate && !word && letterCount(line) <= 2) {
                legend.insert(*code, *rates.rate);
                continue;
            }
            // A tax's label in a box of its own, its amount alone below it.
            if (!word)
                continue;
            for (qsizetype j = i + 1; j < lines.size() && j <= i + 2; ++j) {
                if (trimmedSpaces(lines.at(j)).isEmpty())
                    continue;
                const QList<MoneyMatchSpan> below = moneyMatchSpans(lines.at(j), style);
                if (below.size() == 1 && below.first().labelLength == 0 && letterCount(lines.at(j)) <= 3 &&
                    !lines.at(j).contains(u'%')) {
                    amounts.append(below.first().value);
                    consumed.insert(j);
                }
                break;
            }
            if (amounts.isEmpty())
                continue;
            label = line;
        }

        const LabelReading reading = readReceiptLabel(label);
        if (reading.goodsName || !figureAllowsTax(reading.figure)) {
            headerOpen = false;
            continue;
        }

        if (amounts.size() >= 2) {
            std::optional<double> rate = rates.rate                       ? rates.rate
                                         : code && legend.contains(*code) ? std::optional(legend.value(*code))
                                                                          : std::nullopt;
            // A rate printed without its sign under a header's rate column ("SR   6   …").
            if (!rate && headerOpen && header && header->contains(TaxColumn::rate)) {
                if (const std::optional<RegexPattern::Match> m = bareRateRegex().firstMatch(label))
                    rate = parseDecimalNumber(m->captured(1));
            }
            const bool legendRow = code && legend.contains(*code);
            // A rate beside amounts is a tax's only in a tax's line or table.
            const bool eligible = word || headerOpen || legendRow || (rates.rate && onlyCodes(label));
            if (!eligible)
                continue;
            FoundRow row;
            row.line = i;
            row.word = word.value_or(QString());
            row.table = headerOpen ? headerLine : -1 - i;
            row.rate = rate;
            if (const std::optional<RowColumns> c = columnsByArithmetic(amounts, rate, cent)) {
                if (c->net >= 0)
                    row.net = amounts[c->net];
                if (c->gross >= 0)
                    row.gross = amounts[c->gross];
                row.tax =
                    c->tax >= 0 ? amounts[c->tax] : roundedTo(amounts[c->gross] - amounts[c->net], cent);
            } else if (headerOpen && header) {
                // The header's columns, read from the right: the row's
                // amounts stand under its last amount columns.
                QList<TaxColumn> columns;
                for (const TaxColumn c : *header) {
                    if (c != TaxColumn::rate)
                        columns.append(c);
                }
                if (columns.size() < amounts.size())
                    continue;
                columns = columns.mid(columns.size() - amounts.size());
                if (!columns.contains(TaxColumn::tax))
                    continue;
                double tax = 0;
                double largest = 0;
                for (qsizetype k = 0; k < columns.size(); ++k) {
                    if (columns[k] == TaxColumn::tax) {
                        tax += amounts[k];
                        continue;
                    }
                    largest = std::max(largest, amounts[k]);
                    if (columns[k] == TaxColumn::net && !row.net)
                        row.net = amounts[k];
                    else if (columns[k] == TaxColumn::gross && !row.gross)
                        row.gross = amounts[k];
                }
                // The tax is a share of the amount it is on.
                if (tax > largest * 0.3 + cent)
                    continue;
                row.tax = roundedTo(tax, cent);
            } else if (word) {
                // No arithmetic ties the amounts: the one printed right after
                // the tax's name is its amount when it is a share of the
                // others ("SANDWICH ¥823 (incl. tax ¥61)").
                const qsizetype after = rates.masked.indexOf(*word) + word->size();
                const auto own = std::find_if(spans.cbegin(), spans.cend(), [&](const MoneyMatchSpan &s) {
                    return s.labelStart + s.labelLength >= after;
                });
                if (own == spans.cend())
                    continue;
                const double tax = own->value;
                if (std::any_of(spans.cbegin(), spans.cend(), [&](const MoneyMatchSpan &s) {
                        return &s != &*own && s.value * 0.3 + cent < tax;
                    }))
                    continue;
                row.rate.reset();
                row.tax = tax;
                if (!totalKnown || tax < *total * 0.3 + cent)
                    plain.append(row);
                continue;
            } else {
                continue;
            }
            if (totalKnown && (row.tax >= *total - cent || (row.gross && *row.gross > *total + cent)))
                continue;
            // "Summe   4,96   0,64   5,60": the table's sum of its rows.
            row.sum = !row.rate && (reading.names(Figure::total) || reading.names(Figure::subtotal));
            rows.append(row);
            continue;
        }

        // One amount: a tax, a figure without the tax, or the tax's total.
        headerOpen = false;
        const double amount = amounts.first();
        if (namesNetOfTax(label)) {
            netLines.append({i, amount});
            continue;
        }
        if (!word || exclusions.foundIn(lowercased(label)))
            continue;
        if (reading.taxBase) {
            baseLines.append({i, amount});
            continue;
        }
        // A total that includes the tax is no tax ("TOTAL INCL. 19% MWST").
        const bool namesTotal = reading.names(Figure::total) || reading.names(Figure::balance);
        if (namesTotal && reading.includesTax && rates.rate) {
            baseLines.append({i, amount});
            continue;
        }
        const bool plausible =
            !totalKnown ||
            (amount < *total - cent &&
             (rates.rate ? amount <= *total * *rates.rate / 100.0 + cent : amount <= *total * 0.3 + cent));
        if (!plausible) {
            // A net or gross figure of one rate: "GST 6% 324.50".
            if (rates.rate)
                baseLines.append({i, amount});
            continue;
        }
        if (!rates.rate && namesTotal) {
            summaries.append(amount);
            continue;
        }
        FoundRow row;
        row.line = i;
        row.table = -1 - i;
        row.word = *word;
        row.rate = rates.rate;
        row.tax = amount;
        (rates.rate ? rows : plain).append(row);
    }

    // The table's sum row counts only when the table prints no other row.
    if (std::any_of(rows.cbegin(), rows.cend(), [](const FoundRow &r) { return !r.sum; }))
        rows.removeIf([](const FoundRow &r) { return r.sum; });
    // A row printed twice (a table and the tax line that repeats it) counts
    // once: the same tax at the same rate, or beside the same net or gross,
    // in another table. Rows are found again by what they share with an
    // earlier one, so that a receipt of many rows is read in one pass: the
    // tax with the rate, the net or the gross, each in whole cents (a rate
    // in thousandths).
    QList<FoundRow> kept;
    QHash<std::pair<qint64, qint64>, QList<qsizetype>> byRate;
    QHash<std::pair<qint64, qint64>, QList<qsizetype>> byNet;
    QHash<std::pair<qint64, qint64>, QList<qsizetype>> byGross;
    const auto remember = [&](qsizetype k) {
        const FoundRow &r = kept[k];
        const qint64 tax = taxTableCents(r.tax);
        if (r.rate)
            byRate[{tax, std::llround(*r.rate * 1000)}].append(k);
        if (r.net)
            byNet[{tax, taxTableCents(*r.net)}].append(k);
        if (r.gross)
            byGross[{tax, taxTableCents(*r.gross)}].append(k);
    };
    for (const FoundRow &row : std::as_const(rows)) {
        const qint64 tax = taxTableCents(row.tax);
        const auto agrees = [&](qsizetype k) {
            const FoundRow &t = kept[k];
            const bool wordsAgree =
                t.word.isEmpty() || row.word.isEmpty() || t.word.toLower() == row.word.toLower();
            return t.table != row.table && wordsAgree &&
                   (!t.rate || !row.rate || taxTableCents(*t.rate) == taxTableCents(*row.rate)) &&
                   (!t.net || !row.net || taxTableCents(*t.net) == taxTableCents(*row.net)) &&
                   (!t.gross || !row.gross || taxTableCents(*t.gross) == taxTableCents(*row.gross));
        };
        std::optional<qsizetype> twin;
        const auto look = [&](const QHash<std::pair<qint64, qint64>, QList<qsizetype>> &index, qint64 other) {
            const auto it = index.constFind({tax, other});
            if (twin || it == index.cend())
                return;
            // A few rows share a tax and a figure; more say no more.
            for (qsizetype n = 0; n < it->size() && n < 8 && !twin; ++n) {
                if (agrees(it->at(n)))
                    twin = it->at(n);
            }
        };
        if (row.rate)
            look(byRate, std::llround(*row.rate * 1000));
        if (row.net)
            look(byNet, taxTableCents(*row.net));
        if (row.gross)
            look(byGross, taxTableCents(*row.gross));
        if (!twin) {
            kept.append(row);
            remember(kept.size() - 1);
            continue;
        }
        FoundRow &t = kept[*twin];
        if (!t.net)
            t.net = row.net;
        if (!t.gross)
            t.gross = row.gross;
        if (!t.rate)
            t.rate = row.rate;
        if (t.word.isEmpty())
            t.word = row.word;
        remember(*twin);
    }
    // The table's sum row: its tax is the others' taxes added up.
    if (kept.size() >= 3) {
        double all = 0;
        for (const FoundRow &row : std::as_const(kept))
            all += row.tax;
        for (qsizetype r = kept.size() - 1; r >= 0; --r) {
            if (!kept[r].rate && std::abs(all - 2 * kept[r].tax) <= cent * double(kept.size())) {
                kept.removeAt(r);
                break;
            }
        }
    }
    // A table of the tax line by line (an invoice's net, tax and gross per
    // article) and tax lines that come to the same tax say it twice: the tax
    // lines count, with the table's sums of the net and the gross.
    std::optional<double> tableNet;
    std::optional<double> tableGross;
    {
        double inTables = 0;
        double onLines = 0;
        double net = 0;
        double gross = 0;
        bool allNet = true;
        bool allGross = true;
        qsizetype tableRows = 0;
        for (const FoundRow &row : std::as_const(kept)) {
            if (row.table < 0) {
                onLines += row.tax;
                continue;
            }
            ++tableRows;
            inTables += row.tax;
            allNet = allNet && (row.net || row.gross);
            allGross = allGross && (row.gross || row.net);
            net += row.net ? *row.net : row.gross ? *row.gross - row.tax : 0;
            gross += row.gross ? *row.gross : row.net ? *row.net + row.tax : 0;
        }
        if (tableRows > 0 && tableRows < kept.size() &&
            std::abs(inTables - onLines) <= cent * double(kept.size())) {
            kept.removeIf([](const FoundRow &r) { return r.table >= 0; });
            if (allNet)
                tableNet = roundedTo(net, cent);
            if (allGross)
                tableGross = roundedTo(gross, cent);
        }
    }

    // A row of one rate beside a line printing its base: the rate tells
    // the net from the gross.
    QHash<qsizetype, double> bases;
    for (const auto &[line, amount] : baseLines + netLines)
        bases.insert(line, amount);
    for (FoundRow &row : kept) {
        if (row.net || row.gross || !row.rate || *row.rate <= 0)
            continue;
        for (qsizetype line = row.line - 3; line <= row.line + 3; ++line) {
            const auto it = bases.constFind(line);
            if (it == bases.cend())
                continue;
            const double slack = cent + row.tax * 0.002;
            if (std::abs(*it * *row.rate / 100.0 - row.tax) <= slack)
                row.net = *it;
            else if (std::abs(*it * *row.rate / (100.0 + *row.rate) - row.tax) <= slack)
                row.gross = *it;
            else
                continue;
            bases.erase(it);
            break;
        }
    }

    const auto labelOf = [&](const QString &word) {
        if (!word.isEmpty())
            return taxDisplayName(word, region);
        // The header's name for the tax, when it is a tax's own name ("MwSt",
        // "TVA") rather than a word for its amount ("Imposta", "Steuer").
        if (!headerWord.isEmpty()) {
            const QString shown = taxDisplayName(headerWord, region);
            if (std::any_of(taxProfiles().cbegin(), taxProfiles().cend(), [&](const CountryTaxProfile &p) {
                    return p.label.split(u'/').contains(shown) || p.label == shown + u'.';
                }))
                return shown;
        }
        const auto profile = taxProfiles().constFind(region);
        return profile != taxProfiles().cend() ? profile->label : u"Tax"_s;
    };

    if (!kept.isEmpty()) {
        double tax = 0;
        double net = 0;
        double gross = 0;
        bool allNet = true;
        bool allGross = true;
        for (const FoundRow &row : std::as_const(kept)) {
            tax += row.tax;
            const std::optional<double> n = row.net     ? row.net
                                            : row.gross ? std::optional(*row.gross - row.tax)
                                                        : std::nullopt;
            const std::optional<double> g = row.gross ? row.gross
                                            : row.net ? std::optional(*row.net + row.tax)
                                                      : std::nullopt;
            allNet = allNet && n;
            allGross = allGross && g;
            net += n.value_or(0);
            gross += g.value_or(0);
            out.rows.append(TaxTableRow{row.line, labelOf(row.word), row.rate, row.net, row.tax, row.gross});
        }
        out.tax = roundedTo(tax, cent);
        out.net = allNet ? std::optional(roundedTo(net, cent)) : tableNet;
        out.gross = allGross ? std::optional(roundedTo(gross, cent)) : tableGross;
        // Every row at a rate of its own tax's name.
        QList<std::pair<QString, double>> rates;
        for (const FoundRow &row : std::as_const(kept)) {
            if (row.rate)
                rates.append({row.word.toLower(), *row.rate});
        }
        if (rates.size() == kept.size())
            out.rate = oneRateOf(rates);
    } else if (!plain.isEmpty()) {
        // Tax lines without a rate: the same amount twice is one line
        // printed twice; one that is the others added up is their total.
        QList<FoundRow> distinct;
        QSet<qint64> seen;
        for (const FoundRow &row : std::as_const(plain)) {
            if (!seen.contains(taxTableCents(row.tax))) {
                seen.insert(taxTableCents(row.tax));
                distinct.append(row);
            }
        }
        double all = 0;
        for (const FoundRow &row : std::as_const(distinct))
            all += row.tax;
        const auto sumLine = std::find_if(distinct.cbegin(), distinct.cend(), [&](const FoundRow &row) {
            return distinct.size() >= 3 && std::abs(all - 2 * row.tax) <= cent * double(distinct.size());
        });
        if (sumLine != distinct.cend()) {
            const FoundRow row = *sumLine;
            distinct = {row};
        }
        double tax = 0;
        for (const FoundRow &row : std::as_const(distinct)) {
            tax += row.tax;
            out.rows.append(
                TaxTableRow{row.line, labelOf(row.word), std::nullopt, std::nullopt, row.tax, std::nullopt});
        }
        out.tax = roundedTo(tax, cent);
        out.lone = distinct.size() == 1;
    } else if (!summaries.isEmpty()) {
        out.tax = summaries.first();
        out.lone = true;
    }
    if (!out.net && netLines.size() == 1)
        out.net = netLines.first().second;

    QStringList labels;
    for (const TaxTableRow &row : std::as_const(out.rows)) {
        if (!labels.contains(row.label))
            labels.append(row.label);
    }
    if (!labels.isEmpty())
        out.label = labels.join(u'/');

    // The breakdown: one line per name and rate, the highest rate first.
    QHash<std::pair<QString, qint64>, qsizetype> lineOfRate;
    for (const TaxTableRow &row : std::as_const(out.rows)) {
        // A tax line without a rate or columns is a tax's amount, no line of a table.
        if (!row.rate && !row.net && !row.gross)
            continue;
        const std::pair<QString, qint64> key{row.label, row.rate ? std::llround(*row.rate * 1000) : -1};
        if (const auto it = lineOfRate.constFind(key); it != lineOfRate.cend()) {
            TaxLine &line = out.breakdown[*it];
            line.amount = roundedTo(line.amount + row.tax, cent);
        } else {
            lineOfRate.insert(key, out.breakdown.size());
            TaxLine line;
            line.label = row.label;
            line.ratePercent = row.rate;
            line.amount = row.tax;
            out.breakdown.append(line);
        }
    }
    std::stable_sort(out.breakdown.begin(), out.breakdown.end(), [](const TaxLine &a, const TaxLine &b) {
        return a.ratePercent.value_or(-1) > b.ratePercent.value_or(-1);
    });
    return out;
}

std::optional<double> oneRateOf(const QList<std::pair<QString, double>> &rates)
{
    QHash<QString, double> byName;
    for (const auto &[name, rate] : rates) {
        const auto it = byName.constFind(name);
        if (it != byName.cend() && std::abs(*it - rate) > 1e-9)
            return std::nullopt;
        byName.insert(name, rate);
    }
    std::optional<double> out;
    if (byName.size() == 1) {
        out = byName.cbegin().value();
    } else if (byName.size() > 1 && std::all_of(byName.keyBegin(), byName.keyEnd(),
                                                [](const QString &k) { return isSplitTaxPart(k); })) {
        double sum = 0;
        for (const double rate : std::as_const(byName))
            sum += rate;
        out = std::round(sum * 1000.0) / 1000.0;
    }
    if (out && *out <= 0)
        return std::nullopt;
    return out;
}

std::optional<double> taxAsPrinted(const PrintedTaxTable &table, std::optional<double> readTax,
                                   std::optional<double> subtotal, std::optional<double> total)
{
    if (!table.tax)
        return readTax;
    // A figure without the tax is never the tax ("Goods (ex VAT)").
    const bool readIsNet = readTax && table.net && std::abs(*readTax - *table.net) < 0.005;
    if (table.lone && readTax && !readIsNet)
        return readTax;
    if (readTax && !readIsNet && subtotal && total) {
        const bool readFits = std::abs(*subtotal + *readTax - *total) <= 0.02;
        const bool tableFits = std::abs(*subtotal + *table.tax - *total) <= 0.02;
        if (readFits && !tableFits)
            return readTax;
    }
    return table.tax;
}

} // namespace kestova::ReceiptFieldMapper
