// The keyring module: the system keyring through libsecret (and the GLib,
// GIO and GObject it stands on), loaded by the first keyring call, which
// runs on a worker thread.
#include "kestova/services/KeyringModule.h"
#include "kestova/services/LibsecretSecretStore.h"
#include "kestova/services/PromptCancellation.h"

extern "C" __attribute__((visibility("default"))) kestova::SecretStore *
kestova_open_keyring(void *promptCancellationState, const QString *serviceName)
{
    // This module's copy of the prompt cancellation acts on the program's.
    kestova::PromptCancellation::useSharedState(promptCancellationState);
    return new kestova::LibsecretSecretStore(serviceName ? *serviceName : kestova::SecretStore::service);
}
