#include "kestova/services/ModuleLoader.h"
#include "kestova/components/CameraDevice.h"
#include "kestova/components/PdfPagesView.h"
#include "kestova/screens/common/PrintPanel.h"
#include "kestova/screens/common/ScreenContext.h"
#include "kestova/services/KeyringModule.h"
#include "kestova/services/PromptCancellation.h"

#include "common/TestSupport.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDialog>
#include <QFile>
#include <QPagedPaintDevice>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>

using namespace kestova;

namespace {

// A folder holding a file that has a module's name but is no module.
struct BrokenModuleFolder {
    BrokenModuleFolder()
    {
        QFile file(dir.filePath(QStringLiteral("kestova-broken.so")));
        if (file.open(QIODevice::WriteOnly))
            file.write("not a shared object\n");
    }
    QTemporaryDir dir;
};

struct LoaderCase {
    const char *module;
    const char *symbol;
    // Empty: the function is found.
    const char *error;
};

// Where the application looks (the build's folder here), then a folder
// with a broken file: each way a module can fail says which file and why.
TEST(ModuleLoader, FindsTheModulesFunctionOrSaysWhyNot)
{
    const LoaderCase cases[] = {
        {"camera", openCameraDeviceSymbol, ""},
        {"keyring", openKeyringSymbol, ""},
        {"pdf", makePdfPagesViewSymbol, ""},
        {"print", makePrintPanelSymbol, ""},
        {"camera", "kestova_no_such_entry", "kestova-camera.so has no kestova_no_such_entry"},
        {"absent", "kestova_open_absent", "kestova-absent.so is not installed"},
    };
    for (const LoaderCase &c : cases) {
        SCOPED_TRACE(std::string(c.module) + " " + c.symbol);
        const ModuleLoader::Found found = ModuleLoader::resolve(QLatin1String(c.module), c.symbol);
        EXPECT_EQ(found.error, QLatin1String(c.error));
        EXPECT_EQ(bool(found), QLatin1String(c.error).isEmpty());
    }

    BrokenModuleFolder broken;
    const ModuleLoader::Found notLoadable =
        ModuleLoader::resolveIn({broken.dir.path()}, QStringLiteral("broken"), "kestova_open_broken");
    EXPECT_FALSE(notLoadable);
    EXPECT_TRUE(notLoadable.error.startsWith(QStringLiteral("kestova-broken.so could not be loaded (")))
        << notLoadable.error.toStdString();

    // KESTOVA_MODULE_DIR names the one folder to look in.
    test::ScopedEnvironment onlyThere("KESTOVA_MODULE_DIR", broken.dir.path().toUtf8());
    EXPECT_EQ(ModuleLoader::folders(), QStringList{broken.dir.path()});
    EXPECT_EQ(ModuleLoader::resolve(QStringLiteral("camera"), openCameraDeviceSymbol).error,
              QStringLiteral("kestova-camera.so is not installed"));
}

int providedAnswer()
{
    return 42;
}

TEST(ModuleLoader, AProvidedFunctionNeedsNoFile)
{
    test::ScopedEnvironment nowhere("KESTOVA_MODULE_DIR", QByteArray("/nonexistent"));
    ModuleLoader::provide(QStringLiteral("provided"), "kestova_answer",
                          reinterpret_cast<void *>(&providedAnswer));
    const auto found = ModuleLoader::resolveAs<int (*)()>(QStringLiteral("provided"), "kestova_answer");
    ASSERT_TRUE(found) << found.error.toStdString();
    EXPECT_EQ(found.function(), 42);
    EXPECT_FALSE(ModuleLoader::resolve(QStringLiteral("provided"), "kestova_other"));
}

// The camera module opened the way the application opens it: on a machine
// without a camera there is no device, and nothing else breaks.
TEST(ModuleLoader, TheCameraModuleOpensADevice)
{
    const auto open =
        ModuleLoader::resolveAs<OpenCameraDevice>(QLatin1String(cameraModuleName), openCameraDeviceSymbol);
    ASSERT_TRUE(open) << open.error.toStdString();
    std::unique_ptr<CameraDevice> device(open.function(false, nullptr));
    ASSERT_TRUE(device);
    if (device->hasDevice())
        GTEST_SKIP() << "this machine has a camera";
    EXPECT_FALSE(device->isReadyForCapture());
    EXPECT_FALSE(device->capture());
    EXPECT_EQ(device->createPreview(nullptr), nullptr);
}

// The print panel the way the application opens it: from the print module,
// over a printer the panel's answer hands on; without the module, printing
// says why and a request answers at once as cancelled.
TEST(ModuleLoader, ThePrintPanelComesFromThePrintModule)
{
    ScreenContext &system = ScreenContext::system();
    EXPECT_EQ(system.printUnavailableReason(), QString());
    QWidget parent;
    int answers = 0;
    QPagedPaintDevice *chosen = reinterpret_cast<QPagedPaintDevice *>(&answers);
    system.choosePrinter(&parent, QStringLiteral("Print Test"), [&](QPagedPaintDevice *printer) {
        ++answers;
        chosen = printer;
    });
    QDialog *panel = parent.findChild<QDialog *>();
    ASSERT_TRUE(panel);
    EXPECT_EQ(panel->windowTitle(), QStringLiteral("Print Test"));
    EXPECT_TRUE(panel->isVisible());
    EXPECT_EQ(answers, 0);
    panel->reject();
    EXPECT_EQ(answers, 1);
    EXPECT_EQ(chosen, nullptr);

    // The printer the module makes is a high-resolution one and goes with
    // its panel.
    const auto make =
        ModuleLoader::resolveAs<MakePrintPanel>(QLatin1String(printModuleName), makePrintPanelSymbol);
    ASSERT_TRUE(make) << make.error.toStdString();
    QPagedPaintDevice *printer = nullptr;
    std::unique_ptr<QDialog> made(make.function(nullptr, &printer));
    ASSERT_TRUE(made);
    ASSERT_TRUE(printer);
    EXPECT_GE(printer->logicalDpiY(), 300);

    QTemporaryDir empty;
    test::ScopedEnvironment nowhere("KESTOVA_MODULE_DIR", empty.path().toUtf8());
    EXPECT_EQ(system.printUnavailableReason(), QStringLiteral("kestova-print.so is not installed"));
    system.choosePrinter(&parent, QStringLiteral("Print Test"), [&](QPagedPaintDevice *p) {
        ++answers;
        chosen = p;
    });
    EXPECT_EQ(answers, 2);
    EXPECT_EQ(chosen, nullptr);
}

// Without its module the keyring is unavailable, never "no such item": a
// caller must not take a missing module for a first run.
TEST(ModuleSecretStore, WithoutItsModuleTheKeyringIsUnavailable)
{
    QTemporaryDir empty;
    test::ScopedEnvironment nowhere("KESTOVA_MODULE_DIR", empty.path().toUtf8());
    ModuleSecretStore store(QStringLiteral("com.orvanta.smbfs.test.nomodule"));
    EXPECT_EQ(store.read(QStringLiteral("ledger-key")).status, SecretStore::Status::Unavailable);
    EXPECT_FALSE(store.write(QStringLiteral("ledger-key"), QByteArray("key")));
    EXPECT_FALSE(store.remove(QStringLiteral("ledger-key")));
    EXPECT_FALSE(store.removeNonSynchronizable(QStringLiteral("ledger-key")));
    EXPECT_EQ(store.problem(), SecretStore::Problem::NoService);
    EXPECT_EQ(store.unavailableReason(),
              QStringLiteral("The keyring is unavailable: kestova-keyring.so is not installed."));
}

// The real keyring through the module, as the application reaches it.
TEST(ModuleKeyring, StoresReadsAndRemovesThroughTheModule)
{
    test::SecretServiceLock keyringTurn;
    const QString service =
        QStringLiteral("com.orvanta.smbfs.test.module.%1").arg(QCoreApplication::applicationPid());
    ModuleSecretStore store(service);
    const QByteArray key("\x00\x01\xff key bytes", 14);
    ASSERT_TRUE(store.write(QStringLiteral("ledger-key"), key)) << store.unavailableReason().toStdString();
    EXPECT_TRUE(store.unavailableReason().isEmpty());
    const SecretStore::ReadResult read = store.read(QStringLiteral("ledger-key"));
    EXPECT_EQ(read.status, SecretStore::Status::Ok);
    EXPECT_EQ(read.data, key);

    // Quitting: the module's calls run without prompts but still answer
    // while the keyring is open.
    PromptCancellation::cancelAll();
    EXPECT_EQ(store.read(QStringLiteral("ledger-key")).data, key);
    PromptCancellation::reset();

    EXPECT_TRUE(store.remove(QStringLiteral("ledger-key")));
    EXPECT_EQ(store.read(QStringLiteral("ledger-key")).status, SecretStore::Status::NotFound);
}

} // namespace
