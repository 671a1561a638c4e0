// Image to text (kestova/ocr, its engine in kestova/ocr/engine) and text to
// receipt (kestova/reading) include nothing of each other, and nothing the
// application links includes the engine: the engine library is linked into
// the reader program alone, so an include that crosses would either fail to
// link or pull the engine back into the window.
#include "common/TestSupport.h"

#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <gtest/gtest.h>

using namespace kestova::test;

namespace {

struct RoomRule {
    const char *folder;    // under the source root
    const char *except;    // a path under it the rule leaves out, or ""
    QStringList forbidden; // include prefixes the folder may not use
};

// Every "#include" of the folder's sources that starts with a forbidden
// prefix, as "file: include".
QStringList crossingIncludes(const RoomRule &rule)
{
    static const QRegularExpression include(QStringLiteral(R"(^\s*#\s*include\s*[<"]([^>"]+)[>"])"),
                                            QRegularExpression::MultilineOption);
    QStringList out;
    const QString root = sourceDir() + u'/';
    QDirIterator it(root + QString::fromLatin1(rule.folder), {QStringLiteral("*.h"), QStringLiteral("*.cpp")},
                    QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString relative = path.mid(root.size());
        if (*rule.except && relative.startsWith(QString::fromLatin1(rule.except)))
            continue;
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QString text = QString::fromUtf8(file.readAll());
        for (auto match = include.globalMatch(text); match.hasNext();) {
            const QString target = match.next().captured(1);
            for (const QString &prefix : rule.forbidden)
                if (target.startsWith(prefix))
                    out.append(relative + QStringLiteral(": ") + target);
        }
    }
    return out;
}

} // namespace

TEST(Rooms, ReadingAndRecognitionIncludeNothingOfEachOther)
{
    const QStringList engineHeaders{QStringLiteral("kestova/ocr/engine/"),
                                    QStringLiteral("tesseract/"),
                                    QStringLiteral("leptonica/"),
                                    QStringLiteral("opencv2/"),
                                    QStringLiteral("libheif/"),
                                    QStringLiteral("nelka/VisionTextSource.h")};
    const RoomRule rules[] = {
        {"kestova/reading", "", QStringList{QStringLiteral("kestova/ocr/")} + engineHeaders},
        {"kestova/ocr/engine", "", {QStringLiteral("kestova/reading/")}},
        {"kestova/ocr", "kestova/ocr/engine/",
         QStringList{QStringLiteral("kestova/reading/")} + engineHeaders},
        // Everything the application links; the reader program's main is the
        // one source outside the engine's folder that starts it.
        {"kestova", "kestova/ocr/engine/", engineHeaders},
    };
    for (const RoomRule &rule : rules) {
        SCOPED_TRACE(rule.folder);
        QStringList found = crossingIncludes(rule);
        found.removeIf([](const QString &line) { return line.startsWith(u"kestova/app/reader_main.cpp:"); });
        EXPECT_TRUE(found.isEmpty()) << found.join(u'\n').toStdString();
    }
}

TEST(Rooms, TheRuleSeesACrossingInclude)
{
    // The scan itself: the reader program's main does include the engine.
    const QStringList found = crossingIncludes({"kestova/app", "", {QStringLiteral("kestova/ocr/engine/")}});
    EXPECT_EQ(found,
              QStringList{QStringLiteral("kestova/app/reader_main.cpp: kestova/ocr/engine/ReaderWorker.h")});
}
