/*
 * Tests the settings screen's fingerprint row against fprintd's virtual reader. Each test starts
 * the harness, optionally enrolls a print, builds the store around an FprintdAuthenticator on the
 * harness bus, and reads the settings model. With a print enrolled, the switch flips the stored
 * biometric setting both ways. With none, the row offers its help title and toggling leaves the
 * setting off.
 */
#include "FprintdHarness.h"

#include "kestova/services/FprintdAuthenticator.h"
#include "screens/settings/SettingsTestSupport.h"

using namespace kestova;
using namespace kestova::test;

namespace {

// The settings screen's fingerprint row over fprintd's virtual reader.
class SettingsFingerprint : public SettingsFixture {
protected:
    SettingsModel &openSettings(bool enrolled)
    {
        EXPECT_TRUE(harness.start()) << harness.error().toStdString();
        if (enrolled) {
            EXPECT_TRUE(harness.enroll(QStringLiteral("ada-right-index"))) << harness.error().toStdString();
        }
        // The harness is started and the print enrolled before the store starts, so the
        // authenticator is built over a reader that already holds its state.
        startStoreWith(std::make_unique<FprintdAuthenticator>(harness.bus(), &clock));
        return makeModel();
    }
    FprintdHarness harness;
};

} // namespace

TEST_F(SettingsFingerprint, AnEnrolledReaderLetsTheSwitchAllowFingerprintUnlock)
{
    SettingsModel &m = openSettings(true);
    EXPECT_TRUE(m.biometricAvailable());
    EXPECT_EQ(m.biometricLabel(), FprintdAuthenticator::labelText);
    m.toggleBiometric();
    EXPECT_TRUE(store->data().settings.biometric);
    EXPECT_TRUE(m.biometricSwitchOn());
    m.toggleBiometric();
    EXPECT_FALSE(store->data().settings.biometric);
}

TEST_F(SettingsFingerprint, AReaderWithoutPrintsIsNamedButTheSwitchStaysOff)
{
    SettingsModel &m = openSettings(false);
    EXPECT_FALSE(m.biometricAvailable());
    EXPECT_EQ(m.biometricHelpTitle(), QStringLiteral("How to enable Fingerprint"));
    m.toggleBiometric();
    EXPECT_FALSE(store->data().settings.biometric);
}
