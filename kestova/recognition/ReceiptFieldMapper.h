#pragma once

// The rule-based receipt parser: a namespace of pure extractors, records and
// fixed tables, each in its own header. Include this one to reach them all.
#include "kestova/recognition/CategoryHint.h"
#include "kestova/recognition/CountryTaxProfile.h"
#include "kestova/recognition/ExtractedMerchant.h"
#include "kestova/recognition/FieldResult.h"
#include "kestova/recognition/FieldSpecRegistry.h"
#include "kestova/recognition/MappedFinancials.h"
#include "kestova/recognition/MoneyCandidate.h"
#include "kestova/recognition/ReceiptEvidence.h"
#include "kestova/recognition/ReceiptPatterns.h"
#include "kestova/recognition/RegexPattern.h"
#include "kestova/recognition/RegionalTables.h"
#include "kestova/recognition/TermWeight.h"
#include "kestova/recognition/TextNormalizers.h"
