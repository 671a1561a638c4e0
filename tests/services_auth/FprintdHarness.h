#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

namespace kestova::test {

// A real fprintd with libfprint's virtual reader, on a private system bus of
// its own with a polkit stand-in that grants the fingerprint permissions.
// Everything it starts stops with it.
class FprintdHarness : public QObject {
    Q_OBJECT
public:
    FprintdHarness();
    ~FprintdHarness() override;

    // Starts the bus, the polkit stand-in allowing `allowed` actions, and
    // (when `withDaemon`) fprintd. False with the reason in error() otherwise.
    bool start(const QStringList &allowed = {QStringLiteral("net.reactivated.fprint.device.verify"),
                                             QStringLiteral("net.reactivated.fprint.device.enroll")},
               bool withDaemon = true);
    QString error() const { return m_error; }

    // A connection of the code under test to the private system bus.
    QDBusConnection bus() const;

    // Enrolls one finger of the current user whose scans carry `printId`.
    bool enroll(const QString &printId);
    // Waits until a verification wants a finger (the reader is claimed and
    // verifying), then scans `printId` on the virtual reader.
    bool scanWhenAsked(const QString &printId, int timeoutMs = 10000);
    bool waitUntilFingerNeeded(int timeoutMs = 10000);
    // Waits as above, then has the virtual reader fail with libfprint's
    // device error `code` (0 is a general failure).
    bool failWhenAsked(int code, int timeoutMs = 10000);
    // Claims the reader for the harness's own connection, as another
    // application would; released by release().
    bool claimElsewhere();
    void release();
    // Stops fprintd as if it had crashed.
    void killDaemon();

private slots:
    void onEnrollStatus(const QString &result, bool done);

private:
    bool startProcess(QProcess &process, const QString &program, const QStringList &args,
                      const QString &name);
    bool waitForName(const QString &name, int timeoutMs = 15000);
    bool sendToReader(const QByteArray &command);

    QTemporaryDir m_dir;
    QString m_error;
    QString m_address;
    QString m_ownName;
    QString m_codeName;
    QProcess m_busDaemon;
    QProcess m_polkit;
    QProcess m_fprintd;
    QString m_enrollResult;
    bool m_enrollDone = false;
};

} // namespace kestova::test
