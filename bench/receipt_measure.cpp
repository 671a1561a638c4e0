// Measures the quick rule parse on the public scanned receipts: reads each
// human transcription, parses it for region "MY" and compares merchant, date,
// address and total with the labelled keys. Prints per-field coverage (a value
// was found) and accuracy (the value matches the key), and the median parse
// time. The receipts measure the rules; they are not a set to tune them on.
//
// Data: $KESTOVA_SHARED_DIR/data/receipts-public, else the compiled-in
// shared folder. Exits 77 (skipped) when the data is not there.
#include "kestova/recognition/QuickParse.h"

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

using namespace kestova;
using namespace Qt::StringLiterals;

namespace {

QString sharedDir()
{
    return qEnvironmentVariable("KESTOVA_SHARED_DIR", QStringLiteral(KESTOVA_SHARED_DIR));
}

struct Row {
    int top = 0;
    int left = 0;
    QString text;
};

// The transcript rows joined into lines from top to bottom.
QString transcriptText(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    std::vector<Row> rows;
    for (const QByteArray &raw : file.readAll().split('\n')) {
        const QString line = QString::fromUtf8(raw).trimmed();
        // Eight corner coordinates, then the transcript (which may hold commas).
        const QStringList parts = line.split(u',');
        if (parts.size() < 9) {
            continue;
        }
        bool ok1 = false;
        bool ok2 = false;
        const int top = std::min(parts[1].toInt(&ok1), parts[3].toInt());
        const int left = parts[0].toInt(&ok2);
        if (!ok1 || !ok2) {
            continue;
        }
        rows.push_back({top, left, parts.mid(8).join(u',')});
    }
    std::stable_sort(rows.begin(), rows.end(), [](const Row &a, const Row &b) {
        return a.top != b.top ? a.top < b.top : a.left < b.left;
    });
    QStringList lines;
    for (const Row &r : rows) {
        lines.append(r.text);
    }
    return lines.join(u'\n');
}

// Case, spaces and punctuation do not count.
QString normalised(const QString &text)
{
    QString out;
    for (const QChar c : text.toCaseFolded()) {
        if (c.isLetterOrNumber()) {
            out.append(c);
        }
    }
    return out;
}

// The key's printed date as a calendar day (day-first unless the year leads).
std::optional<QDate> keyDate(const QString &text)
{
    static const QRegularExpression numeric(u"(\\d{1,4})[/\\-.](\\d{1,2})[/\\-.](\\d{2,4})"_s);
    static const QRegularExpression named(u"(\\d{1,2})\\s*([A-Za-z]{3})[A-Za-z]*\\s*,?\\s*(\\d{2,4})"_s);
    auto year = [](int y) { return y < 100 ? 2000 + y : y; };
    if (const auto m = numeric.match(text); m.hasMatch()) {
        const int a = m.captured(1).toInt();
        const int b = m.captured(2).toInt();
        const int c = m.captured(3).toInt();
        const QDate d = m.captured(1).size() == 4 ? QDate(a, b, c) : QDate(year(c), b, a);
        if (d.isValid()) {
            return d;
        }
    }
    if (const auto m = named.match(text); m.hasMatch()) {
        const QDate d =
            QDate::fromString(u"%1 %2 %3"_s.arg(m.captured(1).toInt())
                                  .arg(m.captured(2).left(1).toUpper() + m.captured(2).mid(1).toLower())
                                  .arg(year(m.captured(3).toInt())),
                              u"d MMM yyyy"_s);
        if (d.isValid()) {
            return d;
        }
    }
    return std::nullopt;
}

struct Tally {
    int keyed = 0;   // receipts whose key has the field
    int found = 0;   // of those, the parse gave a value
    int correct = 0; // of those, the value matches
};

void print(const char *field, const Tally &t)
{
    std::printf("%-9s keyed %3d  found %3d (%5.1f %%)  correct %3d (%5.1f %% of keyed, %5.1f %% of found)\n",
                field, t.keyed, t.found, t.keyed ? 100.0 * t.found / t.keyed : 0.0, t.correct,
                t.keyed ? 100.0 * t.correct / t.keyed : 0.0, t.found ? 100.0 * t.correct / t.found : 0.0);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QDir data(sharedDir() + u"/data/receipts-public"_s);
    const QStringList boxes = QDir(data.filePath(u"box"_s)).entryList({u"*.csv"_s}, QDir::Files, QDir::Name);
    if (boxes.isEmpty()) {
        std::printf("no receipts under %s (set KESTOVA_SHARED_DIR); skipped\n", qPrintable(data.path()));
        return 77;
    }
    Tally merchant;
    Tally date;
    Tally address;
    Tally total;
    std::vector<double> micros;
    for (const QString &box : boxes) {
        const QString text = transcriptText(data.filePath(u"box/"_s + box));
        QFile keyFile(data.filePath(u"key/"_s + QFileInfo(box).completeBaseName() + u".json"_s));
        if (!keyFile.open(QIODevice::ReadOnly)) {
            continue;
        }
        const QJsonObject key = QJsonDocument::fromJson(keyFile.readAll()).object();

        QElapsedTimer timer;
        timer.start();
        const ParsedReceipt r =
            ReceiptFieldMapper::quickParse(text, ReceiptFieldMapper::ParseHints::empty(), u"MY"_s);
        micros.push_back(double(timer.nsecsElapsed()) / 1000.0);

        if (const QString k = key.value(u"company"_s).toString(); !k.isEmpty()) {
            ++merchant.keyed;
            if (!r.merchant.isEmpty() && r.merchant != u"Unknown Merchant"_s) {
                ++merchant.found;
                merchant.correct += normalised(r.merchant) == normalised(k) ? 1 : 0;
            }
        }
        if (const QString k = key.value(u"date"_s).toString(); !k.isEmpty()) {
            ++date.keyed;
            if (r.date) {
                ++date.found;
                const std::optional<QDate> want = keyDate(k);
                date.correct += want && QDate::fromString(*r.date, u"yyyy-MM-dd"_s) == *want ? 1 : 0;
            }
        }
        if (const QString k = key.value(u"address"_s).toString(); !k.isEmpty()) {
            ++address.keyed;
            if (r.merchantAddress) {
                ++address.found;
                address.correct += normalised(*r.merchantAddress) == normalised(k) ? 1 : 0;
            }
        }
        if (const QString k = key.value(u"total"_s).toString(); !k.isEmpty()) {
            ++total.keyed;
            if (r.amount) {
                ++total.found;
                bool ok = false;
                const double want = QString(k).remove(u',').remove(u"RM"_s).trimmed().toDouble(&ok);
                total.correct += ok && std::abs(*r.amount - want) < 0.005 ? 1 : 0;
            }
        }
    }
    std::sort(micros.begin(), micros.end());
    const double median = micros.empty() ? 0.0 : micros[micros.size() / 2];
    std::printf("%zu receipts, region MY\n", micros.size());
    print("merchant", merchant);
    print("date", date);
    print("address", address);
    print("total", total);
    std::printf("median parse time %.0f us (max %.0f us)\n", median, micros.empty() ? 0.0 : micros.back());
    return 0;
}
