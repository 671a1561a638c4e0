#pragma once

// The network module's entry points (see kestova/services/NetworkModule.h),
// declared for the module and for the programs that link its code directly
// and hand it to ModuleLoader::provide.
#include "kestova/services/NetworkModule.h"

#define KESTOVA_NETWORK_ENTRY extern "C" __attribute__((visibility("default")))

KESTOVA_NETWORK_ENTRY kestova::NetworkConnection *
kestova_open_network_connection(bool secure, const kestova::NetworkProxy *socketProxy, qint64 readBufferBytes,
                                const kestova::NetworkConnection::Events *events);
KESTOVA_NETWORK_ENTRY void kestova_system_proxy(const QUrl *url, kestova::NetworkProxy *proxy);
KESTOVA_NETWORK_ENTRY kestova::NetworkMonitor *kestova_open_network_monitor();
