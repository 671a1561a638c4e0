/*
 * Checks that each learned-parser file (the model, the corpus and the graduation file) reads as
 * absent when a FIFO, or a symlink to /dev/zero, stands in its place. Each swap replaces all three
 * paths at once. The model loader, the corpus reader, the graduation keys and the model identity
 * must then all report nothing. The parent folders are created first because mkfifo and
 * QFile::link need an existing folder.
 */
#include "kestova/learning/NelkaGraduation.h"
#include "kestova/learning/NelkaLearning.h"
#include "kestova/learning/NelkaModelIdentity.h"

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
    const QString graduation = NelkaGraduation::filePath();
    ASSERT_TRUE(QDir().mkpath(QFileInfo(model).absolutePath()));
    ASSERT_TRUE(QDir().mkpath(QFileInfo(graduation).absolutePath()));
    NelkaModelIdentity::Inputs identity;
    identity.learnedFolder = QFileInfo(model).absolutePath();
    // Each entry pairs a trace name with a function that puts a non-regular file at the given path
    // and reports whether that worked.
    const std::pair<const char *, std::function<bool(const QString &)>> swaps[] = {
        {"FIFO", [](const QString &p) { return ::mkfifo(QFile::encodeName(p).constData(), 0600) == 0; }},
        {"symlink to /dev/zero",
         [](const QString &p) { return QFile::link(QStringLiteral("/dev/zero"), p); }},
    };
    for (const auto &[name, make] : swaps) {
        SCOPED_TRACE(name);
        for (const QString &path : {model, corpus, graduation}) {
            // The real file, or the node left by the previous swap, is removed first, because
            // neither mkfifo nor QFile::link replaces an existing path.
            QFile::remove(path);
            ASSERT_TRUE(make(path));
        }
        EXPECT_FALSE(NelkaLearning::loadLearnedModel().has_value());
        EXPECT_FALSE(nelka::NelkaFiles::read(corpus).has_value());
        EXPECT_TRUE(NelkaGraduation::graduatedKeys().isEmpty());
        // The identity is built from the learned folder after the swap, so both its stamp and its
        // corpus version come from the swapped nodes.
        const NelkaModelIdentity id = NelkaModelIdentity::make(identity);
        EXPECT_EQ(id.stamp, QStringLiteral("unknown"));
        EXPECT_EQ(id.corpusVersion, 0);
    }
    // Removes the nodes so that later tests do not find a FIFO or a device link at these paths.
    for (const QString &path : {model, corpus, graduation})
        QFile::remove(path);
}
