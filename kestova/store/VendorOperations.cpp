// The ledger's vendor cards: filing receipts under them, following merchant
// renames, the user's merge, the idle de-duplication, the same-address fold
// after a vendor edit, and the categories learned per merchant.
#include "kestova/store/DataStore.h"

#include "kestova/import/ReceiptInterpreter.h"
#include "kestova/metrics/VendorSummary.h"
#include "kestova/model/Ids.h"
#include "kestova/model/VendorNames.h"
#include "kestova/reading/TextNormalizers.h"
#include "kestova/store/CorrectionLearning.h"

#include <algorithm>
#include <functional>
#include <set>

namespace kestova {

namespace {

const QString unknownMerchant = QStringLiteral("Unknown Merchant");
const QString merchantField = QStringLiteral("merchant");

QString lowerForm(const QString &text)
{
    return VendorIndex::lowerForm(text);
}

std::optional<QString> given(const QString &value)
{
    return value.isEmpty() ? std::nullopt : std::optional<QString>(value);
}

void appendNote(QString &notes, const QString &text)
{
    if (text.isEmpty() || notes.contains(text))
        return;
    notes = notes.isEmpty() ? text : notes + QLatin1Char('\n') + text;
}

// Folds one card into another without losing what the user typed: the kept
// card fills its empty contact fields from the folded one and keeps its own
// values; the folded card's notes and every contact value that differs
// from the kept one's are appended to the kept card's notes.
void foldVendorInto(Vendor &kept, const Vendor &folded, bool takeSource)
{
    const struct {
        QString VendorDetails::*field;
        const char *label;
    } contacts[] = {
        {&VendorDetails::address, "Address: "},
        {&VendorDetails::phone, "Phone: "},
        {&VendorDetails::email, "Email: "},
        {&VendorDetails::website, "Website: "},
    };
    QStringList lines;
    for (const auto &contact : contacts) {
        const QString &theirs = (*folded.details).*contact.field;
        const QString &ours = (*std::as_const(kept).details).*contact.field;
        if (theirs.isEmpty())
            continue;
        if (ours.isEmpty())
            (*kept.details).*contact.field = theirs;
        else if (!namesMatchNormalized(ours, theirs))
            lines.append(QString::fromLatin1(contact.label) + theirs);
    }
    if (takeSource && !std::as_const(kept).details->sourceTxId && folded.details->sourceTxId)
        kept.details->sourceTxId = folded.details->sourceTxId;
    if (!folded.details->notes.isEmpty())
        appendNote(kept.details->notes, folded.details->notes);
    for (const QString &line : std::as_const(lines))
        appendNote(kept.details->notes, line);
}

// What a relink of one merchant name to another does to the cards.
struct RelinkPlan {
    enum class Kind { none, rename, fold, keep };
    Kind kind = Kind::none;
    qsizetype source = -1;
    qsizetype target = -1;
    QString newName;
};

// `carriers` counts the transactions carrying a name (ignoring case).
RelinkPlan planRelink(const AppData &data, const VendorIndex &index, const QString &from, const QString &to,
                      const std::function<int(const QString &)> &carriers)
{
    RelinkPlan plan;
    const QString oldName = correctedVendorName(from, data.vendorCorrections);
    const QString newName = correctedVendorName(to, data.vendorCorrections);
    if (namesMatchNormalized(oldName, newName))
        return plan;
    // The card that carries the old name now comes before one that carried
    // it first: a receipt its renamed card would not count got a card of
    // its own, which is the one to follow the name.
    qsizetype source = index.findByNormalName(normalizedVendorText(oldName));
    if (source < 0)
        source = index.findByNormalOriginal(normalizedVendorText(from));
    if (source < 0)
        return plan;
    plan.source = source;
    plan.newName = newName;
    // Renaming or folding the card would leave the transactions that still
    // carry its name without one.
    if (carriers(data.vendors.at(source).name) > 0) {
        plan.kind = RelinkPlan::Kind::keep;
        return plan;
    }
    const qsizetype target = index.findByNormalName(normalizedVendorText(newName));
    plan.target = target;
    plan.kind = target < 0 || target == source ? RelinkPlan::Kind::rename : RelinkPlan::Kind::fold;
    return plan;
}

void applyRelink(AppData &data, VendorIndex &index, const RelinkPlan &plan)
{
    if (plan.kind == RelinkPlan::Kind::rename) {
        data.vendors[plan.source].name = plan.newName;
        index.replaced(plan.source, data.vendors.at(plan.source));
    } else if (plan.kind == RelinkPlan::Kind::fold) {
        foldVendorInto(data.vendors[plan.target], data.vendors.at(plan.source), true);
        index.replaced(plan.target, data.vendors.at(plan.target));
        data.vendors.removeAt(plan.source);
        index.removed(plan.source);
    }
}

// The transactions of each merchant name (lower-cased), in ledger order, as
// a fold moves them: taken from the store's index on first use of a name,
// then kept here; and the new merchant of each moved transaction.
class MerchantMoves {
public:
    explicit MerchantMoves(const TransactionIndex &index) : m_index(index) {}

    QList<qsizetype> &of(const QString &lower)
    {
        auto it = m_of.find(lower);
        if (it == m_of.end())
            it = m_of.insert(lower, m_index.positionsOfMerchantForm(lower));
        return *it;
    }
    int count(const QString &lower) { return int(of(lower).size()); }
    QList<qsizetype> take(const QString &lower) { return std::exchange(of(lower), {}); }
    // Takes the transactions of `lower` whose merchant, as moved so far, is
    // `name` exactly; the others of that form stay.
    QList<qsizetype> takeExact(const QString &lower, const QString &name, const QList<Transaction> &txns)
    {
        QList<qsizetype> &all = of(lower);
        QList<qsizetype> taken;
        qsizetype kept = 0;
        for (qsizetype position : std::as_const(all)) {
            const auto moved = m_merchantAt.constFind(position);
            const QString &merchant = moved != m_merchantAt.cend() ? *moved : txns.at(position).merchant;
            if (merchant == name)
                taken.append(position);
            else
                all[kept++] = position;
        }
        all.resize(kept);
        return taken;
    }
    void moveTo(qsizetype position, const QString &merchant) { m_merchantAt.insert(position, merchant); }

    // Each moved transaction's place and new merchant.
    const QMap<qsizetype, QString> &moves() const { return m_merchantAt; }

private:
    const TransactionIndex &m_index;
    QHash<QString, QList<qsizetype>> m_of;
    QMap<qsizetype, QString> m_merchantAt;
};

// Whether the words of `text` (split at blanks and line breaks) joined by
// single spaces give `joined`, without making them.
bool wordsJoinTo(QStringView text, QStringView joined)
{
    qsizetype at = 0;
    bool gap = false;
    bool inWords = false;
    for (QChar c : text) {
        if (c.isSpace()) {
            gap = inWords;
            continue;
        }
        if (gap) {
            if (at >= joined.size() || joined[at] != u' ')
                return false;
            ++at;
            gap = false;
        }
        if (at >= joined.size() || joined[at] != c)
            return false;
        ++at;
        inWords = true;
    }
    return at == joined.size();
}

// Rows of the folded name (ignoring case) take the kept name.
void renameRows(QList<ImportRecord> &rows, const QString &lowerFrom, const QString &to)
{
    for (qsizetype i = 0; i < rows.size(); ++i) {
        if (lowerForm(rows.at(i).merchant) == lowerFrom)
            rows[i].merchant = to;
    }
}

} // namespace

DataStore::InPlaceWrites DataStore::movedMerchantWrites(const QMap<qsizetype, QString> &moves,
                                                        bool clearAttention) const
{
    InPlaceWrites writes;
    writes.merchantMoves.reserve(moves.size());
    for (auto it = moves.cbegin(); it != moves.cend(); ++it)
        writes.merchantMoves.append({it.key(), it.value()});
    writes.clearAttention = clearAttention;
    return writes;
}

VendorIndex DataStore::takeVendorIndex()
{
    if (!m_vendorIndex.isBuilt())
        m_vendorIndex.build(m_data.vendors);
    return std::exchange(m_vendorIndex, VendorIndex());
}

void DataStore::findOrCreateVendor(const QString &merchant, const std::optional<QString> &address,
                                   const std::optional<QString> &phone, const std::optional<QString> &email,
                                   const std::optional<QString> &website, const QString &sourceTxId)
{
    if (merchant.isEmpty() || merchant == unknownMerchant)
        return;
    VendorContactFields fields{address, phone, email, website};
    applyLatestVendorCorrection(merchant, m_data.vendorCorrections, fields);
    const QString corrected = correctedVendorName(merchant, m_data.vendorCorrections);

    VendorIndex index = takeVendorIndex();
    // The card is written in place, put over the one at `at` or appended (at
    // -1): copying the whole card list for every receipt would cost more
    // than finding its card. A card holds no numbers and points at no other
    // record, so of the store's change checks only two apply: edits are
    // accepted, and the id stays unique (a fresh random id is drawn again).
    const auto writeInPlace = [&](qsizetype at, Vendor card) {
        if (!acceptsEdits())
            return;
        if (at < 0) {
            while (index.idCount(card.id) > 0)
                card.id = Ids::vendorId();
            m_data.vendors.append(std::move(card));
            index.appended(m_data.vendors.constLast());
        } else {
            m_data.vendors[at] = std::move(card);
            index.replaced(at, m_data.vendors.at(at));
        }
        m_vendorIndex = std::move(index);
        dataWritten(LedgerPart::vendors);
    };
    const qsizetype at = index.findMatch(merchant, corrected);
    if (at >= 0) {
        Vendor card = m_data.vendors.at(at);
        const std::pair<QString VendorDetails::*, const std::optional<QString> *> fills[] = {
            {&VendorDetails::address, &fields.address},
            {&VendorDetails::phone, &fields.phone},
            {&VendorDetails::email, &fields.email},
            {&VendorDetails::website, &fields.website},
        };
        for (const auto &[field, value] : fills) {
            if (((*std::as_const(card).details).*field).isEmpty() && *value && !(*value)->isEmpty())
                (*card.details).*field = **value;
        }
        if (!std::as_const(card).details->sourceTxId && !sourceTxId.isEmpty())
            card.details->sourceTxId = sourceTxId;
        if (card == m_data.vendors.at(at)) {
            m_vendorIndex = std::move(index);
            return;
        }
        writeInPlace(at, std::move(card));
        return;
    }

    Vendor card;
    card.id = Ids::vendorId();
    card.details->internalId = Ids::vendorInternalId();
    card.name = corrected;
    card.type = Vendor::VendorType::Vendor;
    card.details->email = fields.email.value_or(QString());
    card.details->phone = fields.phone.value_or(QString());
    card.details->address = fields.address.value_or(QString());
    card.details->website = fields.website.value_or(QString());
    // The receipt's own reading, before any correction.
    VendorFieldSnapshot original;
    original.name = merchant;
    original.email = email.value_or(QString());
    original.phone = phone.value_or(QString());
    original.address = address.value_or(QString());
    original.website = website.value_or(QString());
    card.details->originalParsedFields = original;
    card.details->sourceTxId = given(sourceTxId);
    writeInPlace(-1, std::move(card));
}

void DataStore::relinkVendor(const QString &fromMerchant, const QString &toMerchant)
{
    VendorIndex index = takeVendorIndex();
    const TransactionIndex &txns = txnIndex();
    const RelinkPlan plan = planRelink(m_data, index, fromMerchant, toMerchant,
                                       [&](const QString &name) { return txns.merchantCount(name); });
    switch (plan.kind) {
    case RelinkPlan::Kind::none:
        m_vendorIndex = std::move(index);
        return;
    case RelinkPlan::Kind::keep: {
        // The old card stays with its transactions; the new name gets a card
        // of its own (or joins the one it belongs to), with the shop's details.
        const Vendor source = m_data.vendors.at(plan.source);
        m_vendorIndex = std::move(index);
        findOrCreateVendor(toMerchant, given(source.details->address), given(source.details->phone),
                           given(source.details->email), given(source.details->website), QString());
        return;
    }
    case RelinkPlan::Kind::rename:
    case RelinkPlan::Kind::fold:
        if (mutateData([&](AppData &data) { applyRelink(data, index, plan); }))
            m_vendorIndex = std::move(index);
        return;
    }
}

int DataStore::transactionCount(const QString &merchant) const
{
    return txnIndex().merchantCount(merchant);
}

int DataStore::mergeVendors(const QString &keptId, const QSet<QString> &tickedIds, const QString &finalName)
{
    const QList<Vendor> &cards = m_data.vendors;
    VendorIndex index = takeVendorIndex();
    // The cards are found by id through the index: at ten thousand cards a
    // walk over the list costs more than the rest of a rename. An empty id
    // is in no bucket; the cards without one are walked for.
    const auto cardsWithId = [&](const QString &id) {
        if (!id.isEmpty())
            return index.withId(id);
        QList<qsizetype> found;
        for (qsizetype i = 0; i < cards.size(); ++i) {
            if (cards.at(i).id.isEmpty())
                found.append(i);
        }
        return found;
    };
    const QList<qsizetype> keptPositions = cardsWithId(keptId);
    if (keptPositions.isEmpty()) {
        m_vendorIndex = std::move(index);
        return 0;
    }
    const qsizetype keptAt = keptPositions.constFirst();
    const Vendor before = cards.at(keptAt);
    const QString typed = trimVendorBlanks(finalName);
    const QString newName = typed.isEmpty() ? before.name : typed;
    const QString newForm = lowerForm(newName);

    // A name another card carries would make two cards of one name, the
    // later one counting nothing: folding that card in is what was meant.
    if (newForm != lowerForm(before.name)) {
        for (qsizetype at : index.withLowerName(newForm)) {
            const QString &id = cards.at(at).id;
            if (id == keptId || tickedIds.contains(id))
                continue;
            m_vendorIndex = std::move(index);
            showToast(QStringLiteral("Not ") +
                      (tickedIds.isEmpty() ? QStringLiteral("renamed") : QStringLiteral("merged")) +
                      QStringLiteral(" \u2014 another card is named ") + newName +
                      QStringLiteral(". Tick it to merge the two."));
            return 0;
        }
    }

    // Ticked cards in list order: the first with a value fills an empty field.
    Vendor kept = before;
    QStringList aliases;
    QList<qsizetype> mergedAt;
    for (const QString &id : tickedIds)
        mergedAt += cardsWithId(id);
    std::sort(mergedAt.begin(), mergedAt.end());
    mergedAt.removeOne(keptAt);
    for (qsizetype i : std::as_const(mergedAt)) {
        aliases.append(cards.at(i).name);
        foldVendorInto(kept, cards.at(i), true);
    }
    kept.name = newName;
    if (lowerForm(before.name) != newForm)
        aliases.append(before.name);

    // Each alias's first place (equal aliases share it).
    QHash<QString, int> aliasRank;
    for (int rank = int(aliases.size()) - 1; rank >= 0; --rank)
        aliasRank.insert(lowerForm(aliases.at(rank)), rank);
    // The aliases' transactions, found by the index (whose merchant lists
    // compare the same form); the first of the earliest alias teaches the
    // learned parser.
    QList<qsizetype> movedTxns;
    qsizetype firstMoved = -1;
    int firstRank = 0;
    const TransactionIndex &byMerchant = txnIndex();
    for (auto alias = aliasRank.cbegin(); alias != aliasRank.cend(); ++alias) {
        const QList<qsizetype> positions = byMerchant.positionsOfMerchantForm(alias.key());
        if (positions.isEmpty())
            continue;
        movedTxns += positions;
        if (firstMoved < 0 || *alias < firstRank) {
            firstMoved = positions.constFirst();
            firstRank = *alias;
        }
    }

    // The other names the cards counted (the shop's name with a branch
    // number after it, the name printed short), each the name of the card
    // that counted it: they must not be left on no card, nor go to another.
    QSet<qsizetype> group(mergedAt.cbegin(), mergedAt.cend());
    group.insert(keptAt);
    QStringList groupForms;
    for (qsizetype at : std::as_const(group))
        groupForms.append(index.factsAt(at).lowerName);
    QHash<QString, QString> countedBy;
    // Only the names that begin a card's name or begin with it are looked
    // at (no other name can be counted by these cards), found through the
    // index rather than by a walk over every merchant of the ledger.
    const QList<qsizetype> counted =
        byMerchant.positionsOfMerchantFormsAround(groupForms, [&](const QString &form) {
            if (std::none_of(groupForms.cbegin(), groupForms.cend(),
                             [&](const QString &card) { return vendorNameAttributes(card, form); }) ||
                form == newForm || aliasRank.contains(form))
                return false;
            const qsizetype owner = index.ownerOf(form);
            if (!group.contains(owner))
                return false;
            countedBy.insert(form, index.factsAt(owner).lowerName);
            return true;
        });

    // The card index takes the cards' changes now, to tell which card counts
    // a name afterwards; it is kept only when the write is.
    index.replaced(keptAt, kept);
    for (auto at = mergedAt.crbegin(); at != mergedAt.crend(); ++at)
        index.removed(*at);
    const qsizetype keptAfter =
        keptAt - std::count_if(mergedAt.cbegin(), mergedAt.cend(), [&](qsizetype at) { return at < keptAt; });
    // A name that would leave the kept card takes the new name, with what
    // followed the old card name when the kept card counts that.
    QHash<QString, QString> movedNames;
    const auto movedName = [&](const QString &merchant) -> std::optional<QString> {
        const QString form = lowerForm(merchant);
        const auto card = countedBy.constFind(form);
        if (card == countedBy.cend() || index.ownerOf(form) == keptAfter)
            return std::nullopt;
        auto known = movedNames.constFind(merchant);
        if (known != movedNames.cend())
            return *known;
        QString name = newName;
        if (card->size() < form.size() && form.startsWith(*card)) {
            const QString tail =
                merchant.size() == form.size() ? merchant.mid(card->size()) : form.mid(card->size());
            if (index.ownerOf(lowerForm(newName + tail)) == keptAfter)
                name = newName + tail;
        }
        return *movedNames.insert(merchant, name);
    };
    QList<std::pair<qsizetype, QString>> branchMoves;
    for (qsizetype i : counted) {
        if (const std::optional<QString> name = movedName(m_data.txns.at(i).merchant))
            branchMoves.append({i, *name});
    }
    for (const auto &[i, name] : std::as_const(branchMoves))
        movedTxns.append(i);
    std::sort(movedTxns.begin(), movedTxns.end());
    if (mergedAt.isEmpty() && movedTxns.isEmpty() && kept == before) {
        m_vendorIndex = std::move(index);
        return 0;
    }

    QHash<qsizetype, QString> branchOf;
    for (const auto &[i, name] : std::as_const(branchMoves))
        branchOf.insert(i, name);
    InPlaceWrites writes;
    writes.merchantMoves.reserve(movedTxns.size());
    for (qsizetype i : std::as_const(movedTxns))
        writes.merchantMoves.append({i, branchOf.value(i, newName)});
    writes.pinMerchant = true;
    writes.clearAttention = true;
    // A plain ASCII name's form is the name lower-cased, so it is compared
    // with the plain ASCII forms ignoring case rather than made: a queue of
    // thousands of rows would otherwise make thousands of forms.
    QStringList asciiAliases;
    for (auto alias = aliasRank.cbegin(); alias != aliasRank.cend(); ++alias) {
        if (isPlainAscii(alias.key()))
            asciiAliases.append(alias.key());
    }
    const auto isAlias = [&](const QString &merchant) {
        if (!isPlainAscii(merchant))
            return aliasRank.contains(lowerForm(merchant));
        return std::any_of(asciiAliases.cbegin(), asciiAliases.cend(), [&](const QString &alias) {
            return alias.size() == merchant.size() && alias.compare(merchant, Qt::CaseInsensitive) == 0;
        });
    };
    // A plain ASCII row names a counted name only when it is one of them
    // ignoring case: compared so, rather than made into a form per row.
    QStringList asciiCounted;
    for (auto form = countedBy.cbegin(); form != countedBy.cend(); ++form) {
        if (isPlainAscii(form.key()))
            asciiCounted.append(form.key());
    }
    const auto mayBeCounted = [&](const QString &merchant) {
        if (countedBy.isEmpty())
            return false;
        if (!isPlainAscii(merchant))
            return true;
        return std::any_of(asciiCounted.cbegin(), asciiCounted.cend(), [&](const QString &form) {
            return form.size() == merchant.size() && form.compare(merchant, Qt::CaseInsensitive) == 0;
        });
    };
    // The rows whose merchant changes, found without writing any: writing
    // every row of the queue would copy it and then compare it whole.
    QList<std::pair<qsizetype, QString>> rowMoves;
    const QList<ImportRecord> &queueRows = m_data.imports;
    for (qsizetype i = 0; i < queueRows.size(); ++i) {
        const QString &merchant = queueRows.at(i).merchant;
        std::optional<QString> to;
        if (isAlias(merchant))
            to = newName;
        else if (mayBeCounted(merchant))
            to = movedName(merchant);
        if (to && *to != merchant)
            rowMoves.append({i, *to});
    }
    // The cards are written in place too: a copy of the list for one card
    // written and a few taken out would cost more than the rest of a merge.
    writes.cardsReplaced.append({keptAt, kept});
    writes.cardsTaken = mergedAt;
    writes.cardIdCount = [&index](const QString &id) { return index.idCount(id); };
    const bool written = writeInPlace(std::move(writes), [&](AppData &data) {
        for (const auto &[i, merchant] : std::as_const(rowMoves))
            data.imports[i].merchant = merchant;
    });
    if (!written)
        return 0;
    m_vendorIndex = std::move(index);

    if (firstMoved >= 0) {
        const Transaction &moved = m_data.txns.at(firstMoved);
        if (moved.rawOCRText && !moved.rawOCRText->isEmpty() && !newName.isEmpty())
            m_learning->teachMerchantName(newName, *moved.rawOCRText);
    }
    const int merged = int(mergedAt.size());
    if (merged == 0 && movedTxns.isEmpty()) {
        // A new spelling of the name alone: kept by the next save.
        scheduleCommit();
        return 0;
    }
    saveNow();
    scheduleInsightRefresh();
    confirmEdit(merged > 0 ? QStringLiteral("Merged ") + QString::number(merged + 1) +
                                 QStringLiteral(" vendors into ") + newName
                           : QStringLiteral("Renamed to ") + newName);
    return merged;
}

QList<ReceiptChange> DataStore::repointMerchant(const QString &from, const QString &to)
{
    QList<ReceiptChange> changes;
    const QString lowerFrom = lowerForm(from);
    QList<qsizetype> moved;
    if (transactionCount(from) > 0) {
        for (qsizetype i = 0; i < m_data.txns.size(); ++i) {
            const Transaction &t = m_data.txns.at(i);
            if (!t.pinnedFields.contains(merchantField) && lowerForm(t.merchant) == lowerFrom)
                moved.append(i);
        }
    }
    const bool rows = std::any_of(m_data.imports.cbegin(), m_data.imports.cend(),
                                  [&](const ImportRecord &r) { return lowerForm(r.merchant) == lowerFrom; });
    if (!moved.isEmpty() || rows) {
        if (!mutateData([&](AppData &data) {
                for (qsizetype i : std::as_const(moved)) {
                    Transaction &t = data.txns[i];
                    t.merchant = to;
                    t.fmNeedsAttention = false;
                    changes.append({t.id, to, {{merchantField, from, to}}});
                }
                for (ImportRecord &row : data.imports) {
                    if (lowerForm(row.merchant) == lowerFrom)
                        row.merchant = to;
                }
            }))
            return {};
    }
    relinkVendor(from, to);
    if (!moved.isEmpty()) {
        const Transaction &first = m_data.txns.at(moved.constFirst());
        if (first.rawOCRText && !first.rawOCRText->isEmpty() && !to.isEmpty())
            m_learning->teachMerchantName(to, *first.rawOCRText);
    }
    return changes;
}

QList<ReceiptChange> DataStore::mergeNearDuplicateVendors()
{
    static constexpr int maxSweeps = 50;
    QList<ReceiptChange> changes;
    if (m_data.vendors.size() < 2)
        return changes;

    // Pairs (earlier, later) of cards sharing an address or phone digits
    // whose keys differ and whose names nearly match, in list order. Names
    // and keys stay as they are through a fold, so only the pairs of the
    // cards a fold touched are worked out again.
    VendorIndex index = takeVendorIndex();
    using Pair = std::pair<qsizetype, qsizetype>;
    std::set<Pair> pairs;
    const auto consider = [&](qsizetype a, qsizetype b) {
        if (a == b)
            return;
        const Pair pair{std::min(a, b), std::max(a, b)};
        const VendorIndex::Facts &p = index.factsAt(pair.first);
        const VendorIndex::Facts &q = index.factsAt(pair.second);
        if (p.key != q.key && VendorIndex::keyFilesUnder(p, q))
            pairs.insert(pair);
    };
    const auto partnersOf = [&](qsizetype at) {
        const VendorIndex::Facts &f = index.factsAt(at);
        QList<qsizetype> partners;
        if (!f.address.isEmpty())
            partners += index.withAddress(f.address);
        if (!f.phoneDigits.isEmpty())
            partners += index.withPhoneDigits(f.phoneDigits);
        return partners;
    };
    for (qsizetype at = 0; at < index.size(); ++at) {
        for (qsizetype other : partnersOf(at)) {
            if (other > at)
                consider(at, other);
        }
    }
    if (pairs.empty()) {
        m_vendorIndex = std::move(index);
        return changes;
    }

    // Transactions per merchant name, kept current as they move.
    MerchantMoves txnsOf(txnIndex());
    QHash<QString, int> pinnedOf;
    const auto pinnedCount = [&](const QString &lower) {
        const auto known = pinnedOf.constFind(lower);
        if (known != pinnedOf.cend())
            return *known;
        // Pinned transactions never move, so the ledger's own count holds.
        int pinned = 0;
        for (qsizetype i : txnIndex().positionsOfMerchantForm(lower))
            pinned += m_data.txns.at(i).pinnedFields.contains(merchantField) ? 1 : 0;
        pinnedOf.insert(lower, pinned);
        return pinned;
    };
    // The survivor and the weaker card of a pair; none when the weaker
    // name has transactions the user pinned, which would lose their card.
    const auto settle = [&](const Pair &pair) -> std::optional<Pair> {
        const QString &lowerP = index.factsAt(pair.first).lowerName;
        const QString &lowerQ = index.factsAt(pair.second).lowerName;
        const bool laterWins = txnsOf.count(lowerQ) > txnsOf.count(lowerP);
        const Pair settled = laterWins ? Pair{pair.second, pair.first} : pair;
        if (pinnedCount(index.factsAt(settled.second).lowerName) > 0)
            return std::nullopt;
        return settled;
    };
    if (std::none_of(pairs.cbegin(), pairs.cend(), [&](const Pair &p) { return settle(p).has_value(); })) {
        m_vendorIndex = std::move(index);
        return changes;
    }
    if (!acceptsEdits()) {
        m_vendorIndex = std::move(index);
        return changes;
    }

    struct Lesson {
        QString name;
        QString ocrText;
    };
    QList<Lesson> lessons;
    // The folds are worked out on a copy of the cards and rows; the moved
    // transactions are written in place afterwards (the copy lets go of the
    // transaction list, so that the write does not copy it).
    AppData data = m_data;
    data.txns = QList<Transaction>();
    for (int sweep = 1; data.vendors.size() >= 2; ++sweep) {
        const qsizetype cardsAtStart = data.vendors.size();
        // A plain pair and a flag: GCC 12 at -Os took the optional, assigned
        // in the loop, for one read uninitialised below.
        Pair merge{-1, -1};
        bool found = false;
        for (const Pair &pair : pairs) {
            if (const std::optional<Pair> settled = settle(pair)) {
                merge = *settled;
                found = true;
                break;
            }
        }
        if (!found)
            break;
        const QString oldName = data.vendors.at(merge.second).name;
        const QString newName = data.vendors.at(merge.first).name;
        const QString lowerOld = lowerForm(oldName);
        const QString lowerNew = lowerForm(newName);

        // The weaker name's transactions (none pinned) and rows move.
        const QList<qsizetype> moved = txnsOf.take(lowerOld);
        for (qsizetype i : moved) {
            txnsOf.moveTo(i, newName);
            changes.append({m_data.txns.at(i).id, newName, {{merchantField, oldName, newName}}});
        }
        if (!moved.isEmpty()) {
            txnsOf.of(lowerNew) += moved;
            const Transaction &first = m_data.txns.at(moved.constFirst());
            if (first.rawOCRText && !first.rawOCRText->isEmpty() && !newName.isEmpty())
                lessons.append({newName, *first.rawOCRText});
        }
        renameRows(data.imports, lowerOld, newName);

        const RelinkPlan plan = planRelink(data, index, oldName, newName, [&](const QString &name) {
            return txnsOf.count(lowerForm(name));
        });
        if (plan.kind != RelinkPlan::Kind::fold) {
            applyRelink(data, index, plan);
            break; // no card went: the pass ends
        }
        applyRelink(data, index, plan);
        const qsizetype removed = plan.source;
        const qsizetype changed = plan.target > removed ? plan.target - 1 : plan.target;
        std::set<Pair> next;
        for (const Pair &pair : pairs) {
            if (pair.first == removed || pair.second == removed || pair.first == plan.target ||
                pair.second == plan.target)
                continue;
            next.insert({pair.first > removed ? pair.first - 1 : pair.first,
                         pair.second > removed ? pair.second - 1 : pair.second});
        }
        pairs = std::move(next);
        for (qsizetype other : partnersOf(changed))
            consider(changed, other);

        if (data.vendors.size() >= cardsAtStart || sweep >= maxSweeps)
            break;
    }
    const bool kept = writeInPlace(movedMerchantWrites(txnsOf.moves(), true), [&](AppData &next) {
        next.vendors = data.vendors;
        next.imports = data.imports;
    });
    if (!kept)
        return {};
    m_vendorIndex = std::move(index);
    for (const Lesson &lesson : std::as_const(lessons))
        m_learning->teachMerchantName(lesson.name, lesson.ocrText);
    return changes;
}

int DataStore::mergeSameAddressVendors()
{
    // D is a duplicate of K: same address (not empty), and the same phone
    // or e-mail (K's not empty once normalised, D's not empty as stored).
    const auto duplicates = [](const QList<Vendor> &cards, const VendorIndex &index, qsizetype at) {
        QList<qsizetype> found;
        const Vendor &k = cards.at(at);
        if (k.details->address.isEmpty())
            return found;
        const VendorIndex::Facts &kf = index.factsAt(at);
        QList<qsizetype> candidates;
        if (kf.address.isEmpty()) {
            // Blank addresses compare equal among themselves; rare, so walked.
            for (qsizetype i = 0; i < cards.size(); ++i) {
                if (!cards.at(i).details->address.isEmpty() && index.factsAt(i).address.isEmpty())
                    candidates.append(i);
            }
        } else {
            candidates = index.withAddress(kf.address);
        }
        const QString phone = normalizedVendorText(k.details->phone);
        const QString email = normalizedVendorText(k.details->email);
        for (qsizetype i : std::as_const(candidates)) {
            const Vendor &d = cards.at(i);
            if (i == at || d.details->address.isEmpty())
                continue;
            const bool samePhone = !phone.isEmpty() && !d.details->phone.isEmpty() &&
                                   vendorTextsEqual(normalizedVendorText(d.details->phone), phone);
            const bool sameEmail = !email.isEmpty() && !d.details->email.isEmpty() &&
                                   vendorTextsEqual(normalizedVendorText(d.details->email), email);
            if (samePhone || sameEmail)
                found.append(i);
        }
        return found;
    };

    VendorIndex index = takeVendorIndex();
    qsizetype firstWithDuplicates = -1;
    for (qsizetype i = 0; i < m_data.vendors.size() && firstWithDuplicates < 0; ++i) {
        if (!duplicates(m_data.vendors, index, i).isEmpty())
            firstWithDuplicates = i;
    }
    if (firstWithDuplicates < 0) {
        m_vendorIndex = std::move(index);
        return 0;
    }

    if (!acceptsEdits()) {
        m_vendorIndex = std::move(index);
        return 0;
    }

    // The folds are worked out on a copy of the cards; the moved
    // transactions are written in place afterwards.
    int removed = 0;
    QList<Vendor> cards = m_data.vendors;
    MerchantMoves txnsOf(txnIndex());
    qsizetype i = firstWithDuplicates;
    while (i < cards.size()) {
        const QList<qsizetype> found = duplicates(cards, index, i);
        if (found.isEmpty()) {
            ++i;
            continue;
        }
        Vendor k = cards.at(i);
        const QString lowerKept = lowerForm(k.name);
        for (qsizetype at : found) {
            const Vendor &d = cards.at(at);
            foldVendorInto(k, d, false);
            // Only the transactions that carry the folded card's name exactly
            // follow it; one written differently, if only in case, keeps the
            // merchant it was given.
            if (d.name == k.name)
                continue;
            const QString lowerFolded = lowerForm(d.name);
            const QList<qsizetype> moved = txnsOf.takeExact(lowerFolded, d.name, m_data.txns);
            for (qsizetype t : moved)
                txnsOf.moveTo(t, k.name);
            txnsOf.of(lowerKept) += moved;
        }
        cards[i] = k;
        index.replaced(i, k);
        for (auto at = found.crbegin(); at != found.crend(); ++at) {
            cards.removeAt(*at);
            index.removed(*at);
        }
        removed += int(found.size());
        // Look at K again where it now stands: it may have gained a phone
        // or e-mail that makes further cards its duplicates.
        i -= std::count_if(found.cbegin(), found.cend(), [&](qsizetype at) { return at < i; });
    }
    const bool kept = writeInPlace(movedMerchantWrites(txnsOf.moves(), false),
                                   [&](AppData &next) { next.vendors = cards; });
    if (!kept)
        return 0;
    m_vendorIndex = std::move(index);
    saveNow();
    return removed;
}

void DataStore::learnMerchantCategory(const QString &merchant, const QString &category)
{
    const QString key = ReceiptInterpreter::merchantCategoryKey(merchant);
    const QString trimmed = trimVendorBlanks(category);
    if (key.isEmpty() || trimmed.isEmpty())
        return;
    const QString categoryField = QStringLiteral("category");
    // Only the merchants whose words could make the key are looked at: the
    // index's forms are the names lower-cased and composed, and composing
    // leaves the blanks between words where they are.
    const QString composedKey = key.normalized(QString::NormalizationForm_C);
    const QList<qsizetype> candidates = txnIndex().positionsOfMerchantForms(
        [&](const QString &form) { return wordsJoinTo(form, composedKey); });
    InPlaceWrites writes;
    for (qsizetype at : candidates) {
        const Transaction &t = m_data.txns.at(at);
        if (t.pinnedFields.contains(categoryField) || t.category == trimmed ||
            ReceiptInterpreter::merchantCategoryKey(t.merchant) != key)
            continue;
        Transaction filed = t;
        filed.category = trimmed;
        writes.txns.append({TxnWrite::Kind::replace, at, std::move(filed)});
    }
    writeInPlace(std::move(writes), [&](AppData &data) { data.merchantCategories.insert(key, trimmed); });
    scheduleCommit();
}

} // namespace kestova
