#include "kestova/learning/NelkaLearning.h"

#include "nelka/NelkaFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

#include <functional>

#include <sys/stat.h>

using namespace kestova;

// A learned-parser file swapped for a pipe or a device reads as absent at
// once, instead of hanging the start-up or filling memory.
TEST(LearningFilesBound, PipesAndDevicesInPlaceOfLearningFilesReadAsAbsent)
{
    const QString model = NelkaLearning::learnedModelPath();
    const QString corpus = NelkaLearning::corpusPath();
    ASSERT_TRUE(QDir().mkpath(QFileInfo(model).absolutePath()));
    const std::pair<const char *, std::function<bool(const QString &)>> swaps[] = {
        {"FIFO", [](const QString &p) { return ::mkfifo(QFile::encodeName(p).constData(), 0600) == 0; }},
        {"symlink to /dev/zero",
         [](const QString &p) { return QFile::link(QStringLiteral("/dev/zero"), p); }},
    };
    for (const auto &[name, make] : swaps) {
        SCOPED_TRACE(name);
        QFile::remove(model);
        QFile::remove(corpus);
        ASSERT_TRUE(make(model));
        ASSERT_TRUE(make(corpus));
        EXPECT_FALSE(NelkaLearning::loadLearnedModel().has_value());
        EXPECT_FALSE(nelka::NelkaFiles::read(corpus).has_value());
    }
    QFile::remove(model);
    QFile::remove(corpus);
}
