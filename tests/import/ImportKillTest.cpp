#include "ImportSupport.h"
#include "app/ChildProcess.h"

#include "kestova/import/ReceiptReader.h"
#include "kestova/services/EncryptedFilePersistence.h"
#include "kestova/services/SecretStore.h"
#include "kestova/store/FileLedgerPersistence.h"

#include <QDirIterator>
#include <QElapsedTimer>
#include <QThread>

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <mutex>

#include <dlfcn.h>
#include <sys/stat.h>

using namespace kestova;
using namespace kestova::test;
using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

constexpr int killReceipts = 8;

// The ledger key the child seals with, so the next start can read its saves.
std::shared_ptr<InMemorySecretStore> killLedgerKey()
{
    auto secrets = std::make_shared<InMemorySecretStore>();
    secrets->write(EncryptedFilePersistence::ledgerKeyAccount, QByteArray(32, 'k'));
    return secrets;
}

QString killReceiptName(int i)
{
    return u"photo-%1.pdf"_s.arg(i);
}

// Each receipt its own, so none reads as another's duplicate.
QString killReceiptText(int i)
{
    return u"CORNER CAFE\nReceipt No: %1\nTOTAL %2.00\n"_s.arg(1000 + i).arg(4 + i);
}

// Every file under the receipts folder, its working folder included.
QStringList filesInReceiptsFolder()
{
    QStringList out;
    QDirIterator it(*DataStore::receiptsFolder(), QDir::Files | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        out.append(QFileInfo(it.next()).canonicalFilePath());
    out.sort();
    return out;
}

qsizetype copiesMade()
{
    return QDir(*DataStore::receiptsFolder()).entryList(QDir::Files).size();
}

// Files in the receipts folder's working folder: a copy being written.
qsizetype copiesBeingWritten()
{
    return QDir(*DataStore::receiptsFolder() + u"/.incoming"_s).entryList(QDir::Files).size();
}

// The folders flushed to the disk while a test watches, each with the files
// it held at that moment.
std::mutex folderSyncsMutex;
bool watchingFolderSyncs = false;
QList<std::pair<QString, QStringList>> folderSyncs;

} // namespace

// Every flush to the disk in this program passes here first (the program's
// own definition comes before the C library's), so a test can see which
// folders were flushed and what they held.
extern "C" int fsync(int fd)
{
    using Flush = int (*)(int);
    static const auto next = reinterpret_cast<Flush>(::dlsym(RTLD_NEXT, "fsync"));
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
        std::lock_guard lock(folderSyncsMutex);
        if (watchingFolderSyncs) {
            const QString folder = QFileInfo(u"/proc/self/fd/%1"_s.arg(fd)).symLinkTarget();
            folderSyncs.append({folder, QDir(folder).entryList(QDir::Files)});
        }
    }
    return next(fd);
}

// The child: imports the receipts it is given into its ledger file and goes
// on reading (never ending) until it is killed.
TEST(ImportKillChild, ImportsItsReceipts)
{
    if (childRole() != QLatin1String("import"))
        GTEST_SKIP() << "runs as a child process";
    ManualClock clock;
    auto files = std::make_shared<EncryptedFilePersistence>(killLedgerKey(), &clock);
    auto ocr = std::make_shared<ScriptedOCR>();
    QList<QUrl> urls;
    const QDir folder(qEnvironmentVariable("KESTOVA_CHILD_RECEIPTS"));
    for (int i = 0; i < killReceipts; ++i) {
        ocr->texts.insert(killReceiptName(i), killReceiptText(i));
        ocr->gated.insert(killReceiptName(i));
        urls.append(QUrl::fromLocalFile(folder.filePath(killReceiptName(i))));
    }
    DataStore store(std::make_shared<FileLedgerPersistence>(files), std::make_shared<FakeAuth>(), ocr,
                    nullptr, &clock);
    ASSERT_TRUE(spinUntil([&] { return store.hasPendingInsightRefresh(); }));
    store.importFiles(urls);
    announce("importing");
    QCoreApplication::exec();
}

// The process is killed while an import copies its receipts: before the
// first copy, after some copies, while the next one is being written, and
// once all are made. At the next start every copy in the receipts folder is
// named by its row, every row naming a copy has it, and those rows are read
// again by the retry sweep.
TEST(ImportKill, AKillAtAnyMomentOfTheCopiesLeavesEveryCopyWithARowThatReadsIt)
{
    QTemporaryDir sources;
    ASSERT_TRUE(sources.isValid());
    // Large enough that a copy takes a while.
    const QByteArray bytes = receiptBytes("photo") + QByteArray(3 << 20, ' ');
    for (int i = 0; i < killReceipts; ++i) {
        QFile file(sources.filePath(killReceiptName(i)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    ManualClock clock;
    const QString ledger = EncryptedFilePersistence(killLedgerKey(), &clock).localLedgerURL();
    int cutInside = 0;
    int cutMidCopy = 0;
    for (int after = 0; after <= killReceipts; ++after) {
        // Every other round the kill comes while the next copy is written.
        const bool midCopy = after % 2 == 1 && after < killReceipts;
        SCOPED_TRACE(testing::Message()
                     << "killed after " << after << " copies" << (midCopy ? ", in the next" : ""));
        QFile::remove(ledger);
        QDir(*DataStore::receiptsFolder()).removeRecursively();
        QProcessEnvironment env;
        env.insert(u"KESTOVA_CHILD_RECEIPTS"_s, sources.path());
        const auto child = startChild(u"ImportKillChild.ImportsItsReceipts"_s, u"import"_s, env);
        QByteArray seen;
        ASSERT_TRUE(awaitAnnouncement(*child, "importing", seen)) << seen.constData();
        QElapsedTimer waited;
        waited.start();
        while (copiesMade() < after && waited.elapsed() < 60000)
            QThread::usleep(100);
        while (midCopy && copiesBeingWritten() == 0 && copiesMade() == after && waited.elapsed() < 60000)
            QThread::usleep(20);
        ::kill(pid_t(child->processId()), SIGKILL);
        ASSERT_TRUE(child->waitForFinished(10000));
        cutMidCopy += copiesBeingWritten() > 0 ? 1 : 0;

        // The next start.
        auto ocr = std::make_shared<ScriptedOCR>();
        for (int i = 0; i < killReceipts; ++i)
            ocr->texts.insert(killReceiptName(i), killReceiptText(i));
        auto files = std::make_shared<EncryptedFilePersistence>(killLedgerKey(), &clock);
        auto store = std::make_unique<DataStore>(std::make_shared<FileLedgerPersistence>(files),
                                                 std::make_shared<FakeAuth>(), ocr, nullptr, &clock);
        ASSERT_TRUE(spinUntil([&] { return store->hasPendingInsightRefresh(); }));
        QStringList named;
        int withCopy = 0;
        for (const ImportRecord &row : store->data().imports) {
            if (!row.storedPath) {
                EXPECT_EQ(row.status.toStdString(), "Scan Failed") << row.name.toStdString();
                EXPECT_EQ(row.failure, ReceiptReader::closedBeforeCopyReason) << row.name.toStdString();
                continue;
            }
            ++withCopy;
            EXPECT_TRUE(QFileInfo::exists(*row.storedPath)) << row.storedPath->toStdString();
            named.append(QFileInfo(*row.storedPath).canonicalFilePath());
        }
        named.sort();
        EXPECT_EQ(filesInReceiptsFolder().join(u'\n').toStdString(), named.join(u'\n').toStdString())
            << "every copy has its row, and nothing half-written stays";
        cutInside += withCopy > 0 && withCopy < killReceipts ? 1 : 0;

        // Read again at the start, before any tick of the watchdog.
        const auto copiesRead = [&] {
            return std::all_of(
                store->data().imports.cbegin(), store->data().imports.cend(),
                [](const ImportRecord &row) { return !row.storedPath || row.status == u"Parsed"_s; });
        };
        EXPECT_TRUE(spinUntil(copiesRead, 60000));
        ASSERT_TRUE(spinUntil([&] { return !store->isAutoRetrying() && store->refineTotal() == 0; }, 60000));
        for (const ImportRecord &row : store->data().imports) {
            if (row.storedPath) {
                EXPECT_EQ(row.status.toStdString(), "Parsed") << row.name.toStdString();
            }
        }
        store.reset();
        files->waitForQueuedSaves();
    }
    EXPECT_GT(cutInside, 0) << "no kill landed while the receipts were being copied";
    EXPECT_GT(cutMidCopy, 0) << "no kill landed while a copy was being written";
    RecordProperty("killsInsideACopy", cutMidCopy);
}

namespace {

class ImportKillStart : public ImportTest {};

} // namespace

// What a kill leaves, as the next start finds it: rows still "Parsing…", one
// naming a copy that was made and one naming a copy never made, and the
// working file of a copy cut short. The start forgets the name of the copy
// never made (there is nothing to read again) and removes the working file;
// each row says why it stopped, and the copy made is read again at once,
// without waiting for the watchdog's first tick.
TEST_F(ImportKillStart, TheNextStartForgetsCopiesNeverMadeAndRemovesCopiesCutShort)
{
    const QString folder = *DataStore::receiptsFolder();
    ASSERT_TRUE(QDir().mkpath(folder + u"/.incoming"_s));
    for (const QString &path : {folder + u"/made.pdf"_s, folder + u"/.incoming/cut-short"_s}) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(receiptBytes("cut"));
    }
    AppData ledger = AppData::empty();
    for (const char *name : {"made.pdf", "never.pdf"}) {
        ImportRecord row;
        row.id = u"r-%1"_s.arg(ledger.imports.size());
        row.name = QString::fromLatin1(name);
        row.merchant = u"Reading\u2026"_s;
        row.status = u"Parsing\u2026"_s;
        row.storedPath = folder + u"/"_s + row.name;
        ledger.imports.append(row);
    }
    persistence->fileExists = true;
    persistence->answerLedger(ledger);
    auto ocr = std::make_shared<ScriptedOCR>();
    ocr->texts.insert(u"made.pdf"_s, killReceiptText(0));
    // Opened without settling, so its saves are all kept.
    store = std::make_unique<DataStore>(persistence, auth, ocr, nullptr, &manualClock);
    ASSERT_TRUE(spinUntil([&] { return store->hasPendingInsightRefresh(); }));
    // The repair as saved at the start: every row with its reason.
    const auto repair =
        std::find_if(persistence->saved.cbegin(), persistence->saved.cend(), [](const AppData &d) {
            return d.imports.size() == 2 && d.imports[1].status == ImportRecord::scanFailedStatus;
        });
    ASSERT_NE(repair, persistence->saved.cend());
    const QList<ImportRecord> &repaired = repair->imports;
    EXPECT_EQ(repaired[0].status.toStdString(), "Scan Failed");
    EXPECT_EQ(repaired[0].failure, ReceiptReader::closedWhileReadingReason);
    EXPECT_EQ(repaired[1].failure, ReceiptReader::closedBeforeCopyReason);

    // Read again at the start, with no tick of the watchdog's clock.
    EXPECT_TRUE(spinUntil([&] { return store->data().imports[0].status == u"Parsed"_s; }))
        << store->data().imports[0].status.toStdString();
    ASSERT_TRUE(spinUntil([&] { return !store->isAutoRetrying() && noneParsing(); }));
    ASSERT_EQ(store->data().imports.size(), 2);
    EXPECT_EQ(store->data().imports[0].storedPath, folder + u"/made.pdf"_s);
    EXPECT_EQ(store->data().imports[1].status.toStdString(), "Scan Failed");
    EXPECT_FALSE(store->data().imports[1].storedPath) << "no copy to read again";
    EXPECT_EQ(store->data().imports[1].failure, ReceiptReader::closedBeforeCopyReason);
    EXPECT_EQ(copiesBeingWritten(), 0);
    EXPECT_TRUE(QFileInfo::exists(folder + u"/made.pdf"_s));
}

// A copy takes its name by a rename, and a name is on the disk only once its
// folder is: the receipts folder is flushed with the copy in it, so a power
// cut cannot keep a row that names the copy and lose the copy.
TEST_F(ImportKillStart, ACopysNameIsFlushedToTheDiskWithItsFolder)
{
    auto ocr = std::make_shared<ScriptedOCR>();
    ocr->texts.insert(killReceiptName(0), killReceiptText(0));
    openStore(ocr);
    const QString source = files.filePath(killReceiptName(0));
    QFile file(source);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(receiptBytes("flushed"));
    file.close();
    {
        std::lock_guard lock(folderSyncsMutex);
        folderSyncs.clear();
        watchingFolderSyncs = true;
    }
    store->importFiles({QUrl::fromLocalFile(source)});
    ASSERT_TRUE(spinUntil([&] { return store->refineTotal() == 0 && !store->data().imports.isEmpty(); }));
    std::lock_guard lock(folderSyncsMutex);
    watchingFolderSyncs = false;
    ASSERT_TRUE(store->data().imports[0].storedPath);
    const QFileInfo copy(*store->data().imports[0].storedPath);
    const bool flushedWithIt = std::any_of(folderSyncs.cbegin(), folderSyncs.cend(), [&](const auto &sync) {
        return sync.first == copy.canonicalPath() && sync.second.contains(copy.fileName());
    });
    EXPECT_TRUE(flushedWithIt) << folderSyncs.size() << " folders flushed";
}
