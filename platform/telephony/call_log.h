// The phone's call log: the database "clog.db" on the volume "pim.vol", one record a call,
// newest first by default. Read with the CE database calls (platform/database/database.h).
#pragma once

#include "platform/database/database.h"

#define CALLLOG_VOLUME u"pim.vol"
#define CALLLOG_DATABASE u"clog.db"

#define CALLLOG_PROP_START ((CEPROPID)(2u << 16 | CEVT_FILETIME))  // when the call began (UTC)
#define CALLLOG_PROP_END ((CEPROPID)(3u << 16 | CEVT_FILETIME))
#define CALLLOG_PROP_FLAGS ((CEPROPID)(4u << 16 | CEVT_I4))
#define CALLLOG_PROP_NUMBER ((CEPROPID)(6u << 16 | CEVT_LPWSTR))
#define CALLLOG_PROP_NAME ((CEPROPID)(7u << 16 | CEVT_LPWSTR))
#define CALLLOG_PROP_NUMBER_TAG ((CEPROPID)(10u << 16 | CEVT_LPWSTR))  // "m", "w", "h"

// A missed call has neither flag.
#define CALLLOG_OUTGOING 0x00000001u
#define CALLLOG_CONNECTED 0x00000002u
