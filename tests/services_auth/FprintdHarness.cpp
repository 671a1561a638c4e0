/*
 * Runs a private dbus-daemon configured as a system bus, a python-dbusmock polkitd template that
 * grants a chosen list of actions, and optionally the real fprintd. All of them work in one
 * temporary directory, which also holds the virtual reader socket, the stored prints and one log
 * per process. start must succeed before any other call: it sets m_address, opens two named
 * connections (one used by the harness, one handed to the code under test through bus()) and waits
 * for each service name to appear. Test steps drive fprintd over D-Bus on the harness connection
 * and feed the virtual reader through its Unix socket with SCAN and ERROR commands.
 */
#include "FprintdHarness.h"

#include "common/TestSupport.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusReply>
#include <QDBusVariant>
#include <QFile>
#include <QLocalSocket>
#include <QProcessEnvironment>

#include <sys/prctl.h>

#include <csignal>

namespace kestova::test {

namespace {

// These are fprintd's service name, the object path of the first device and that device's
// interface. Every call here assumes a single reader at Device/0.
const QString fprintService = QStringLiteral("net.reactivated.Fprint");
const QString devicePath = QStringLiteral("/net/reactivated/Fprint/Device/0");
const QString deviceInterface = QStringLiteral("net.reactivated.Fprint.Device");

// Qt connection names are process-wide, so each harness instance numbers its own pair of names
// from this counter.
int connectionCounter = 0;

// Helpers die with the test process, even when it is killed.
void dieWithParent(QProcess &process)
{
    // The modifier runs in the child between fork and exec, so the parent-death signal is set on
    // the helper process itself.
    process.setChildProcessModifier([] { prctl(PR_SET_PDEATHSIG, SIGTERM); });
}

// Sends a terminate first, then a kill if the process has not finished after 3 s. Both waits have
// a time limit.
void stop(QProcess &process)
{
    if (process.state() == QProcess::NotRunning)
        return;
    process.terminate();
    if (!process.waitForFinished(3000)) {
        process.kill();
        process.waitForFinished(3000);
    }
}

} // namespace

// Each harness gets names with the counter's next value, for example the second harness uses
// connection names ending in -2.
FprintdHarness::FprintdHarness()
{
    ++connectionCounter;
    m_ownName = QStringLiteral("kestova-fprintd-harness-%1").arg(connectionCounter);
    m_codeName = QStringLiteral("kestova-fprintd-code-%1").arg(connectionCounter);
}

// The two connections are dropped before the processes stop, and the bus daemon stops last, after
// the services that sit on it.
FprintdHarness::~FprintdHarness()
{
    QDBusConnection::disconnectFromBus(m_codeName);
    QDBusConnection::disconnectFromBus(m_ownName);
    stop(m_fprintd);
    stop(m_polkit);
    stop(m_busDaemon);
}

// Every helper sees the private bus as its system bus. fprintd also finds the virtual reader
// socket and keeps its prints inside the temporary directory.
bool FprintdHarness::startProcess(QProcess &process, const QString &program, const QStringList &args,
                                  const QString &name)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS"), m_address);
    env.insert(QStringLiteral("FP_VIRTUAL_DEVICE"), m_dir.filePath(QStringLiteral("reader.sock")));
    env.insert(QStringLiteral("STATE_DIRECTORY"), m_dir.filePath(QStringLiteral("prints")));
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::MergedChannels);
    dieWithParent(process);
    // Output and errors are merged into a log named after the helper, for example fprintd.log.
    process.setStandardOutputFile(m_dir.filePath(name + QStringLiteral(".log")));
    process.start(program, args);
    if (!process.waitForStarted(5000)) {
        m_error = name + QStringLiteral(" did not start: ") + process.errorString();
        return false;
    }
    return true;
}

// Polls on the harness's own connection until some client owns the name. The default wait is 15 s.
bool FprintdHarness::waitForName(const QString &name, int timeoutMs)
{
    QDBusConnection own = QDBusConnection(m_ownName);
    const bool up = spinUntil([&] { return own.interface()->isServiceRegistered(name).value(); }, timeoutMs);
    if (!up)
        m_error = name + QStringLiteral(" did not appear on the private bus");
    return up;
}

// Each step depends on the one before it: the bus address is needed for the connections and the
// child environments, and polkit must answer before fprintd asks it for permissions.
bool FprintdHarness::start(const QStringList &allowed, bool withDaemon)
{
    if (!m_dir.isValid()) {
        m_error = QStringLiteral("no temporary folder");
        return false;
    }
    // The prints folder must exist before fprintd uses it as its state directory.
    QDir(m_dir.path()).mkpath(QStringLiteral("prints"));

    // A bus that behaves as the system bus but lets this user own any name.
    const QString config = m_dir.filePath(QStringLiteral("bus.conf"));
    // The config is written before the daemon starts, because the daemon reads it at startup.
    QFile file(config);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(
        QStringLiteral("<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\" "
                       "\"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                       "<busconfig><type>system</type><listen>unix:dir=%1</listen>"
                       "<auth>EXTERNAL</auth><policy context=\"default\">"
                       "<allow send_destination=\"*\" eavesdrop=\"true\"/><allow eavesdrop=\"true\"/>"
                       "<allow own=\"*\"/></policy></busconfig>\n")
            .arg(m_dir.path())
            .toUtf8());
    file.close();

    dieWithParent(m_busDaemon);
    // --print-address=1 makes the daemon write its address on standard output, so the first line
    // read from it is the bus address.
    m_busDaemon.start(QStringLiteral("dbus-daemon"),
                      {QStringLiteral("--config-file=") + config, QStringLiteral("--nofork"),
                       QStringLiteral("--print-address=1")});
    // The daemon counts as ready only once the address line can be read, not merely once the
    // process has started.
    if (!m_busDaemon.waitForStarted(5000) || !spinUntil([&] { return m_busDaemon.canReadLine(); }, 5000)) {
        m_error = QStringLiteral("dbus-daemon did not start");
        return false;
    }
    m_address = QString::fromUtf8(m_busDaemon.readLine()).trimmed();
    // Both named connections must connect: the harness uses its own, and the code under test gets
    // the other one through bus().
    if (!QDBusConnection::connectToBus(m_address, m_ownName).isConnected() ||
        !QDBusConnection::connectToBus(m_address, m_codeName).isConnected()) {
        m_error = QStringLiteral("cannot connect to the private bus");
        return false;
    }

    if (!startProcess(m_polkit, QStringLiteral("/usr/bin/python3"),
                      {QStringLiteral("-m"), QStringLiteral("dbusmock"), QStringLiteral("--system"),
                       QStringLiteral("--template"), QStringLiteral("polkitd")},
                      QStringLiteral("polkitd")) ||
        !waitForName(QStringLiteral("org.freedesktop.PolicyKit1")))
        return false;
    QDBusMessage allow = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.PolicyKit1"), QStringLiteral("/org/freedesktop/PolicyKit1/Authority"),
        QStringLiteral("org.freedesktop.DBus.Mock"), QStringLiteral("SetAllowed"));
    // The allowed list becomes the string array of SetAllowed. Polkit actions missing from it are
    // refused to fprintd's callers.
    allow << allowed;
    if (QDBusConnection(m_ownName).call(allow).type() != QDBusMessage::ReplyMessage) {
        m_error = QStringLiteral("the polkit stand-in refused SetAllowed");
        return false;
    }

    // Without the daemon, the bus and polkit are up but nothing owns fprintService.
    if (!withDaemon)
        return true;
    // --no-timeout keeps fprintd running while it is idle between test steps.
    return startProcess(m_fprintd, QStringLiteral("/usr/libexec/fprintd"), {QStringLiteral("--no-timeout")},
                        QStringLiteral("fprintd")) &&
           waitForName(fprintService);
}

// Valid only after a successful start, because the named connection is created there.
QDBusConnection FprintdHarness::bus() const
{
    return QDBusConnection(m_codeName);
}

// Opens a new socket connection for each command. True means only that the bytes were written, not
// that the reader acted on them.
bool FprintdHarness::sendToReader(const QByteArray &command)
{
    QLocalSocket socket;
    socket.connectToServer(m_dir.filePath(QStringLiteral("reader.sock")));
    if (!socket.waitForConnected(2000))
        return false;
    socket.write(command);
    socket.flush();
    socket.disconnectFromServer();
    return true;
}

// Keeps only the latest EnrollStatus signal; enroll polls these fields.
void FprintdHarness::onEnrollStatus(const QString &result, bool done)
{
    m_enrollResult = result;
    m_enrollDone = done;
}

bool FprintdHarness::enroll(const QString &printId)
{
    QDBusConnection own(m_ownName);
    auto callDevice = [&](const QString &method, const QVariantList &args) {
        QDBusMessage m = QDBusMessage::createMethodCall(fprintService, devicePath, deviceInterface, method);
        m.setArguments(args);
        const QDBusMessage reply = own.call(m);
        if (reply.type() != QDBusMessage::ReplyMessage)
            m_error = method + QStringLiteral(": ") + reply.errorMessage();
        return reply.type() == QDBusMessage::ReplyMessage;
    };
    // The signal is connected before EnrollStart so the first stage's status cannot be missed.
    own.connect(fprintService, devicePath, deviceInterface, QStringLiteral("EnrollStatus"), this,
                SLOT(onEnrollStatus(QString, bool)));
    m_enrollDone = false;
    // The empty user name in Claim is taken as the calling user.
    if (!callDevice(QStringLiteral("Claim"), {QString()}) ||
        !callDevice(QStringLiteral("EnrollStart"), {QStringLiteral("right-index-finger")}))
        return false;
    // One scan per enrollment stage until the reader says it is complete.
    for (int i = 0; i < 20 && !m_enrollDone; ++i) {
        // The result is cleared before each scan, so the wait below sees only the status that scan
        // produces. The loop stops after 20 scans even if the reader never reports done.
        m_enrollResult.clear();
        sendToReader("SCAN " + printId.toUtf8());
        spinUntil([&] { return !m_enrollResult.isEmpty(); }, 5000);
    }
    // Success needs the final status to be enroll-completed. Any other last status, or none,
    // fails.
    const bool completed = m_enrollResult == QLatin1String("enroll-completed");
    // EnrollStop and Release run even when enrollment failed, so the device is not left claimed by
    // the harness.
    callDevice(QStringLiteral("EnrollStop"), {});
    callDevice(QStringLiteral("Release"), {});
    own.disconnect(fprintService, devicePath, deviceInterface, QStringLiteral("EnrollStatus"), this,
                   SLOT(onEnrollStatus(QString, bool)));
    if (!completed)
        m_error = QStringLiteral("enrollment ended with ") + m_enrollResult;
    return completed;
}

// Polls fprintd's finger-needed property through the Properties interface, with a 2 s limit on
// each call. The property arrives wrapped in a QDBusVariant, and any failed or empty reply counts
// as false.
bool FprintdHarness::waitUntilFingerNeeded(int timeoutMs)
{
    QDBusConnection own(m_ownName);
    return spinUntil(
        [&] {
            QDBusMessage get = QDBusMessage::createMethodCall(
                fprintService, devicePath, QStringLiteral("org.freedesktop.DBus.Properties"),
                QStringLiteral("Get"));
            get << deviceInterface << QStringLiteral("finger-needed");
            const QDBusMessage reply = own.call(get, QDBus::Block, 2000);
            return reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty() &&
                   qvariant_cast<QDBusVariant>(reply.arguments().constFirst()).variant().toBool();
        },
        timeoutMs);
}

// If fprintd never asks for a finger within the time limit, nothing is sent and the result is
// false.
bool FprintdHarness::scanWhenAsked(const QString &printId, int timeoutMs)
{
    return waitUntilFingerNeeded(timeoutMs) && sendToReader("SCAN " + printId.toUtf8());
}

// The code is sent as decimal text, so failWhenAsked(0) sends "ERROR 0".
bool FprintdHarness::failWhenAsked(int code, int timeoutMs)
{
    return waitUntilFingerNeeded(timeoutMs) && sendToReader("ERROR " + QByteArray::number(code));
}

// The claim comes from the harness connection, a different bus client from bus(), so fprintd
// treats it as another application holding the device.
bool FprintdHarness::claimElsewhere()
{
    QDBusMessage claim =
        QDBusMessage::createMethodCall(fprintService, devicePath, deviceInterface, QStringLiteral("Claim"));
    claim << QString();
    return QDBusConnection(m_ownName).call(claim).type() == QDBusMessage::ReplyMessage;
}

// The reply is ignored, so calling release with no claim held has no visible effect here.
void FprintdHarness::release()
{
    QDBusConnection(m_ownName).call(QDBusMessage::createMethodCall(fprintService, devicePath, deviceInterface,
                                                                   QStringLiteral("Release")));
}

// A kill rather than a terminate, so fprintd releases nothing and its bus name simply disappears.
void FprintdHarness::killDaemon()
{
    m_fprintd.kill();
    m_fprintd.waitForFinished(3000);
}

} // namespace kestova::test
