/*
 * Runs LocalAuthService's fingerprint unlock end to end against a real fprintd, with
 * FprintdAuthenticator as its biometric check. Each test first calls startReader, which starts the
 * harness, optionally enrolls the print id that matching scans reuse, and gives the authenticator
 * to the service. The raw authenticator pointer stays valid because the service owns that object.
 * The harness acts as the user's finger: it waits until fprintd reports that a finger is needed,
 * then scans a matching or foreign print, injects a reader error, claims the reader elsewhere or
 * kills the daemon. A ManualClock lets the time-out test move time forward without real waiting.
 */
#include "AuthTestSupport.h"
#include "FprintdHarness.h"

#include "kestova/services/Clock.h"
#include "kestova/services/FprintdAuthenticator.h"
#include "kestova/services/LocalAuthService.h"
#include "kestova/services/SecretStore.h"

#include <gtest/gtest.h>

#include <chrono>

using namespace kestova;
using namespace kestova::test;
using namespace std::chrono_literals;
using Code = AuthError::Code;
using Availability = BiometricAuthenticator::Availability;

namespace {

// The account service with fprintd's virtual reader behind it. Time-outs run
// on a manual clock.
class FprintdUnlock : public ::testing::Test {
protected:
    // An ASSERT that fails in this void helper returns only from the helper, so the test body goes
    // on running with auth still null.
    void startReader(bool enrolled = true, const QStringList &allowed = defaultAllowed(),
                     bool withDaemon = true)
    {
        ASSERT_TRUE(harness.start(allowed, withDaemon)) << harness.error().toStdString();
        if (enrolled) {
            ASSERT_TRUE(harness.enroll(QStringLiteral("ana-right-index"))) << harness.error().toStdString();
        }
        // The authenticator talks to fprintd over the code-side connection from harness.bus() and
        // takes its time from the manual clock. The raw pointer is taken before ownership moves
        // into the service.
        auto reader = std::make_unique<FprintdAuthenticator>(harness.bus(), &clock);
        authenticator = reader.get();
        auth = std::make_unique<LocalAuthService>(store, std::move(reader));
    }
    static QStringList defaultAllowed()
    {
        return {QStringLiteral("net.reactivated.fprint.device.verify"),
                QStringLiteral("net.reactivated.fprint.device.enroll")};
    }
    // The service checks for a stored account before it touches the reader, so a test needs an
    // account before any scan can be asked for.
    void createAccount() { valueOf(auth->createAccount("Ana", "Co", "ana", "pw")); }

    // Members are destroyed in reverse order: auth, and the authenticator it owns, go before the
    // clock and before the harness whose bus connection they use.
    FprintdHarness harness;
    ManualClock clock;
    InMemorySecretStore store;
    FprintdAuthenticator *authenticator = nullptr;
    std::unique_ptr<LocalAuthService> auth;
};

} // namespace

TEST_F(FprintdUnlock, AnEnrolledFingerUnlocks)
{
    startReader();
    EXPECT_EQ(valueOf(authenticator->refreshAvailability()), Availability::Available);
    EXPECT_TRUE(auth->biometricAvailable());
    EXPECT_EQ(auth->biometricLabel(), FprintdAuthenticator::labelText);

    // With no account, the unlock fails at once with noAccount, before the reader is claimed.
    EXPECT_EQ(errorOf(auth->unlockWithBiometrics())->code(), Code::noAccount);
    createAccount();
    // The unlock stays pending while the harness feeds it a scan, then wait collects the outcome.
    Running<void> unlock(auth->unlockWithBiometrics());
    ASSERT_TRUE(harness.scanWhenAsked("ana-right-index"));
    ASSERT_TRUE(unlock.wait());
    EXPECT_FALSE(unlock.error());

    // The reader was handed back: a second unlock can claim it again.
    Running<void> again(auth->unlockWithBiometrics());
    ASSERT_TRUE(harness.scanWhenAsked("ana-right-index"));
    ASSERT_TRUE(again.wait());
    EXPECT_FALSE(again.error());
}

TEST_F(FprintdUnlock, AnotherFingerIsRetriedThenLocksOut)
{
    startReader();
    createAccount();
    // One miss, then the right finger: the same prompt succeeds.
    Running<void> unlock(auth->unlockWithBiometrics());
    // A foreign print does not end the prompt: fprintd asks for a finger again, and the next
    // scanWhenAsked waits for that request.
    ASSERT_TRUE(harness.scanWhenAsked("someone-else"));
    ASSERT_TRUE(harness.scanWhenAsked("ana-right-index"));
    ASSERT_TRUE(unlock.wait());
    EXPECT_FALSE(unlock.error());

    // Three misses end the prompt with the lock-out text.
    Running<void> locked(auth->unlockWithBiometrics());
    // Each miss is sent only after fprintd asks again, so the loop fails at the scan where the
    // prompt stopped asking.
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(harness.scanWhenAsked("someone-else")) << "scan " << i;
    ASSERT_TRUE(locked.wait());
    ASSERT_TRUE(locked.error());
    EXPECT_EQ(locked.error()->code(), Code::biometricFailed);
    EXPECT_EQ(locked.error()->localizedDescription(),
              "Too many failed attempts. Use your password to unlock.");
}

TEST_F(FprintdUnlock, CancelAndTimeOutAreCancelled)
{
    startReader();
    createAccount();
    Running<void> cancelled(auth->unlockWithBiometrics());
    // The cancel is sent only once the reader is claimed and verifying, so it stops a live
    // verification rather than one still being set up.
    ASSERT_TRUE(harness.waitUntilFingerNeeded());
    auth->cancelBiometricUnlock();
    ASSERT_TRUE(cancelled.wait());
    ASSERT_TRUE(cancelled.error());
    EXPECT_EQ(cancelled.error()->localizedDescription(), "Authentication was cancelled.");

    Running<void> timedOut(auth->unlockWithBiometrics());
    ASSERT_TRUE(harness.waitUntilFingerNeeded());
    // At 29 s the prompt is still running, and one more second ends it, so the time-out is exactly
    // 30 s on the manual clock.
    clock.advance(29s);
    EXPECT_FALSE(timedOut.done());
    clock.advance(1s);
    ASSERT_TRUE(timedOut.wait());
    ASSERT_TRUE(timedOut.error());
    EXPECT_EQ(timedOut.error()->code(), Code::biometricFailed);
    EXPECT_EQ(timedOut.error()->localizedDescription(), "Authentication was cancelled.");
    // No timer is left scheduled on the clock once the timed-out prompt has ended.
    EXPECT_EQ(clock.pendingCount(), 0);

    // Nothing is left claimed: the next prompt works.
    Running<void> unlock(auth->unlockWithBiometrics());
    ASSERT_TRUE(harness.scanWhenAsked("ana-right-index"));
    ASSERT_TRUE(unlock.wait());
    EXPECT_FALSE(unlock.error());
}

TEST_F(FprintdUnlock, ADaemonThatGoesAwayIsADisconnect)
{
    startReader();
    createAccount();
    Running<void> unlock(auth->unlockWithBiometrics());
    ASSERT_TRUE(harness.waitUntilFingerNeeded());
    // fprintd is killed while a verification waits for a finger. The prompt must end with the
    // disconnect text, and afterwards a new unlock is refused at once with biometricNotAvailable.
    harness.killDaemon();
    ASSERT_TRUE(unlock.wait());
    ASSERT_TRUE(unlock.error());
    EXPECT_EQ(unlock.error()->code(), Code::biometricFailed);
    EXPECT_EQ(unlock.error()->localizedDescription(), "The fingerprint reader was disconnected.");
    EXPECT_FALSE(auth->biometricAvailable());
    EXPECT_EQ(errorOf(auth->unlockWithBiometrics())->code(), Code::biometricNotAvailable);
}

TEST_F(FprintdUnlock, ReaderErrorsAndABusyReaderFail)
{
    startReader();
    createAccount();
    // A failing reader ends the prompt; the next one still works.
    Running<void> failed(auth->unlockWithBiometrics());
    // Code 0 is the general device failure of the virtual reader.
    ASSERT_TRUE(harness.failWhenAsked(0));
    ASSERT_TRUE(failed.wait());
    ASSERT_TRUE(failed.error());
    EXPECT_EQ(failed.error()->code(), Code::biometricFailed);
    EXPECT_EQ(failed.error()->localizedDescription(), "Fingerprint verification failed.");
    Running<void> unlock(auth->unlockWithBiometrics());
    ASSERT_TRUE(harness.scanWhenAsked("ana-right-index"));
    ASSERT_TRUE(unlock.wait());
    EXPECT_FALSE(unlock.error());

    // The harness's own connection holds the device, so the service's claim is refused with the
    // in-use text. The reader is released again at the end of the test.
    ASSERT_TRUE(harness.claimElsewhere());
    const auto busy = errorOf(auth->unlockWithBiometrics());
    ASSERT_TRUE(busy);
    EXPECT_EQ(busy->localizedDescription(), "The fingerprint reader is in use by another application.");
    harness.release();
}

TEST_F(FprintdUnlock, AReaderWithoutPrintsIsNotEnrolled)
{
    // The reader runs, but no print is enrolled.
    startReader(false);
    createAccount();
    EXPECT_EQ(valueOf(authenticator->refreshAvailability()), Availability::NotEnrolled);
    EXPECT_FALSE(auth->biometricAvailable());
    // The reader is there: the method is named, so the setup help says how to enrol.
    EXPECT_EQ(auth->biometricLabel(), FprintdAuthenticator::labelText);
    const auto error = errorOf(auth->unlockWithBiometrics());
    ASSERT_TRUE(error);
    EXPECT_EQ(
        error->localizedDescription(),
        "No fingerprints enrolled. Set one up in Settings \u203A Users \u203A Fingerprint Login (or run "
        "fprintd-enroll) first.");
}

TEST_F(FprintdUnlock, NoReaderOrNoPermissionIsNotAvailable)
{
    // No fprintd on the bus at all.
    startReader(false, defaultAllowed(), false);
    createAccount();
    EXPECT_EQ(valueOf(authenticator->refreshAvailability()), Availability::NotAvailable);
    EXPECT_FALSE(auth->biometricAvailable());
    // Without fprintd, the label falls back to the generic text instead of the fingerprint label.
    EXPECT_EQ(auth->biometricLabel(), "Biometrics");
    EXPECT_EQ(errorOf(auth->unlockWithBiometrics())->code(), Code::biometricNotAvailable);
}

TEST_F(FprintdUnlock, VerifyingNotPermittedIsAPermissionProblemNotAMissingReader)
{
    // Enrolling is allowed here only so that prints exist.
    startReader(true, {QStringLiteral("net.reactivated.fprint.device.enroll")});
    // Prints exist, but verify is not granted. Availability is NotPermitted, and the error text
    // must differ from the missing-reader text.
    createAccount();
    EXPECT_EQ(valueOf(authenticator->refreshAvailability()), Availability::NotPermitted);
    EXPECT_FALSE(auth->biometricAvailable());
    const auto error = errorOf(auth->unlockWithBiometrics());
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code(), Code::biometricNotPermitted);
    EXPECT_NE(error->localizedDescription(), AuthError::biometricNotAvailable().localizedDescription());
}
