#pragma once

#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

namespace kestova {

// The system's biometric check, as the account service needs it. Lives on the
// GUI thread; nothing here blocks it.
class BiometricAuthenticator : public QObject {
    Q_OBJECT
public:
    // NotPermitted: a reader may be there, but the system refuses this user
    // the right to verify with it.
    enum class Availability { NotAvailable, NotEnrolled, NotPermitted, Available };

    static inline const QString defaultLabel = QStringLiteral("Biometrics");
    static inline const QString cancelledText = QStringLiteral("Authentication was cancelled.");
    static inline const QString lockoutText =
        QStringLiteral("Too many failed attempts. Use your password to unlock.");

    using QObject::QObject;

    // What the last check found, without asking the system again;
    // NotAvailable until a check has completed.
    virtual Availability availability() const = 0;
    // Asks the system afresh and updates availability().
    virtual QCoro::Task<Availability> refreshAvailability() = 0;
    // The name of the method for button labels.
    virtual QString label() const { return defaultLabel; }
    // One biometric check: returns when it succeeded, throws AuthError
    // otherwise (biometricNotAvailable / biometricNotEnrolled /
    // biometricNotPermitted before any prompt; biometricFailed with its text
    // after one).
    virtual QCoro::Task<void> authenticate(QString reason) = 0;
    // Ends a running authenticate() with "Authentication was cancelled.".
    virtual void cancel() = 0;

signals:
    void availabilityChanged();
};

} // namespace kestova
