/*
 * Guesses an expense category for a receipt from a fixed keyword table. categoryHint first looks
 * for any category's keywords in the lower-cased merchant name, and the first category in table
 * order wins. Failing that, it joins the first 25 lines into one lower-cased text and counts how
 * many of each category's keywords occur there; the highest count wins. Keyword sets are built
 * once from the table in its own order, so an index names the same category in both.
 */
#include "kestova/recognition/CategoryHint.h"

#include "kestova/recognition/TermSet.h"
#include "kestova/recognition/TextNormalizers.h"

#include <algorithm>
#include <vector>

using namespace Qt::StringLiterals;

namespace kestova::ReceiptFieldMapper {

namespace {

// How many leading lines the text vote reads; lines.mid stops short on shorter receipts, so a
// 10-line receipt is read whole.
constexpr qsizetype kTextLines = 25;

// Turns the table's UTF-8 literals into a QString list in the order given, which is the order the
// keyword counting later walks.
QStringList words(std::initializer_list<const char *> list)
{
    QStringList out;
    for (const char *w : list)
        out.append(QString::fromUtf8(w));
    return out;
}

} // namespace

// Built once on the first call and shared by reference. categoryHint indexes its sets by position
// in this list, so reordering rows changes which category wins first matches and ties.
const QList<CategoryKeywords> &categoryKeywords()
{
    static const QList<CategoryKeywords> table{
        {u"SaaS & Software"_s,
         words({"adobe",      "github", "notion",     "figma",         "slack",      "zoom",
                "dropbox",    "jira",   "atlassian",  "microsoft 365", "office 365", "google workspace",
                "1password",  "linear", "loom",       "intercom",      "hubspot",    "shopify",
                "quickbooks", "xero",   "salesforce", "zendesk",       "twilio"})},
        {u"Cloud & Infra"_s,
         words({"amazon web services", "google cloud", "microsoft azure", "cloudflare", "heroku", "vercel",
                "digitalocean", "render", "sendgrid", "linode", "fastly", "supabase"})},
        {u"Marketing"_s,
         words({"google ads", "facebook ads", "meta ads", "mailchimp", "klaviyo", "advertising spend",
                "twitter ads", "linkedin ads", "semrush", "ahrefs", "hootsuite", "buffer"})},
        {u"Hardware"_s, words({"apple store", "best buy", "dell inc", "lenovo", "newegg", "b&h photo",
                               "micro center", "monitor purchase", "keyboard purchase"})},
        {u"Travel"_s,
         words({"airline", "airways", "hotel", "airbnb", "marriott", "hilton", "hyatt", "westin", "sheraton",
                "delta air lines", "united airlines", "american airlines", "southwest airlines", "jetblue",
                "hertz", "enterprise rent-a-car", "avis car rental"})},
        {u"Rides & Transport"_s,
         words({"uber technologies", "lyft inc", "taxi service", "rideshare", "zipcar"})},
        {u"Meals"_s, words({"restaurant", "cafe", "coffee shop", "starbucks", "doordash", "grubhub",
                            "uber eats", "instacart", "pizza", "sushi", "diner", "grill", "bistro", "bakery",
                            "food delivery", "chipotle", "mcdonald", "panera bread"})},
        {u"Office"_s,
         words({"wework", "regus", "staples", "home depot", "office depot", "ikea", "office furniture",
                "office supplies", "coworking", "fedex office", "ups store"})},
        {u"Professional Svcs"_s, words({"attorney", "lawyer", "accountant", "consultant", "legal services",
                                        "cpa firm", "bookkeeping", "advisory", "notary"})},
        {u"Utilities"_s,
         words({"electric company", "comcast", "at&t", "verizon wireless", "phone bill", "utility bill",
                "water bill", "gas bill", "spectrum", "t-mobile", "xfinity"})},
    };
    return table;
}

QString otherCategory()
{
    return u"Other"_s;
}

QString categoryHint(const QString &merchant, const QStringList &lines)
{
    // Each category's keywords in one set: most texts hold none of them,
    // which one pass over the text settles.
    static const std::vector<TermSet> sets = [] {
        std::vector<TermSet> out;
        for (const CategoryKeywords &row : categoryKeywords())
            out.emplace_back(row.keywords);
        return out;
    }();
    const QList<CategoryKeywords> &table = categoryKeywords();
    // The merchant name alone decides when it holds a keyword of any category. For example,
    // "Hilton Garden Inn" lower-cases to "hilton garden inn" and returns Travel without reading
    // the lines, even if they name many meals.
    const QString name = lowercased(merchant);
    for (size_t i = 0; i < sets.size(); ++i) {
        if (sets[i].foundIn(name))
            return table.at(static_cast<qsizetype>(i)).category;
    }
    // One set of every keyword lets most receipts, which name none, be settled in a single pass
    // before each category's set is tried.
    static const TermSet anyKeyword = [] {
        QStringList all;
        for (const CategoryKeywords &row : categoryKeywords())
            all += row.keywords;
        return TermSet(all);
    }();
    // Joining with a space lets a two-word keyword split over two lines still be found, such as
    // "coffee" ending one line and "shop" opening the next.
    const QString text = lowercased(lines.mid(0, kTextLines).join(u' '));
    if (!anyKeyword.foundIn(text))
        return otherCategory();
    const CategoryKeywords *best = nullptr;
    qsizetype bestCount = 0;
    for (size_t i = 0; i < sets.size(); ++i) {
        if (!sets[i].foundIn(text))
            continue;
        const CategoryKeywords &row = table.at(static_cast<qsizetype>(i));
        // Each keyword of the category counts once by plain substring containment, so repeats add
        // nothing: "cafe" twice and "pizza" once give Meals 2.
        const auto count = std::count_if(row.keywords.begin(), row.keywords.end(),
                                         [&](const QString &k) { return text.contains(k); });
        // Only a strictly higher count replaces the best, so on a tie the category earlier in the
        // table keeps it: Meals with 2 beats a later Office with 2.
        if (count > bestCount) {
            bestCount = count;
            best = &row;
        }
    }
    // A category whose set was found but whose keywords counted zero never becomes best; with no
    // best, the result is "Other".
    return best ? best->category : otherCategory();
}

} // namespace kestova::ReceiptFieldMapper
