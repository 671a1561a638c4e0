#pragma once

// The money formatters live with the services, where the store reaches them too.
#include "kestova/services/MoneyFormat.h"
