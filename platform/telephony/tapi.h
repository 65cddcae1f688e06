// Telephony: the phone's line devices (TAPI 2.0) and its phone device. phoned keeps the line, its
// calls and the phone device; a program's line apps, lines and calls are numbers phoned gives.
// The callback of a line app made with the hidden-window option runs on the thread that called
// lineInitializeEx, from its message loop (GetMessage, PeekMessage, a SendMessage wait).
// Asynchronous functions return a positive request id; LINE_REPLY brings its result later.
#pragma once

#include "platform/base/types.h"

typedef DWORD HLINEAPP;
typedef DWORD HLINE;
typedef DWORD HCALL;
typedef DWORD HPHONEAPP;
typedef DWORD HPHONE;

typedef void (*LINECALLBACK)(DWORD device, DWORD message, DWORD_PTR instance, DWORD_PTR param1,
                             DWORD_PTR param2, DWORD_PTR param3);
typedef LINECALLBACK PHONECALLBACK;

#define TAPI_CURRENT_VERSION 0x00020000u
#define TAPI_LOWEST_VERSION 0x00010003u

// Results (negative LONGs).
#define LINEERR_BADDEVICEID ((LONG)0x80000002)
#define LINEERR_INCOMPATIBLEAPIVERSION ((LONG)0x8000000C)
#define LINEERR_INVALAPPHANDLE ((LONG)0x80000014)
#define LINEERR_INVALCALLHANDLE ((LONG)0x80000018)
#define LINEERR_INVALCALLPARAMS ((LONG)0x80000019)
#define LINEERR_INVALCALLPRIVILEGE ((LONG)0x8000001A)
#define LINEERR_INVALCALLSTATE ((LONG)0x8000001C)
#define LINEERR_INVALLINEHANDLE ((LONG)0x8000002B)
#define LINEERR_INVALMEDIAMODE ((LONG)0x8000002F)
#define LINEERR_INVALPARAM ((LONG)0x80000032)
#define LINEERR_INVALPOINTER ((LONG)0x80000035)
#define LINEERR_INVALPRIVSELECT ((LONG)0x80000036)
#define LINEERR_NODEVICE ((LONG)0x80000042)
#define LINEERR_NODRIVER ((LONG)0x80000043)
#define LINEERR_NOMEM ((LONG)0x80000044)
#define LINEERR_NOTOWNER ((LONG)0x80000046)
#define LINEERR_OPERATIONFAILED ((LONG)0x80000048)
#define LINEERR_OPERATIONUNAVAIL ((LONG)0x80000049)
#define LINEERR_RESOURCEUNAVAIL ((LONG)0x8000004B)
#define LINEERR_STRUCTURETOOSMALL ((LONG)0x8000004D)
#define LINEERR_REINIT ((LONG)0x80000052)
#define PHONEERR_BADDEVICEID ((LONG)0x90000002)
#define PHONEERR_INVALPHONEHANDLE ((LONG)0x90000020)
#define PHONEERR_INVALHOOKSWITCHDEV ((LONG)0x90000016)
#define PHONEERR_INVALPARAM ((LONG)0x90000025)
#define PHONEERR_NODRIVER ((LONG)0x90000033)

// Callback messages.
#define LINE_CALLINFO 1
#define LINE_CALLSTATE 2
#define LINE_CLOSE 3
#define LINE_REPLY 12
#define LINE_APPNEWCALL 23

#define LINECALLSTATE_IDLE 0x00000001u
#define LINECALLSTATE_OFFERING 0x00000002u
#define LINECALLSTATE_ACCEPTED 0x00000004u
#define LINECALLSTATE_DIALTONE 0x00000008u
#define LINECALLSTATE_DIALING 0x00000010u
#define LINECALLSTATE_RINGBACK 0x00000020u
#define LINECALLSTATE_BUSY 0x00000040u
#define LINECALLSTATE_SPECIALINFO 0x00000080u
#define LINECALLSTATE_CONNECTED 0x00000100u
#define LINECALLSTATE_PROCEEDING 0x00000200u
#define LINECALLSTATE_ONHOLD 0x00000400u
#define LINECALLSTATE_CONFERENCED 0x00000800u
#define LINECALLSTATE_ONHOLDPENDCONF 0x00001000u
#define LINECALLSTATE_ONHOLDPENDTRANSFER 0x00002000u
#define LINECALLSTATE_DISCONNECTED 0x00004000u

#define LINEDISCONNECTMODE_NORMAL 0x00000001u
#define LINEDISCONNECTMODE_REJECT 0x00000004u
#define LINEDISCONNECTMODE_BUSY 0x00000010u

#define LINECALLINFOSTATE_CALLERID 0x00008000u

#define LINECALLPARTYID_BLOCKED 0x00000001u
#define LINECALLPARTYID_OUTOFAREA 0x00000002u
#define LINECALLPARTYID_NAME 0x00000004u
#define LINECALLPARTYID_ADDRESS 0x00000008u
#define LINECALLPARTYID_UNAVAIL 0x00000040u

#define LINECALLORIGIN_OUTBOUND 0x00000001u
#define LINECALLORIGIN_EXTERNAL 0x00000004u
#define LINECALLREASON_DIRECT 0x00000001u

#define LINECALLPRIVILEGE_NONE 0x00000001u
#define LINECALLPRIVILEGE_MONITOR 0x00000002u
#define LINECALLPRIVILEGE_OWNER 0x00000004u

#define LINEMEDIAMODE_UNKNOWN 0x00000002u
#define LINEMEDIAMODE_INTERACTIVEVOICE 0x00000004u
#define LINEMEDIAMODE_AUTOMATEDVOICE 0x00000008u
#define LINEMEDIAMODE_DATAMODEM 0x00000010u

#define LINEBEARERMODE_VOICE 0x00000001u
#define LINEBEARERMODE_DATA 0x00000010u
#define LINEADDRESSMODE_DIALABLEADDR 0x00000002u
#define LINECALLPARAMFLAGS_IDLE 0x00000002u
#define LINECALLSELECT_LINE 0x00000001u
#define STRINGFORMAT_UNICODE 0x00000003u

#define LINEINITIALIZEEXOPTION_USEHIDDENWINDOW 0x00000001u
#define LINEINITIALIZEEXOPTION_USEEVENT 0x00000002u
#define PHONEINITIALIZEEXOPTION_USEHIDDENWINDOW 0x00000001u
#define PHONEINITIALIZEEXOPTION_USEEVENT 0x00000002u

#define PHONEPRIVILEGE_MONITOR 0x00000001u
#define PHONEPRIVILEGE_OWNER 0x00000002u
#define PHONEHOOKSWITCHDEV_HANDSET 0x00000001u
#define PHONEHOOKSWITCHDEV_SPEAKER 0x00000002u
#define PHONEHOOKSWITCHDEV_HEADSET 0x00000004u
#define PHONEHOOKSWITCHMODE_ONHOOK 0x00000001u
#define PHONEHOOKSWITCHMODE_MIC 0x00000002u
#define PHONEHOOKSWITCHMODE_SPEAKER 0x00000004u
#define PHONEHOOKSWITCHMODE_MICSPEAKER 0x00000008u

// Variable-sized structures: the caller sets dwTotalSize; the call fills what fits, sets
// dwNeededSize to what all of it takes and dwUsedSize to what it wrote. Strings (UTF-16 with
// their terminating zero) follow the fixed part at the offsets given.
struct LINEINITIALIZEEXPARAMS {
  DWORD dwTotalSize;
  DWORD dwNeededSize;
  DWORD dwUsedSize;
  DWORD dwOptions;
  union {
    HANDLE hEvent;
    HANDLE hCompletionPort;
  } Handles;
  DWORD dwCompletionKey;
};
typedef LINEINITIALIZEEXPARAMS PHONEINITIALIZEEXPARAMS;

struct LINEEXTENSIONID {
  DWORD dwExtensionID0, dwExtensionID1, dwExtensionID2, dwExtensionID3;
};

struct LINEDEVCAPS {
  DWORD dwTotalSize;
  DWORD dwNeededSize;
  DWORD dwUsedSize;
  DWORD dwPermanentLineID;
  DWORD dwLineNameSize;  // bytes
  DWORD dwLineNameOffset;
  DWORD dwStringFormat;
  DWORD dwAddressModes;
  DWORD dwNumAddresses;
  DWORD dwBearerModes;
  DWORD dwMediaModes;
};

struct LINECALLLIST {
  DWORD dwTotalSize;
  DWORD dwNeededSize;
  DWORD dwUsedSize;
  DWORD dwCallsNumEntries;
  DWORD dwCallsSize;
  DWORD dwCallsOffset;  // an array of HCALL
};

struct LINECALLSTATUS {
  DWORD dwTotalSize;
  DWORD dwNeededSize;
  DWORD dwUsedSize;
  DWORD dwCallState;
  DWORD dwCallStateMode;
  DWORD dwCallPrivilege;
  DWORD dwCallFeatures;
};

struct LINECALLINFO {
  DWORD dwTotalSize;
  DWORD dwNeededSize;
  DWORD dwUsedSize;
  HLINE hLine;
  DWORD dwLineDeviceID;
  DWORD dwAddressID;
  DWORD dwBearerMode;
  DWORD dwMediaMode;
  DWORD dwCallID;
  DWORD dwCallStates;
  DWORD dwOrigin;
  DWORD dwReason;
  DWORD dwNumOwners;
  DWORD dwNumMonitors;
  DWORD dwCallerIDFlags;
  DWORD dwCallerIDSize;
  DWORD dwCallerIDOffset;
  DWORD dwCallerIDNameSize;
  DWORD dwCallerIDNameOffset;
  DWORD dwCalledIDFlags;
  DWORD dwCalledIDSize;
  DWORD dwCalledIDOffset;
  DWORD dwAppNameSize;
  DWORD dwAppNameOffset;
};

// What lineMakeCall reads of the parameters: the modes and the displayable address at its offset
// from the structure's start (within dwTotalSize).
struct LINECALLPARAMS {
  DWORD dwTotalSize;
  DWORD dwBearerMode;
  DWORD dwMinRate;
  DWORD dwMaxRate;
  DWORD dwMediaMode;
  DWORD dwCallParamFlags;
  DWORD dwAddressMode;
  DWORD dwAddressID;
  DWORD dwDisplayableAddressSize;
  DWORD dwDisplayableAddressOffset;
};

struct LINETRANSLATEOUTPUT {
  DWORD dwTotalSize;
  DWORD dwNeededSize;
  DWORD dwUsedSize;
  DWORD dwDialableStringSize;
  DWORD dwDialableStringOffset;
  DWORD dwDisplayableStringSize;
  DWORD dwDisplayableStringOffset;
  DWORD dwCurrentCountry;
  DWORD dwDestCountry;
  DWORD dwTranslateResults;
};

struct PHONESTATUS {
  DWORD dwTotalSize;
  DWORD dwNeededSize;
  DWORD dwUsedSize;
  DWORD dwHandsetHookSwitchMode;
  DWORD dwHandsetVolume;
  DWORD dwHandsetGain;
  DWORD dwSpeakerHookSwitchMode;
  DWORD dwSpeakerVolume;
  DWORD dwSpeakerGain;
  DWORD dwHeadsetHookSwitchMode;
  DWORD dwHeadsetVolume;
  DWORD dwHeadsetGain;
};

// ---- the line

LONG lineInitializeEx(HLINEAPP* app, HINSTANCE instance, LINECALLBACK callback, LPCWSTR app_name,
                      LPDWORD devices, LPDWORD api_version, LINEINITIALIZEEXPARAMS* params);
LONG lineShutdown(HLINEAPP app);
LONG lineNegotiateAPIVersion(HLINEAPP app, DWORD device, DWORD low_version, DWORD high_version,
                             LPDWORD version, LINEEXTENSIONID* extension);
LONG lineGetDevCaps(HLINEAPP app, DWORD device, DWORD version, DWORD ext_version,
                    LINEDEVCAPS* caps);
LONG lineOpen(HLINEAPP app, DWORD device, HLINE* line, DWORD version, DWORD ext_version,
              DWORD_PTR callback_instance, DWORD privileges, DWORD media_modes,
              const LINECALLPARAMS* params);
LONG lineClose(HLINE line);
LONG lineGetNewCalls(HLINE line, DWORD address_id, DWORD select, LINECALLLIST* calls);
LONG lineGetCallStatus(HCALL call, LINECALLSTATUS* status);
LONG lineGetCallInfo(HCALL call, LINECALLINFO* info);
LONG lineSetCallPrivilege(HCALL call, DWORD privilege);
LONG lineAnswer(HCALL call, LPCSTR user_info, DWORD size);
LONG lineDrop(HCALL call, LPCSTR user_info, DWORD size);
LONG lineHold(HCALL call);
LONG lineUnhold(HCALL call);
LONG lineDeallocateCall(HCALL call);
// The dialable form keeps the digits, '+' at the start, '*', '#', ',' and the pause letters;
// the displayable form is the address as given.
LONG lineTranslateAddress(HLINEAPP app, DWORD device, DWORD version, LPCWSTR address, DWORD card,
                          DWORD options, LINETRANSLATEOUTPUT* output);
LONG lineMakeCall(HLINE line, HCALL* call, LPCWSTR address, DWORD country,
                  const LINECALLPARAMS* params);

// ---- the phone device (one: the handset with its speaker and a headset jack)

LONG phoneInitializeEx(HPHONEAPP* app, HINSTANCE instance, PHONECALLBACK callback, LPCWSTR app_name,
                       LPDWORD devices, LPDWORD api_version, PHONEINITIALIZEEXPARAMS* params);
LONG phoneShutdown(HPHONEAPP app);
LONG phoneNegotiateAPIVersion(HPHONEAPP app, DWORD device, DWORD low_version, DWORD high_version,
                              LPDWORD version, LINEEXTENSIONID* extension);
LONG phoneOpen(HPHONEAPP app, DWORD device, HPHONE* phone, DWORD version, DWORD ext_version,
               DWORD_PTR callback_instance, DWORD privilege);
LONG phoneClose(HPHONE phone);
LONG phoneGetStatus(HPHONE phone, PHONESTATUS* status);
// Volumes and gains run 0..0xFFFF; the setters are asynchronous (a request id).
LONG phoneSetVolume(HPHONE phone, DWORD hookswitch_device, DWORD volume);
LONG phoneSetGain(HPHONE phone, DWORD hookswitch_device, DWORD gain);
LONG phoneGetGain(HPHONE phone, DWORD hookswitch_device, LPDWORD gain);
